#pragma once
#include "platform/input/InputAxesAsset.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputControlRef.h"
#include "platform/input/InputProcessor.h"
#include "platform/input/Key.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the touchscreen, as the classic queries report it.
struct InputTouch {
    int fingerId = 0;
    Vector2 position;      // screen points, origin bottom-left
    Vector2 deltaPosition; // since the last frame
    TouchPhase phase = TouchPhase::Stationary;
};

// The classic named axes ("TORVA_Throttle", "Mouse X") with gravity,
// sensitivity, dead zone and snap, and the plain key, mouse, touch and
// accelerometer queries. Owned by the InputSystem, updated once per frame.
class InputAxes {
public:
    // Replaces the axes; a button or axis path that is unknown gets one error
    // line naming `sourceName`, the axis and the path, and is left out.
    void SetDefinitions(const std::vector<InputAxisDefinition>& axes, std::string_view sourceName);
    // Loads the axes asset by name; false (with the asset's error line) when it does not load.
    bool LoadAsset(const std::string& assetName);
    std::size_t axisCount() const { return axes_.size(); }

    // Advances the smoothed values by `deltaTime` seconds of unscaled time.
    void Update(float deltaTime);

    // Smoothed value, -1..1 for button axes; an unknown name reads 0 and is
    // reported once.
    float GetAxis(std::string_view name) const;
    // Without smoothing: -1, 0 or 1 for button axes.
    float GetAxisRaw(std::string_view name) const;
    bool HasAxis(std::string_view name) const;
    // The axis's positive (or alternative positive) button: held, pressed or released this frame.
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    // Any keyboard.
    bool GetKey(Key key) const;
    bool GetKeyDown(Key key) const;
    bool GetKeyUp(Key key) const;
    bool AnyKey() const;
    // 0 left, 1 right, 2 middle, 3 back, 4 forward.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vector2 MousePosition() const;
    Vector2 MouseScrollDelta() const;
    // In g, gravity included; zero without an enabled accelerometer.
    Vector3 Acceleration() const;
    int TouchCount() const;
    InputTouch GetTouch(int index) const;

private:
    enum class Kind { Buttons, Mouse, Joystick };
    struct Axis {
        InputAxisDefinition definition;
        Kind kind = Kind::Buttons;
        InputControlPath buttons[4]; // negative, positive, alt negative, alt positive
        bool hasButton[4] = {};
        InputControlPath analog;
        bool hasAnalog = false;
        std::vector<InputProcessor> processors;
        float value = 0.0f;
        float raw = 0.0f;
    };
    const Axis* Strongest(std::string_view name, bool raw) const;
    bool AnyControl(const InputControlPath& path, int test) const;
    float AnalogValue(const InputControlPath& path) const;
    bool AnyDevice(const InputControlPath& path) const;
    void ReportUnknown(std::string_view name) const;

    std::vector<Axis> axes_;
    bool resting_ = false; // no device and every axis at 0 after the last update
    mutable std::vector<std::string> reportedUnknown_;
};

} // namespace engine
