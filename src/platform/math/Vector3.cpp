/*
 * Implements the vector operations that need trigonometry or damping: angles in degrees, spherical
 * blending and a smoothed approach to a target. SmoothDamp carries its motion in the caller's
 * velocity, which must be kept between steps.
 */
#include "platform/math/Vector3.h"

#include "platform/math/Mathf.h"

namespace engine {

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    const float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    const float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    const float unsignedAngle = Angle(from, to);
    const Vector3 c = Cross(from, to);
    // The cross product points along axis for a positive turn: forward to right about up is +90. A
    // zero dot product counts as positive.
    return Dot(axis, c) < 0.0f ? -unsignedAngle : unsignedAngle;
}

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
    t = Mathf::Clamp01(t);
    const float la = a.Magnitude(), lb = b.Magnitude();
    if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
    const Vector3 na = a / la, nb = b / lb;
    const float d = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
    const float theta = std::acos(d) * t;
    // The part of nb square to na; once normalised, it and na span the plane of the turn.
    Vector3 rel = (nb - na * d);
    if (rel.SqrMagnitude() < 1e-12f) {
        // Parallel or opposite: any perpendicular works as the plane of rotation.
        rel = std::fabs(na.x) < 0.9f ? Cross(na, Right()) : Cross(na, Up());
    }
    rel.Normalize();
    const float len = la + (lb - la) * t;
    return (na * std::cos(theta) + rel * std::sin(theta)) * len;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    // Written as a negation so that a NaN step also returns early, with velocity untouched.
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::fmax(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x), the decay of a critically damped spring.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    const Vector3 originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    change = ClampMagnitude(change, maxChange);
    const Vector3 adjusted = current - change;
    const Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * e;
    Vector3 output = adjusted + (change + temp) * e;
    // A positive dot product means the step went past the target, so it lands there and stops.
    if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = Zero();
    }
    return output;
}

} // namespace engine
