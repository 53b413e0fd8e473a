#pragma once
#include <cstdint>

namespace engine {

// Game time, read anywhere on the main thread. Inside physics-step callbacks and
// contact notifications, deltaTime() reads as the physics step.
class Time {
public:
    static float deltaTime();          // seconds, scaled
    static float unscaledDeltaTime();  // seconds
    static float fixedDeltaTime();     // seconds, the physics step
    static void SetFixedDeltaTime(float seconds); // refuses values <= 0
    static float time();               // scaled seconds since start
    static float unscaledTime();
    static float fixedTime();          // time at the current/last physics step
    static float timeScale();
    static void SetTimeScale(float scale); // clamped to >= 0
    static float maximumDeltaTime();   // largest frame time the physics catches up on
    static void SetMaximumDeltaTime(float seconds);
    static std::uint64_t frameCount();
    static bool inFixedTimeStep();
    // Frames per second the program aims at; -1 means as fast as possible (or vsync).
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    struct State {
        float deltaTime = 0.0f;
        float unscaledDeltaTime = 0.0f;
        float fixedDeltaTime = 0.02f;
        float time = 0.0f;
        float unscaledTime = 0.0f;
        float fixedTime = 0.0f;
        float timeScale = 1.0f;
        float maximumDeltaTime = 1.0f / 3.0f;
        float accumulator = 0.0f;
        std::uint64_t frameCount = 0;
        bool inFixedTimeStep = false;
        int targetFrameRate = -1;
    };
    static State& Current();
    static void Reset(); // back to defaults (a new engine run)
};

} // namespace engine
