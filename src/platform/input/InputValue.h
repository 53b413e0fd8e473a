#pragma once
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

#include <type_traits>

namespace engine {

// An action's value is held as up to three components; reading picks the shape.
// float: x; Vector2: (x, y); Vector3: all; bool: held at or above the press point.
template <class T>
T InputValueAs(const Vector3& v, float pressPoint = 0.5f) {
    if constexpr (std::is_same_v<T, float>) {
        return v.x;
    } else if constexpr (std::is_same_v<T, Vector2>) {
        return Vector2{v.x, v.y};
    } else if constexpr (std::is_same_v<T, Vector3>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v.x * v.x + v.y * v.y + v.z * v.z >= pressPoint * pressPoint;
    } else {
        static_assert(std::is_same_v<T, float>, "input values read as float, bool, Vector2 or Vector3");
        return T{};
    }
}

} // namespace engine
