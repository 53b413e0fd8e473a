#pragma once
#include "platform/input/InputAxes.h"
#include "platform/input/Key.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

#include <string_view>

namespace engine {

// The classic queries of the current InputSystem, for code that reads input
// by name rather than through actions. Without an input system every query
// reads 0 or false.
class Input {
public:
    static float GetAxis(std::string_view axisName);
    static float GetAxisRaw(std::string_view axisName);
    static bool GetButton(std::string_view axisName);
    static bool GetButtonDown(std::string_view axisName);
    static bool GetButtonUp(std::string_view axisName);
    static bool GetKey(Key key);
    static bool GetKeyDown(Key key); // pressed this frame
    static bool GetKeyUp(Key key);   // released this frame
    static bool AnyKey();
    static bool GetMouseButton(int button); // 0 left, 1 right, 2 middle
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 MousePosition();         // screen points, origin bottom-left
    static Vector2 MouseScrollDelta();      // this frame, 120 per notch
    static Vector3 Acceleration();          // g, zero without an enabled accelerometer
    static int TouchCount();
    static InputTouch GetTouch(int index);
};

} // namespace engine
