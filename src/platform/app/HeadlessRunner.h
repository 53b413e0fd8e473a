#pragma once
#include "platform/audio/AudioDevice.h"
#include "platform/core/Engine.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class AudioSystem;
class InputSystem;
class RenderSystem;
class ScriptedInput;
class TaskContinuations;
class UiSystem;

// Runs the frame loop with no window: a fixed frame time, a fixed random seed
// and deterministic background tasks, so a run repeats step for step. Every
// engine system takes part on its null (or loopback) back end. Tests,
// benchmarks and torva-sim drive scenes through it.
class HeadlessRunner {
public:
    struct Options {
        float frameTime = 1.0f / 60.0f; // seconds of game time per frame
        float fixedDeltaTime = 0.02f;   // physics step, seconds
        std::uint32_t seed = 1;
        // Null: silent; Loopback: mixed offline, so the run can be written to a WAV file.
        AudioBackend audio = AudioBackend::Null;
        // Canvases, pointer events and the overlay; off by default, since a
        // headless drive draws nothing and the UI frame costs more than a car.
        bool ui = false;
    };

    HeadlessRunner();
    explicit HeadlessRunner(const Options& options);
    ~HeadlessRunner();

    Engine& engine() { return *engine_; }
    AudioSystem& audio() { return *audio_; }
    RenderSystem& render() { return *render_; }
    InputSystem& input() { return *input_; }
    // The scripted device back end: tests and torva-sim set controls by path on it.
    ScriptedInput& scriptedInput() { return *scripted_; }
    UiSystem* ui() { return ui_.get(); } // null unless Options::ui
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
    // Systems first: they outlive the engine, so components can let go of them.
    std::unique_ptr<InputSystem> input_;
    std::unique_ptr<ScriptedInput> scripted_;
    std::unique_ptr<RenderSystem> render_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<TaskContinuations> continuations_;
    std::unique_ptr<Engine> engine_;
};

} // namespace engine
