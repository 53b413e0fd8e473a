/*
 * Builds the engine with its systems and advances it by a constant frame time instead of a clock.
 * The constructor registers types, creates the systems, then adds them to the engine as raw
 * pointers; the runner keeps ownership. Every way of running ends in the single-frame Step.
 */
#include "platform/app/HeadlessRunner.h"

#include "platform/app/EngineTypes.h"
#include "platform/app/TaskContinuations.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiSystem.h"
#include "platform/core/Time.h"
#include "platform/math/Random.h"
#include "platform/tasks/TaskSystem.h"

#include <cmath>

namespace engine {

HeadlessRunner::HeadlessRunner() : HeadlessRunner(Options{}) {}

HeadlessRunner::HeadlessRunner(const Options& options) : options_(options) {
    RegisterEngineTypes();
    input_ = std::make_unique<InputSystem>();
    scripted_ = std::make_unique<ScriptedInput>(*input_);
    render_ = std::make_unique<RenderSystem>();
    if (options_.ui) ui_ = std::make_unique<UiSystem>();
    AudioServiceSettings audio;
    audio.backend = options_.audio;
    audio_ = std::make_unique<AudioSystem>(audio);
    TaskSystem::Instance().SetDeterministic(true);
    continuations_ = std::make_unique<TaskContinuations>(TaskSystem::Instance());
    engine_ = std::make_unique<Engine>();
    Time::SetFixedDeltaTime(options_.fixedDeltaTime);
    Random::InitState(options_.seed);
    engine_->AddSystem(input_.get());
    engine_->AddSystem(render_.get());
    if (ui_) engine_->AddSystem(ui_.get());
    engine_->AddSystem(audio_.get());
    engine_->AddSystem(continuations_.get());
}

HeadlessRunner::~HeadlessRunner() {
    // The engine's shutdown lets the continuations system flush while objects still exist.
    engine_.reset();
    // Goes before input_, which it was built on.
    scripted_.reset();
}

void HeadlessRunner::Step() { engine_->Frame(options_.frameTime); }

void HeadlessRunner::Step(int frames) {
    for (int i = 0; i < frames; ++i) Step();
}

int HeadlessRunner::SimulateSeconds(float seconds) {
    // The small subtraction absorbs rounding: a quotient of 50.00001 gives 50 frames, not 51. A
    // real remainder still rounds up, so 1.01 s at 0.02 s per frame is 50.5 and runs 51.
    const int frames = static_cast<int>(std::ceil(seconds / options_.frameTime - 1e-4f));
    Step(frames);
    return frames;
}

// Returns the frames actually run, counting the one whose callback stopped it: false at frame 4
// returns 5. An empty callback never stops the run.
int HeadlessRunner::Run(int frames, const std::function<bool(int frame)>& each) {
    for (int i = 0; i < frames; ++i) {
        Step();
        if (each && !each(i)) return i + 1;
    }
    return frames;
}

} // namespace engine
