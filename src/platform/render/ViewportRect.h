#pragma once
#include "platform/core/Reflect.h"

namespace engine {

// A camera's part of the screen in normalised coordinates: (0, 0) is the
// bottom-left corner and (1, 1) the top-right, like the GL framebuffer.
struct ViewportRect {
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;

    constexpr ViewportRect() = default;
    constexpr ViewportRect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

    void Describe(FieldVisitor& v) {
        v.Field("x", x);
        v.Field("y", y);
        v.Field("width", width);
        v.Field("height", height);
    }
};

} // namespace engine
