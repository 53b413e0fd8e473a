/*
 * Provides a small 2D float value type. Plain operators return new vectors while the compound ones
 * change the left side, and the length helpers build on SqrMagnitude.
 */
#pragma once
#include <cmath>

namespace engine {

// 2D vector: screen points, UI sizes, touch positions, texture coordinates.
struct Vector2 {
    float x = 0.0f, y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 One() { return {1.0f, 1.0f}; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison of both components, unlike the tolerant == of Vector3, so results that
    // differ only by rounding are unequal.
    constexpr bool operator==(const Vector2& o) const = default;

    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector2 Normalized() const {
        const float m = Magnitude();
        // Lengths of 1e-5 or less give zero instead of a division by almost nothing.
        return m > 1e-5f ? *this / m : Zero();
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
        const float sq = v.SqrMagnitude();
        // Comparing squares leaves the square root for vectors that need shortening: (3, 4)
        // limited to 2 is scaled by 2/5 to (1.2, 1.6).
        return sq > maxLength * maxLength ? v * (maxLength / std::sqrt(sq)) : v;
    }
};

inline constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

} // namespace engine
