/*
 * Keeps one shared record of clock values and answers the time queries from it. While
 * inFixedTimeStep is set, deltaTime, unscaledDeltaTime and time give the fixed-step values instead
 * of the frame's. The setters filter their input before it reaches the record, but writes through
 * Current() bypass those checks.
 */
#include "platform/core/Time.h"

#include "platform/core/Log.h"

#include <cmath>

namespace engine {
namespace {
Time::State g_time;
}

Time::State& Time::Current() { return g_time; }
void Time::Reset() { g_time = State{}; }

float Time::deltaTime() { return g_time.inFixedTimeStep ? g_time.fixedDeltaTime : g_time.deltaTime; }
float Time::unscaledDeltaTime() {
    return g_time.inFixedTimeStep ? g_time.fixedDeltaTime : g_time.unscaledDeltaTime;
}
float Time::fixedDeltaTime() { return g_time.fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
    // Negating the comparison also catches NaN, which compares false with everything; infinity
    // passes it and needs the second test.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        Log::Error("Time: fixed time step must be a positive number of seconds; keeping " +
                   std::to_string(g_time.fixedDeltaTime));
        return;
    }
    g_time.fixedDeltaTime = seconds;
}
float Time::time() { return g_time.inFixedTimeStep ? g_time.fixedTime : g_time.time; }
float Time::unscaledTime() { return g_time.unscaledTime; }
float Time::fixedTime() { return g_time.fixedTime; }
float Time::timeScale() { return g_time.timeScale; }
void Time::SetTimeScale(float scale) {
    // Unlike the step setters, bad input does not keep the old value: negatives, NaN and infinity
    // all store 0.
    g_time.timeScale = (std::isfinite(scale) && scale > 0.0f) ? scale : 0.0f;
}
float Time::maximumDeltaTime() { return g_time.maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) {
    if (seconds > 0.0f && std::isfinite(seconds)) g_time.maximumDeltaTime = seconds;
}
std::uint64_t Time::frameCount() { return g_time.frameCount; }
bool Time::inFixedTimeStep() { return g_time.inFixedTimeStep; }
int Time::targetFrameRate() { return g_time.targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { g_time.targetFrameRate = fps > 0 ? fps : -1; }

} // namespace engine
