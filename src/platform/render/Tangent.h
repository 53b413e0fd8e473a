#pragma once
#include "platform/core/Reflect.h"

namespace engine {

// A mesh tangent: the direction of +u in model space, and in w the sign (+1 or
// -1) that gives the bitangent as w * cross(normal, tangent).
struct Tangent {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr Tangent() = default;
    constexpr Tangent(float x_, float y_, float z_, float w_ = 1.0f) : x(x_), y(y_), z(z_), w(w_) {}

    void Describe(FieldVisitor& v) {
        v.Field("x", x);
        v.Field("y", y);
        v.Field("z", z);
        v.Field("w", w);
    }
};

} // namespace engine
