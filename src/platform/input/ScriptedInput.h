#pragma once
#include "platform/input/InputBackend.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputLayout;

// The device back end that tests and the headless simulator drive: devices of
// any layout, whose controls are set by path ("<Keyboard>/w",
// "<Gamepad>/rightTrigger", "<HID::Logitech G920 Driving Force Racing Wheel for
// Xbox One>/rz") now or at a given time. A change lands at the first frame whose
// unscaled time has reached it; deltas (mouse motion, scroll) last one frame.
class ScriptedInput : public InputBackend {
public:
    static constexpr double NextFrame = -std::numeric_limits<double>::infinity();

    // Registers with `system`, which must outlive this back end.
    explicit ScriptedInput(InputSystem& system);
    ~ScriptedInput() override;
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // Connects a device now; `usage` gives its role ("LeftHand").
    InputDevice* AddDevice(const InputLayout& layout, std::string usage = {}, std::string product = {});
    // By layout name; null with an error line when no layout has that name.
    InputDevice* AddDevice(std::string_view layoutName, std::string usage = {});
    InputDevice* AddKeyboard();
    InputDevice* AddMouse();
    InputDevice* AddGamepad();
    InputDevice* AddJoystick();
    InputDevice* AddG920();
    InputDevice* AddTouchscreen();
    InputDevice* AddAccelerometer();
    InputDevice* AddOculusTouch(std::string hand); // "LeftHand" or "RightHand"
    // Disconnects one of this back end's devices now.
    void RemoveDevice(InputDevice* device);
    const std::vector<InputDevice*>& devices() const { return devices_; }

    // Sets the control at `path` on the first of this back end's devices that
    // matches. False, with one error line, when the path is malformed or no
    // device of ours has that control.
    bool Set(std::string_view path, float value, double atTime = NextFrame);
    bool Set(std::string_view path, Vector2 value, double atTime = NextFrame);
    bool Set(std::string_view path, Vector3 value, double atTime = NextFrame);
    bool Press(std::string_view path, double atTime = NextFrame) { return Set(path, 1.0f, atTime); }
    bool Release(std::string_view path, double atTime = NextFrame) { return Set(path, 0.0f, atTime); }

    // Queues a script: a JSON array of {"time": seconds, "path": "...", "value": 1 | [x, y] | [x, y, z] | true}.
    // Entries that cannot run get one error line each naming `sourceName`; returns how many were queued.
    int LoadScript(std::string_view json, std::string_view sourceName);

    std::size_t pendingCount() const { return pending_.size(); }
    void ClearPending() { pending_.clear(); }

    void Poll(InputSystem& system) override;
    void OnSystemDestroyed(InputSystem& system) override;

private:
    struct Change {
        double time;
        int device; // id
        int control;
        Vector3 value;
    };
    bool Queue(std::string_view path, const Vector3& value, double atTime);

    InputSystem* system_;
    std::vector<InputDevice*> devices_;
    std::vector<Change> pending_; // by time, then in the order given
};

} // namespace engine
