/*
 * Wrapping, angle and smoothing helpers that build on one another. The angle functions use
 * DeltaAngle, itself based on Repeat, to get the short way round and then continue with plain
 * numbers, so their results are not wrapped back. No state is kept here: SmoothDamp's velocity
 * must be handed back on the next step.
 */
#include "platform/math/Mathf.h"

#include <algorithm>

namespace engine::Mathf {

float Repeat(float t, float length) {
    if (length <= 0.0f) return 0.0f;
    // floor rounds down for negatives too, so Repeat(-30, 360) gives -30 + 360 = 330. The clamp
    // catches rounding beyond either end.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // PingPong(5, 3) wraps 5 within 6 and returns 3 - |5 - 3| = 1.
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    // From 10 to 350 the wrapped difference is 340, which becomes -20. Exactly 180 stays positive.
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

bool Approximately(float a, float b) {
    // The fixed lower bound lets two zeros compare equal, as their scaled tolerance would be 0 and
    // the test is strict.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x): x = 1 gives 1 / 2.715, about 0.368.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    // Moves the working target closer when the speed limit cut the change; the overshoot test
    // still needs the original.
    target = current - change;
    const float t = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * t) * e;
    float output = target + (change + t) * e;
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        // Arrived: stop rather than derive a velocity from the overshoot, which
        // would be 0/0 for a zero step and a spurious kick otherwise.
        velocity = 0.0f;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float deltaTime) {
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

float RoundToEven(float v) { return std::nearbyint(v); }
int RoundToEvenInt(float v) { return static_cast<int>(std::nearbyint(v)); }

} // namespace engine::Mathf
