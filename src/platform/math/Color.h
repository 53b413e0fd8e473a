/*
 * Holds a colour as four floats with component-wise arithmetic that treats alpha like the other
 * channels. Results are not clamped, so sums and products can leave 0..1. Comparison works on the
 * difference of two colours and therefore has a tolerance.
 */
#pragma once
#include <cmath>

namespace engine {

// Linear RGBA colour, components nominally 0..1 (HDR and over-range alpha allowed).
struct Color {
    // Alpha starts at 1, so a default colour is opaque black and differs from Clear().
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    // Not the sum of Red() and Green(), which would be {1, 1, 0, 2}.
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }

    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }

    static Color Lerp(const Color& x, const Color& y, float t) {
        // Limits t to 0..1, so blending never extrapolates: t = 1.5 gives the same as t = 1.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return x + (y - x) * t;
    }
    float MaxColorComponent() const { return std::fmax(std::fmax(r, g), b); }
};

// Equal within a squared distance of 1e-10 over the four components.
inline bool operator==(const Color& x, const Color& y) {
    const Color d = x - y;
    // A gap of 0.00001 in one channel is about the limit. Such equality is not transitive, so it
    // does not suit hashing or sorted lookups.
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}
inline bool operator!=(const Color& x, const Color& y) { return !(x == y); }

} // namespace engine
