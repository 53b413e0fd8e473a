/*
 * Provides the 3D float value type and its basic geometry. The length-based helpers build on
 * SqrMagnitude, and several of them test for tiny lengths before dividing, so degenerate input
 * gives a zero vector or an unchanged one. Comparison comes in two forms: == accepts small
 * differences, while ExactlyEquals does not.
 */
#pragma once
#include <cmath>

namespace engine {

// 3D vector in the engine's left-handed frame: +x right, +y up, +z forward.
struct Vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 Back() { return {0.0f, 0.0f, -1.0f}; }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Index 0 is x, 1 is y, and any other value selects z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    // Exact equality; see ApproximatelyEqual for the tolerant form.
    constexpr bool ExactlyEquals(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Unit vector, or zero when the length is 1e-5 or less.
    Vector3 Normalized() const {
        const float m = Magnitude();
        return m > 1e-5f ? *this / m : Zero();
    }
    // A vector of length 1e-5 or less becomes zero, so code that needs a direction must check for
    // that afterwards.
    void Normalize() { *this = Normalized(); }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, since swapping the arguments negates the result. Cross(Right(), Up()) is
    // Forward().
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    static Vector3 Min(const Vector3& a, const Vector3& b) {
        // fmin and fmax ignore a NaN when the other operand is a number, so a NaN component loses
        // to a real one.
        return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
    }
    // a + (b - a) * clamp01(t)
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return a + (b - a) * t;
    }
    // t outside 0 to 1 continues along the line; t = 2 lands as far beyond b as b is from a.
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
        const Vector3 d = target - current;
        const float sq = d.SqrMagnitude();
        // The zero test prevents a division by zero below. The sign test is needed because
        // squaring would make -3 look like 3: from the origin towards (10, 0, 0), a distance of 3
        // gives (3, 0, 0) and -3 gives (-3, 0, 0).
        if (sq == 0.0f || (maxDistance >= 0.0f && sq <= maxDistance * maxDistance)) return target;
        return current + d / std::sqrt(sq) * maxDistance;
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        const float sq = v.SqrMagnitude();
        // Only longer vectors are scaled: (0, 3, 4) limited to 1 becomes (0, 0.6, 0.8). An
        // infinite limit leaves v as it is, which lets SmoothDamp run without a speed cap.
        return sq > maxLength * maxLength ? v * (maxLength / std::sqrt(sq)) : v;
    }
    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        const float sq = onNormal.SqrMagnitude();
        // Dividing by the squared length means onNormal need not be unit length. Projecting (3, 4,
        // 0) on (2, 0, 0) gives a factor of 6/4 and the result (3, 0, 0).
        return sq < 1e-15f ? Zero() : onNormal * (Dot(v, onNormal) / sq);
    }
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        // A near-zero normal projects to zero, so v comes back unchanged.
        return v - Project(v, planeNormal);
    }
    static Vector3 Reflect(const Vector3& dir, const Vector3& normal) {
        // Unlike Project, this does not divide by the normal's length, so normal must be unit.
        // With up as the normal, (1, -1, 0) becomes (1, 1, 0).
        return dir - normal * (2.0f * Dot(dir, normal));
    }
    // Unsigned angle in degrees; 0 when either vector is (near) zero.
    static float Angle(const Vector3& from, const Vector3& to);
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
    static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                              float smoothTime, float maxSpeed, float deltaTime);
};

inline constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
// Equal within a squared distance of 1e-10, the tolerance used for vector comparisons.
inline bool operator==(const Vector3& a, const Vector3& b) { return (a - b).SqrMagnitude() < 1e-10f; }
// Negates the tolerant ==, so vectors less than about 1e-5 apart are not different. Such equality
// does not chain: a can equal b and b equal c while a and c differ.
inline bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }

} // namespace engine
