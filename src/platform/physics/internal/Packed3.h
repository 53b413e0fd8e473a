#pragma once
// A 3-vector held in one SSE register, for the wheel step's per-wheel vector
// arithmetic. Every operation performs, on each component, the IEEE operation
// that btVector3's and Vector3's operators perform, in the same order (Dot sums
// x, then y, then z), so what is worked out here has the bits those types give;
// it only spares the compiler's shuffling of single floats in and out of
// registers. The fourth lane takes part in the arithmetic but never in a result:
// it starts zero, horizontal operations leave it out and Bt() writes it zero.
// SSE2 where the target has it, plain floats otherwise.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#define ENGINE_PACKED3_SSE2 1
#include <emmintrin.h>
#endif

namespace engine {

#if ENGINE_PACKED3_SSE2

struct Packed3 {
    __m128 v;

    Packed3() = default;
    explicit Packed3(__m128 x) : v(x) {}
    Packed3(float x, float y, float z) : v(_mm_set_ps(0.0f, z, y, x)) {}
    // A btVector3 is four floats; its fourth is dropped.
    static Packed3 Of(const btVector3& a) { return Packed3(_mm_and_ps(_mm_loadu_ps(a.m_floats), XyzMask())); }
    static Packed3 Of(const Vector3& a) { return Packed3(a.x, a.y, a.z); }
    float X() const { return _mm_cvtss_f32(v); }
    float Y() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
    float Z() const { return _mm_cvtss_f32(_mm_movehl_ps(v, v)); }
    // With a zero fourth float, as btVector3(x, y, z) has (its operator== compares it).
    btVector3 Bt() const {
        btVector3 r;
        _mm_storeu_ps(r.m_floats, _mm_and_ps(v, XyzMask()));
        return r;
    }
    static __m128 XyzMask() { return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)); }
    Vector3 V3() const { return {X(), Y(), Z()}; }
};

inline Packed3 operator+(Packed3 a, Packed3 b) { return Packed3(_mm_add_ps(a.v, b.v)); }
inline Packed3 operator-(Packed3 a, Packed3 b) { return Packed3(_mm_sub_ps(a.v, b.v)); }
inline Packed3 operator-(Packed3 a) { return Packed3(_mm_xor_ps(a.v, _mm_set_ps(0.0f, -0.0f, -0.0f, -0.0f))); }
inline Packed3 operator*(Packed3 a, float s) { return Packed3(_mm_mul_ps(a.v, _mm_set1_ps(s))); }
inline Packed3 Scale(Packed3 a, Packed3 b) { return Packed3(_mm_mul_ps(a.v, b.v)); } // component by component
inline Packed3 operator/(Packed3 a, float s) { return Packed3(_mm_div_ps(a.v, _mm_set1_ps(s))); }
inline float Dot(Packed3 a, Packed3 b) {
    const __m128 p = _mm_mul_ps(a.v, b.v);
    const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(p, p)));
}
inline Packed3 Cross(Packed3 a, Packed3 b) {
    const __m128 ayzx = _mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bzxy = _mm_shuffle_ps(b.v, b.v, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 azxy = _mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 byzx = _mm_shuffle_ps(b.v, b.v, _MM_SHUFFLE(3, 0, 2, 1));
    return Packed3(_mm_sub_ps(_mm_mul_ps(ayzx, bzxy), _mm_mul_ps(azxy, byzx)));
}
// btSetMin's and btSetMax's picks: a is replaced only where b is below (above) it.
inline Packed3 Min(Packed3 a, Packed3 b) { return Packed3(_mm_min_ps(b.v, a.v)); }
inline Packed3 Max(Packed3 a, Packed3 b) { return Packed3(_mm_max_ps(b.v, a.v)); }
// Bit i (0, 1, 2 for x, y, z) set where a <= b, or a >= b; false for NaNs, as in C++.
inline unsigned LessEqualBits(Packed3 a, Packed3 b) { return static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(a.v, b.v))) & 7u; }
inline unsigned GreaterEqualBits(Packed3 a, Packed3 b) { return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(a.v, b.v))) & 7u; }

#else

struct Packed3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Packed3() = default;
    Packed3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    static Packed3 Of(const btVector3& a) { return {a.x(), a.y(), a.z()}; }
    static Packed3 Of(const Vector3& a) { return {a.x, a.y, a.z}; }
    float X() const { return x; }
    float Y() const { return y; }
    float Z() const { return z; }
    btVector3 Bt() const { return btVector3(x, y, z); }
    Vector3 V3() const { return {x, y, z}; }
};

inline Packed3 operator+(Packed3 a, Packed3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Packed3 operator-(Packed3 a, Packed3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Packed3 operator-(Packed3 a) { return {-a.x, -a.y, -a.z}; }
inline Packed3 operator*(Packed3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Packed3 Scale(Packed3 a, Packed3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Packed3 operator/(Packed3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline float Dot(Packed3 a, Packed3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Packed3 Cross(Packed3 a, Packed3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Packed3 Min(Packed3 a, Packed3 b) { return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z}; }
inline Packed3 Max(Packed3 a, Packed3 b) { return {a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y, a.z < b.z ? b.z : a.z}; }
inline unsigned LessEqualBits(Packed3 a, Packed3 b) {
    return static_cast<unsigned>(a.x <= b.x) | static_cast<unsigned>(a.y <= b.y) << 1 | static_cast<unsigned>(a.z <= b.z) << 2;
}
inline unsigned GreaterEqualBits(Packed3 a, Packed3 b) {
    return static_cast<unsigned>(a.x >= b.x) | static_cast<unsigned>(a.y >= b.y) << 1 | static_cast<unsigned>(a.z >= b.z) << 2;
}

#endif

#if ENGINE_PACKED3_SSE2
// std::sqrt's bits: a sum of squares is never negative, so there is no errno to set.
inline float Length(Packed3 a) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(Dot(a, a)))); }
#else
inline float Length(Packed3 a) { return std::sqrt(Dot(a, a)); }
#endif

// A btTransform as the three columns of its rotation and its origin. Turn and
// Apply sum each component over x, then y, then z, as btMatrix3x3's and
// btTransform's operator* do (row by row), so they give those operators' bits;
// so does Quaternion's operator* on a Vector3, whose matrix Of(q, origin) takes.
struct PackedFrame {
    Packed3 column[3];
    Packed3 origin;

    static PackedFrame Of(const Quaternion& q, const Vector3& origin) {
        // Quaternion's operator*(Quaternion, Vector3), row by row.
        const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
        const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
        const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
        const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
        PackedFrame f;
        f.column[0] = Packed3(1.0f - (yy + zz), xy + wz, xz - wy);
        f.column[1] = Packed3(xy - wz, 1.0f - (xx + zz), yz + wx);
        f.column[2] = Packed3(xz + wy, yz - wx, 1.0f - (xx + yy));
        f.origin = Packed3::Of(origin);
        return f;
    }

    static PackedFrame Of(const btTransform& t) {
        const btMatrix3x3& m = t.getBasis();
        PackedFrame f;
        for (int j = 0; j < 3; ++j) f.column[j] = Packed3(m[0][j], m[1][j], m[2][j]);
        f.origin = Packed3::Of(t.getOrigin());
        return f;
    }
    Packed3 Turn(Packed3 v) const { return column[0] * v.X() + column[1] * v.Y() + column[2] * v.Z(); }
    Packed3 Apply(Packed3 v) const { return Turn(v) + origin; }
};
// Vector3::Normalized: unit, or zero when the length is 1e-5 or less (or NaN).
inline Packed3 Normalized(Packed3 a) {
    const float m = Length(a);
    return m > 1e-5f ? a / m : Packed3(0.0f, 0.0f, 0.0f);
}

} // namespace engine
