#include "platform/app/HeadlessRunner.h"

#include "platform/app/TaskContinuations.h"
#include "platform/core/Time.h"
#include "platform/math/Random.h"
#include "platform/tasks/TaskSystem.h"

#include <cmath>

namespace engine {

HeadlessRunner::HeadlessRunner() : HeadlessRunner(Options{}) {}

HeadlessRunner::HeadlessRunner(const Options& options) : options_(options) {
    engine_ = std::make_unique<Engine>();
    Time::SetFixedDeltaTime(options_.fixedDeltaTime);
    Random::InitState(options_.seed);
    TaskSystem::Instance().SetDeterministic(true);
    continuations_ = std::make_unique<TaskContinuations>(TaskSystem::Instance());
    engine_->AddSystem(continuations_.get());
}

HeadlessRunner::~HeadlessRunner() {
    // The engine's shutdown lets the continuations system flush while objects still exist.
    engine_.reset();
}

void HeadlessRunner::Step() { engine_->Frame(options_.frameTime); }

void HeadlessRunner::Step(int frames) {
    for (int i = 0; i < frames; ++i) Step();
}

int HeadlessRunner::SimulateSeconds(float seconds) {
    const int frames = static_cast<int>(std::ceil(seconds / options_.frameTime - 1e-4f));
    Step(frames);
    return frames;
}

int HeadlessRunner::Run(int frames, const std::function<bool(int frame)>& each) {
    for (int i = 0; i < frames; ++i) {
        Step();
        if (each && !each(i)) return i + 1;
    }
    return frames;
}

} // namespace engine
