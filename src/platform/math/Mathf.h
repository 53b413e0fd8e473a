#pragma once
#include <cmath>
#include <limits>

// Scalar helpers with one meaning throughout the codebase. All single precision,
// so results match on every platform that honours IEEE float (see -ffp-contract=off).
namespace engine::Mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float Epsilon = 1.17549435e-38f; // smallest normal float

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

// a + (b - a) * clamp01(t)
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Where v lies between a and b, clamped to 0..1; 0 when a == b.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }

// One step of at most maxDelta towards target, arriving exactly.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

// Shortest signed difference between two angles in degrees, in -180..180.
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);
// Wraps t into 0..length.
float Repeat(float t, float length);
float PingPong(float t, float length);

// True when a and b differ by less than a tolerance scaled to their size.
bool Approximately(float a, float b);

// Critically damped smoothing towards target. velocity is the caller's state.
// A time step of zero or less returns current unchanged, and an overshoot
// stops dead at the target, so the result is always finite.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float deltaTime);

// Rounds halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
float RoundToEven(float v);
int RoundToEvenInt(float v);

inline bool IsFinite(float v) { return std::isfinite(v); }

} // namespace engine::Mathf
