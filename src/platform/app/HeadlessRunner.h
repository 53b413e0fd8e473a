#pragma once
#include "platform/core/Engine.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class TaskContinuations;

// Runs the frame loop with no window: a fixed frame time, a fixed random seed
// and deterministic background tasks, so a run repeats step for step. Tests,
// benchmarks and torva-sim drive scenes through it.
class HeadlessRunner {
public:
    struct Options {
        float frameTime = 1.0f / 60.0f; // seconds of game time per frame
        float fixedDeltaTime = 0.02f;   // physics step, seconds
        std::uint32_t seed = 1;
    };

    HeadlessRunner();
    explicit HeadlessRunner(const Options& options);
    ~HeadlessRunner();

    Engine& engine() { return *engine_; }
    Scene& scene() { return engine_->scene(); }
    const Options& options() const { return options_; }

    // One frame of `frameTime`.
    void Step();
    void Step(int frames);
    // Frames until `seconds` of game time have passed; returns the frames run.
    int SimulateSeconds(float seconds);
    // Calls `each` after every frame; stops early when it returns false.
    int Run(int frames, const std::function<bool(int frame)>& each);

private:
    Options options_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<TaskContinuations> continuations_;
};

} // namespace engine
