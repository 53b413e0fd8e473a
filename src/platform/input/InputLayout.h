#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class InputControlType { Button, Axis, Vector2, Vector3 };

// How a control's value is made from its device's state slots.
enum class InputControlSource {
    Slot,         // the slot itself
    PositiveHalf, // max(slot, 0): "leftStick/up" of y
    NegativeHalf, // max(-slot, 0): "leftStick/down" of y
    Vector,       // two or three consecutive slots
    EitherOf,     // max(slot, slot2): "shift" is either shift key
    Dpad,         // four button slots up, down, left, right -> (right - left, up - down)
    DpadX,        // right - left of the four dpad slots
    DpadY,        // up - down of the four dpad slots
};

// What a state slot holds. Button slots keep a press that was released within
// the same frame until the next frame, so a quick tap is never lost; delta slots
// (mouse motion, scroll) are zeroed at the start of every frame.
enum class InputSlotKind : std::uint8_t { Axis, Button, Delta };

// One named control of a layout, addressed by its path below the device
// ("w", "leftStick/up", "touch3/position").
struct InputControlLayout {
    std::string name;
    InputControlType type = InputControlType::Axis;
    InputControlSource source = InputControlSource::Slot;
    int slot = 0;   // first state slot
    int slot2 = -1; // EitherOf: the other slot
};

// A kind of device: its name, the layouts it also counts as (a G920 wheel is a
// "Joystick"), its controls and its state slots. Built-in layouts are made on
// first use and live for the program; paths name them as "<Keyboard>".
class InputLayout {
public:
    // `isA` lists the more general layouts this one also matches, most specific first.
    InputLayout(std::string name, std::vector<std::string> isA = {});

    const std::string& name() const { return name_; }
    // True for this layout's own name or any layout it counts as (case-insensitive).
    bool IsA(std::string_view layoutName) const;
    // Index of the control at `path` (case-insensitive), or -1.
    int FindControl(std::string_view path) const;
    const std::vector<InputControlLayout>& controls() const { return controls_; }
    const InputControlLayout& control(int index) const { return controls_[static_cast<std::size_t>(index)]; }
    int slotCount() const { return static_cast<int>(slotKinds_.size()); }
    const std::vector<InputSlotKind>& slotKinds() const { return slotKinds_; }

    // Building: each returns the index of the control it adds.
    int AddButton(std::string name);
    int AddAxis(std::string name);
    // A stick: x and y in -1..1 (y up), with x, y, up, down, left and right children.
    int AddStick(std::string name);
    // A plain 2-D value with x and y children; `delta` ones are zeroed every frame.
    // `directions` adds up, down, left and right halves too.
    int AddVector2(std::string name, bool delta, bool directions = false);
    int AddVector3(std::string name);
    // Four buttons up, down, left, right and the 2-D value they make, with x and y.
    int AddDpad(std::string name);
    // A button that reads as pressed when either of two existing buttons is.
    int AddEitherOf(std::string name, int controlA, int controlB);
    // Another name for an existing control.
    void AddAlias(std::string name, int control);

    // The built-in layout called `name` (or that counts as `name` when no layout
    // has exactly that name); null when unknown.
    static const InputLayout* Find(std::string_view name);
    // Adds a layout made in code; false when its name is taken.
    static bool Register(std::unique_ptr<InputLayout> layout);
    // Whether any known layout counts as `layoutName`, and whether one of those has `controlPath`.
    static bool IsKnownLayout(std::string_view layoutName);
    static bool IsKnownControl(std::string_view layoutName, std::string_view controlPath);

    static const InputLayout& Keyboard();
    static const InputLayout& Mouse();
    static const InputLayout& Gamepad();
    static const InputLayout& Joystick();
    static const InputLayout& G920();
    static const InputLayout& Touchscreen();
    static const InputLayout& Accelerometer();
    static const InputLayout& OculusTouchController();

    // The layout name of the Logitech G920 wheel as bindings write it.
    static constexpr const char* G920Name = "HID::Logitech G920 Driving Force Racing Wheel for Xbox One";
    static constexpr int TouchCount = 10; // touches the touchscreen layout tracks at once
    static constexpr int JoystickButtonCount = 32;

private:
    int AddSlot(InputSlotKind kind);
    int AddControl(std::string name, InputControlType type, InputControlSource source, int slot, int slot2 = -1);

    std::string name_;
    std::vector<std::string> isA_;
    std::vector<InputControlLayout> controls_;
    std::vector<InputSlotKind> slotKinds_;
};

} // namespace engine
