#pragma once
#include "platform/input/InputLayout.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One connected device: a layout and the current state of its controls. Owned
// by the InputSystem; back ends write its state, actions and queries read it.
// Values: buttons 0..1, sticks -1..1 per axis (y up), triggers 0..1, positions in
// screen points (origin bottom-left), deltas per frame, acceleration in g.
class InputDevice {
public:
    InputDevice(int id, const InputLayout& layout, std::string product, std::string usage);

    int id() const { return id_; }
    const InputLayout& layout() const { return *layout_; }
    // What the hardware calls itself ("Xbox Series X Controller"); may be empty.
    const std::string& product() const { return product_; }
    // The role of the device among its kind ("LeftHand", "RightHand"); may be empty.
    const std::string& usage() const { return usage_; }
    bool HasUsage(std::string_view usage) const;

    // Sensors read zero until enabled; other devices start enabled.
    bool enabled() const { return enabled_; }
    void SetEnabledState(bool enabled) { enabled_ = enabled; }

    // Control index for a path below the device ("leftStick/up"), or -1.
    int FindControl(std::string_view path) const { return layout_->FindControl(path); }
    InputControlType ControlType(int control) const { return layout_->control(control).type; }

    // The current value of a control; 2-D and 3-D controls fill y and z.
    Vector3 Read(int control) const { return ReadFrom(state_.data(), control); }
    float ReadFloat(int control) const { return Read(control).x; }
    Vector2 ReadVector2(int control) const {
        const Vector3 v = Read(control);
        return {v.x, v.y};
    }
    // The value at the end of the previous frame.
    Vector3 ReadPrevious(int control) const { return ReadFrom(previous_.data(), control); }
    // |value| for buttons and axes, the length for vectors.
    float Magnitude(int control) const;

    // Pressed: at least `pressPoint` (buttons and axes).
    bool IsPressed(int control, float pressPoint = 0.5f) const { return Read(control).x >= pressPoint; }
    bool WasPressedThisFrame(int control, float pressPoint = 0.5f) const;
    bool WasReleasedThisFrame(int control, float pressPoint = 0.5f) const;

    // Back ends and the scripted device write controls; derived controls
    // ("leftStick/up", "shift", "dpad/x") write the slots they are made of.
    void Write(int control, const Vector3& value);
    void Write(int control, float value) { Write(control, Vector3{value, 0.0f, 0.0f}); }
    void Write(int control, Vector2 value) { Write(control, Vector3{value.x, value.y, 0.0f}); }
    // Adds to a delta control (mouse motion and scroll arrive in pieces).
    void Accumulate(int control, Vector2 delta);

    float Slot(int slot) const { return state_[static_cast<std::size_t>(slot)]; }
    void WriteSlot(int slot, float value);

    // Start of a frame: remember the state, zero deltas, let go of taps held over.
    void BeginFrame();
    // Every control back to rest (a device that lost focus or was reset).
    void ResetState();

private:
    Vector3 ReadFrom(const float* state, int control) const;

    int id_;
    const InputLayout* layout_;
    std::string product_;
    std::string usage_;
    bool enabled_ = true;
    std::vector<float> state_;
    std::vector<float> previous_;
    std::vector<float> heldRelease_;        // value to apply next frame for a tap held over
    std::vector<std::uint8_t> holdPending_; // 1 when heldRelease_ applies
    bool anyHeld_ = false;
};

} // namespace engine
