#pragma once
// Four floats side by side, for running four independent copies of a scalar
// computation in one pass (the wheels of a vehicle). Every operation is the one
// IEEE operation its scalar counterpart performs, rounded the same way, so each
// lane gets the scalar code's bits when the lane code keeps the same operations in
// the same order: no fused, approximate or reassociated arithmetic, branches
// become masks and selects. SSE2 where the target has it, plain arrays otherwise
// (or when ENGINE_LANES4_SCALAR is defined, to check the plain ones).
#if !defined(ENGINE_LANES4_SCALAR) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define ENGINE_LANES4_SSE2 1
#include <emmintrin.h>
#else
#include <cmath>
#include <cstdint>
#endif

namespace engine::lanes {

#if ENGINE_LANES4_SSE2

// Per-lane true/false, as all-ones / all-zero lanes.
struct Mask4 {
    __m128 m;
};

struct Float4 {
    __m128 v;

    Float4() = default;
    explicit Float4(__m128 x) : v(x) {}
    Float4(float x) : v(_mm_set1_ps(x)) {} // broadcast; implicit so constants read as in the scalar code
    static Float4 Load(const float* p) { return Float4(_mm_loadu_ps(p)); }
    void Store(float* p) const { _mm_storeu_ps(p, v); }
};

inline Float4 operator+(Float4 a, Float4 b) { return Float4(_mm_add_ps(a.v, b.v)); }
inline Float4 operator-(Float4 a, Float4 b) { return Float4(_mm_sub_ps(a.v, b.v)); }
inline Float4 operator*(Float4 a, Float4 b) { return Float4(_mm_mul_ps(a.v, b.v)); }
inline Float4 operator/(Float4 a, Float4 b) { return Float4(_mm_div_ps(a.v, b.v)); }
// Negation and fabs touch only the sign bit, as the scalar ones do.
inline Float4 operator-(Float4 a) { return Float4(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }
inline Float4 Abs(Float4 a) { return Float4(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)); }
inline Float4 Sqrt(Float4 a) { return Float4(_mm_sqrt_ps(a.v)); }

// Ordered comparisons: false in a lane where either side is NaN, as in C++.
inline Mask4 operator<(Float4 a, Float4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline Mask4 operator<=(Float4 a, Float4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline Mask4 operator>(Float4 a, Float4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline Mask4 operator>=(Float4 a, Float4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }

inline Mask4 operator&(Mask4 a, Mask4 b) { return {_mm_and_ps(a.m, b.m)}; }
inline Mask4 operator|(Mask4 a, Mask4 b) { return {_mm_or_ps(a.m, b.m)}; }
inline Mask4 operator!(Mask4 a) { return {_mm_xor_ps(a.m, _mm_castsi128_ps(_mm_set1_epi32(-1)))}; }
inline Mask4 AllLanes(bool b) { return {_mm_castsi128_ps(_mm_set1_epi32(b ? -1 : 0))}; }
// Whether any lane is true: lets a pass skip work no lane keeps.
inline bool Any(Mask4 a) { return _mm_movemask_ps(a.m) != 0; }
inline bool All(Mask4 a) { return _mm_movemask_ps(a.m) == 15; }
// Bit l set where lane l is true.
inline unsigned LaneBits(Mask4 a) { return static_cast<unsigned>(_mm_movemask_ps(a.m)); }
inline Mask4 LaneMask(bool l0, bool l1, bool l2, bool l3) {
    return {_mm_castsi128_ps(_mm_set_epi32(l3 ? -1 : 0, l2 ? -1 : 0, l1 ? -1 : 0, l0 ? -1 : 0))};
}

// a where m, else b.
inline Float4 Select(Mask4 m, Float4 a, Float4 b) { return Float4(_mm_or_ps(_mm_and_ps(m.m, a.v), _mm_andnot_ps(m.m, b.v))); }
// Selects against zero or a negation, in one or two operations instead of three:
// Where is Select(m, a, 0.0f), WhereNot is Select(m, 0.0f, a), NegateUnless is
// Select(m, a, -a), with those selects' bits.
inline Float4 Where(Mask4 m, Float4 a) { return Float4(_mm_and_ps(m.m, a.v)); }
inline Float4 WhereNot(Mask4 m, Float4 a) { return Float4(_mm_andnot_ps(m.m, a.v)); }
inline Float4 NegateUnless(Mask4 m, Float4 a) { return Float4(_mm_xor_ps(a.v, _mm_andnot_ps(m.m, _mm_set1_ps(-0.0f)))); }
// std::max(a, b) is (a < b) ? b : a and std::min(a, b) is (b < a) ? b : a; maxps/minps
// return their second operand unless the first compares greater/less, so the
// operands go in swapped to pick the same lane value for NaNs and signed zeros.
inline Float4 Max(Float4 a, Float4 b) { return Float4(_mm_max_ps(b.v, a.v)); }
inline Float4 Min(Float4 a, Float4 b) { return Float4(_mm_min_ps(b.v, a.v)); }

// Rows to columns: lane j of row i goes to lane i of row j.
inline void Transpose(Float4& r0, Float4& r1, Float4& r2, Float4& r3) { _MM_TRANSPOSE4_PS(r0.v, r1.v, r2.v, r3.v); }

#else

struct Mask4 {
    bool m[4];
};

struct Float4 {
    float v[4];

    Float4() = default;
    Float4(float x) : v{x, x, x, x} {}
    static Float4 Load(const float* p) { return Float4::Of(p[0], p[1], p[2], p[3]); }
    void Store(float* p) const {
        for (int i = 0; i < 4; ++i) p[i] = v[i];
    }
    static Float4 Of(float a, float b, float c, float d) {
        Float4 r;
        r.v[0] = a, r.v[1] = b, r.v[2] = c, r.v[3] = d;
        return r;
    }
};

#define ENGINE_LANES4_MAP(expr)                      \
    Float4 r;                                        \
    for (int i = 0; i < 4; ++i) r.v[i] = (expr);     \
    return r
#define ENGINE_LANES4_TEST(expr)                     \
    Mask4 r;                                         \
    for (int i = 0; i < 4; ++i) r.m[i] = (expr);     \
    return r

inline Float4 operator+(Float4 a, Float4 b) { ENGINE_LANES4_MAP(a.v[i] + b.v[i]); }
inline Float4 operator-(Float4 a, Float4 b) { ENGINE_LANES4_MAP(a.v[i] - b.v[i]); }
inline Float4 operator*(Float4 a, Float4 b) { ENGINE_LANES4_MAP(a.v[i] * b.v[i]); }
inline Float4 operator/(Float4 a, Float4 b) { ENGINE_LANES4_MAP(a.v[i] / b.v[i]); }
inline Float4 operator-(Float4 a) { ENGINE_LANES4_MAP(-a.v[i]); }
inline Float4 Abs(Float4 a) { ENGINE_LANES4_MAP(std::fabs(a.v[i])); }
inline Float4 Sqrt(Float4 a) { ENGINE_LANES4_MAP(std::sqrt(a.v[i])); }

inline Mask4 operator<(Float4 a, Float4 b) { ENGINE_LANES4_TEST(a.v[i] < b.v[i]); }
inline Mask4 operator<=(Float4 a, Float4 b) { ENGINE_LANES4_TEST(a.v[i] <= b.v[i]); }
inline Mask4 operator>(Float4 a, Float4 b) { ENGINE_LANES4_TEST(a.v[i] > b.v[i]); }
inline Mask4 operator>=(Float4 a, Float4 b) { ENGINE_LANES4_TEST(a.v[i] >= b.v[i]); }

inline Mask4 operator&(Mask4 a, Mask4 b) { ENGINE_LANES4_TEST(a.m[i] && b.m[i]); }
inline Mask4 operator|(Mask4 a, Mask4 b) { ENGINE_LANES4_TEST(a.m[i] || b.m[i]); }
inline Mask4 operator!(Mask4 a) { ENGINE_LANES4_TEST(!a.m[i]); }
inline Mask4 AllLanes(bool b) { return {{b, b, b, b}}; }
inline bool Any(Mask4 a) { return a.m[0] || a.m[1] || a.m[2] || a.m[3]; }
inline bool All(Mask4 a) { return a.m[0] && a.m[1] && a.m[2] && a.m[3]; }
inline unsigned LaneBits(Mask4 a) { return unsigned(a.m[0]) | unsigned(a.m[1]) << 1 | unsigned(a.m[2]) << 2 | unsigned(a.m[3]) << 3; }
inline Mask4 LaneMask(bool l0, bool l1, bool l2, bool l3) { return {{l0, l1, l2, l3}}; }

inline Float4 Select(Mask4 m, Float4 a, Float4 b) { ENGINE_LANES4_MAP(m.m[i] ? a.v[i] : b.v[i]); }
inline Float4 Where(Mask4 m, Float4 a) { ENGINE_LANES4_MAP(m.m[i] ? a.v[i] : 0.0f); }
inline Float4 WhereNot(Mask4 m, Float4 a) { ENGINE_LANES4_MAP(m.m[i] ? 0.0f : a.v[i]); }
inline Float4 NegateUnless(Mask4 m, Float4 a) { ENGINE_LANES4_MAP(m.m[i] ? a.v[i] : -a.v[i]); }
inline Float4 Max(Float4 a, Float4 b) { ENGINE_LANES4_MAP(a.v[i] < b.v[i] ? b.v[i] : a.v[i]); }
inline Float4 Min(Float4 a, Float4 b) { ENGINE_LANES4_MAP(b.v[i] < a.v[i] ? b.v[i] : a.v[i]); }

inline void Transpose(Float4& r0, Float4& r1, Float4& r2, Float4& r3) {
    Float4* const r[4] = {&r0, &r1, &r2, &r3};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const float t = r[i]->v[j];
            r[i]->v[j] = r[j]->v[i];
            r[j]->v[i] = t;
        }
}

#undef ENGINE_LANES4_MAP
#undef ENGINE_LANES4_TEST

#endif

// std::clamp(x, lo, hi) as libstdc++ computes it: min(max(x, lo), hi).
inline Float4 Clamp(Float4 x, Float4 lo, Float4 hi) { return Min(Max(x, lo), hi); }

} // namespace engine::lanes
