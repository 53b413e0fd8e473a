/*
 * Builds, compares and blends rotations held as unit quaternions, and converts them to and from
 * Euler angles in degrees. Constructors take angles, axes or directions and fall back to identity
 * when a direction has no usable length. LookRotation goes through an orthonormal basis, or
 * through FromToRotation when forward and up are parallel. Slerp and RotateTowards both end in
 * SlerpUnclamped, which picks the shorter arc. Nothing here keeps state between calls.
 */
#include "platform/math/Quaternion.h"

#include "platform/math/Mathf.h"

#include <cmath>

namespace engine {

namespace {

// Turn about a unit axis, which normalising would leave exactly as it is.
Quaternion UnitAngleAxis(float angleDeg, const Vector3& n) {
    // A quaternion stores the half angle: 90 degrees about up gives (0, 0.7071, 0, 0.7071).
    const float half = angleDeg * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

} // namespace

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    const Vector3 n = axis.Normalized();
    // Normalized returns an exact zero for an axis that is too short, so comparing with 0 is
    // reliable here.
    if (n.SqrMagnitude() == 0.0f) return Identity();
    return UnitAngleAxis(angleDeg, n);
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // The rightmost factor acts on a vector first, so swapping factors changes the result.
    return UnitAngleAxis(yDeg, Vector3::Up()) * UnitAngleAxis(xDeg, Vector3::Right()) *
           UnitAngleAxis(zDeg, Vector3::Forward());
}

bool Quaternion::IsFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

namespace {
// Rotation from an orthonormal basis given as columns (right, up, forward).
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch solves for a component that is well away from zero, because s is four times that
    // component and divides the others. A half turn about up has trace -1 and m11 = 1, so the
    // third branch gives s = 4 and q = (0, 1, 0, 0).
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}
} // namespace

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) return Identity();
    // The given up need not be unit length or square to forward. It only fixes the side axis, and
    // the real up is rebuilt below from f and r.
    Vector3 r = Vector3::Cross(up, f);
    if (r.SqrMagnitude() < 1e-12f) {
        // Looking straight along up: keep a right axis that is stable.
        return FromToRotation(Vector3::Forward(), f);
    }
    r.Normalize();
    const Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = from.Normalized(), b = to.Normalized();
    if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f) return Identity();
    const float d = Vector3::Dot(a, b);
    if (d > 1.0f - 1e-7f) return Identity();
    // Opposite directions have a vanishing cross product, so a perpendicular axis for the half
    // turn must be chosen. Crossing with right fails when a lies along x, hence the second try
    // with up.
    if (d < -1.0f + 1e-7f) {
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        if (axis.SqrMagnitude() < 1e-12f) axis = Vector3::Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin and d is cos, so (c, 1 + d) is the half-angle quaternion
    // scaled by 2cos(half), which normalising removes. Right to up gives (0, 0, 1, 1) before
    // normalising, a 90 degree turn about forward.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value makes q and -q count as one rotation, and the cap keeps rounding from
    // pushing acos out of its domain.
    const float d = std::fmin(std::fabs(Dot(a, b)), 1.0f);
    // Rotations closer than about 0.16 degrees report exactly 0, which RotateTowards tests for
    // before it divides.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion c = b;
    float cosTheta = Dot(a, b);
    // Negating b keeps its rotation but puts it on the near side of a, so the blend takes the
    // shorter arc.
    if (cosTheta < 0.0f) {
        c = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    // Rotations within about 3.6 degrees blend linearly, because sin(theta) below would become too
    // small to divide by.
    if (cosTheta > 0.9995f) {
        return Quaternion{a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, a.z + (c.z - a.z) * t,
                          a.w + (c.w - a.w) * t}
            .Normalized();
    }
    const float theta = std::acos(cosTheta);
    const float s = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quaternion{a.x * wa + c.x * wb, a.y * wa + c.y * wb, a.z * wa + c.z * wb, a.w * wa + c.w * wb}
        .Normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Mathf::Clamp01(t);
    // Flips b onto a's side as SlerpUnclamped does. The path is the same arc, but the turning
    // speed varies along it.
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    return Quaternion{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t,
                      a.z + (b.z * sign - a.z) * t, a.w + (b.w * sign - a.w) * t}
        .Normalized();
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // Turns by a fraction of the whole angle: 30 of 90 degrees gives t = 1/3. The cap at 1 stops
    // overshoot, while a negative maxDegrees turns away from the target.
    return SlerpUnclamped(from, to, std::fmin(1.0f, maxDegrees / angle));
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of rotY * rotX * rotZ: read pitch from the forward axis' height,
    // then yaw and roll; near +-90 pitch, roll folds into yaw.
    const Quaternion q = Normalized();
    // Rounding can push the sine just past 1, where asin would return NaN.
    const float sinPitch = Mathf::Clamp(2.0f * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
    float pitch, yaw, roll;
    if (std::fabs(sinPitch) > 0.99999f) {
        pitch = std::copysign(Mathf::PI * 0.5f, sinPitch);
        // With forward almost vertical, both atan2 inputs of the usual yaw formula vanish, so yaw
        // is read from the right axis instead.
        yaw = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        roll = 0.0f;
    } else {
        pitch = std::asin(sinPitch);
        yaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        roll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    auto wrap = [](float rad) {
        float d = rad * Mathf::Rad2Deg;
        d = Mathf::Repeat(d, 360.0f);
        // A result that reaches 360 becomes 0, so a full turn and no turn read the same.
        return d >= 360.0f ? 0.0f : d;
    };
    return {wrap(pitch), wrap(yaw), wrap(roll)};
}

} // namespace engine
