/*
 * Builds the built-in device layouts and keeps them, with layouts registered later, in one
 * process-wide registry searched by name. A layout has two parallel parts: state slots, which say
 * what a device stores, and named controls, which say how a value is read from those slots. The
 * Add functions reserve slots first and then add controls that refer to them by index, so several
 * controls can share a slot. The registry is made on the first lookup, and searches and
 * registrations lock its mutex. Layouts are not removed, so pointers handed out stay valid while
 * the registry lives.
 */
#include "platform/input/InputLayout.h"

#include "platform/input/InputText.h"
#include "platform/input/Key.h"

#include <mutex>

namespace engine {
namespace {

std::unique_ptr<InputLayout> MakeKeyboard() {
    auto l = std::make_unique<InputLayout>("Keyboard");
    // Each key adds exactly one control and one slot, so key k has control index k and slot k.
    // Adding anything before this loop would break the casts from Key to control index below.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) l->AddButton(std::string(KeyControlName(static_cast<Key>(k))));
    auto key = [](Key k) { return static_cast<int>(k); }; // keys are the first controls, in Key order
    l->AddEitherOf("shift", key(Key::LeftShift), key(Key::RightShift));
    l->AddEitherOf("ctrl", key(Key::LeftCtrl), key(Key::RightCtrl));
    l->AddEitherOf("alt", key(Key::LeftAlt), key(Key::RightAlt));
    l->AddAlias("leftWindows", key(Key::LeftMeta));
    l->AddAlias("rightWindows", key(Key::RightMeta));
    l->AddAlias("leftCommand", key(Key::LeftMeta));
    l->AddAlias("rightCommand", key(Key::RightMeta));
    return l;
}

std::unique_ptr<InputLayout> MakeMouse() {
    auto l = std::make_unique<InputLayout>("Mouse", std::vector<std::string>{"Pointer"});
    l->AddVector2("position", false);
    l->AddVector2("delta", true);
    // The last argument adds the scroll/up, down, left and right halves, so one scroll direction
    // can be addressed alone.
    l->AddVector2("scroll", true, true);
    const int left = l->AddButton("leftButton");
    l->AddButton("rightButton");
    l->AddButton("middleButton");
    l->AddButton("forwardButton");
    l->AddButton("backButton");
    l->AddAlias("press", left);
    return l;
}

std::unique_ptr<InputLayout> MakeGamepad() {
    auto l = std::make_unique<InputLayout>("Gamepad");
    const int south = l->AddButton("buttonSouth");
    const int east = l->AddButton("buttonEast");
    const int west = l->AddButton("buttonWest");
    const int north = l->AddButton("buttonNorth");
    l->AddButton("leftShoulder");
    l->AddButton("rightShoulder");
    l->AddAxis("leftTrigger");
    l->AddAxis("rightTrigger");
    l->AddButton("start");
    l->AddButton("select");
    l->AddButton("leftStickPress");
    l->AddButton("rightStickPress");
    l->AddStick("leftStick");
    l->AddStick("rightStick");
    // The four dpad buttons take the last slots: twelve for the buttons and triggers (0 to 11),
    // four for the sticks (12 to 15), then 16 to 19.
    l->AddDpad("dpad");
    l->AddAlias("a", south);
    l->AddAlias("cross", south);
    l->AddAlias("b", east);
    l->AddAlias("circle", east);
    l->AddAlias("x", west);
    l->AddAlias("square", west);
    l->AddAlias("y", north);
    l->AddAlias("triangle", north);
    return l;
}

// Shared by the plain joystick and the wheel, so a control path and its slot number mean the same
// on both.
void AddJoystickControls(InputLayout& l) {
    l.AddStick("stick");
    l.AddAxis("z");
    l.AddAxis("rx");
    l.AddAxis("ry");
    l.AddAxis("rz");
    l.AddAxis("slider");
    const int trigger = l.AddButton("trigger");
    l.AddAlias("button1", trigger);
    // Starts at 2 because the trigger is already button1. The stick and the five axes fill slots 0
    // to 6 and the trigger slot 7, so button b sits in slot 6 + b, up to slot 38 for button32.
    for (int b = 2; b <= InputLayout::JoystickButtonCount; ++b) l.AddButton("button" + std::to_string(b));
    l.AddDpad("hat");
}

std::unique_ptr<InputLayout> MakeJoystick() {
    auto l = std::make_unique<InputLayout>("Joystick");
    AddJoystickControls(*l);
    return l;
}

// The wheel: stick/x is the wheel, stick/y the accelerator (-1 released, +1 floored),
// z the brake (1 released, falling towards 0), rz the clutch (+1 released, -1 floored).
std::unique_ptr<InputLayout> MakeG920() {
    auto l = std::make_unique<InputLayout>(InputLayout::G920Name, std::vector<std::string>{"Joystick", "HID"});
    AddJoystickControls(*l);
    return l;
}

// One touch takes 8 slots (three pairs, the press and the id) and 11 controls, since each pair
// also has x and y children.
void AddTouch(InputLayout& l, const std::string& name) {
    l.AddVector2(name + "/position", false);
    l.AddVector2(name + "/delta", true);
    l.AddVector2(name + "/startPosition", false);
    l.AddButton(name + "/press");
    l.AddAxis(name + "/touchId");
}

std::unique_ptr<InputLayout> MakeTouchscreen() {
    auto l = std::make_unique<InputLayout>("Touchscreen", std::vector<std::string>{"Pointer"});
    // The primary touch must come first: it fills slots 0 to 7, which puts touch i at slot 8 * (i
    // + 1), so touch3 starts at slot 32.
    AddTouch(*l, "primaryTouch");
    for (int i = 0; i < InputLayout::TouchCount; ++i) AddTouch(*l, "touch" + std::to_string(i));
    // Lets the screen be read like a mouse, through "position" or "press". An alias copies a
    // single control and not its children, so the x and y paths are listed too.
    for (const char* child : {"position", "position/x", "position/y", "delta", "delta/x", "delta/y", "press"})
        l->AddAlias(child, l->FindControl(std::string("primaryTouch/") + child));
    return l;
}

std::unique_ptr<InputLayout> MakeAccelerometer() {
    auto l = std::make_unique<InputLayout>("Accelerometer", std::vector<std::string>{"Sensor"});
    l->AddVector3("acceleration");
    return l;
}

std::unique_ptr<InputLayout> MakeOculusTouch() {
    auto l = std::make_unique<InputLayout>("OculusTouchController", std::vector<std::string>{"XRController"});
    l->AddStick("thumbstick");
    l->AddAxis("trigger");
    l->AddAxis("grip");
    l->AddButton("primaryButton");
    l->AddButton("secondaryButton");
    l->AddButton("gripPressed");
    l->AddButton("triggerPressed");
    l->AddButton("thumbstickClicked");
    l->AddButton("thumbstickTouched");
    l->AddButton("primaryTouched");
    l->AddButton("secondaryTouched");
    l->AddButton("triggerTouched");
    l->AddButton("menu");
    return l;
}

// The named pointers refer to layouts owned by the vector. Each layout is a separate heap object,
// so the pointers survive when the vector grows.
struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<InputLayout>> layouts;
    const InputLayout* keyboard;
    const InputLayout* mouse;
    const InputLayout* gamepad;
    const InputLayout* joystick;
    const InputLayout* g920;
    const InputLayout* touchscreen;
    const InputLayout* accelerometer;
    const InputLayout* oculus;

    // The order matters to Find, which returns the first layout that counts as a general name:
    // "Pointer" gives the mouse because it is added before the touchscreen.
    Registry() {
        keyboard = Add(MakeKeyboard());
        mouse = Add(MakeMouse());
        gamepad = Add(MakeGamepad());
        joystick = Add(MakeJoystick());
        g920 = Add(MakeG920());
        touchscreen = Add(MakeTouchscreen());
        accelerometer = Add(MakeAccelerometer());
        oculus = Add(MakeOculusTouch());
    }
    // Takes no lock, as it runs only while the registry is being constructed. Later additions go
    // through Register.
    const InputLayout* Add(std::unique_ptr<InputLayout> l) {
        layouts.push_back(std::move(l));
        return layouts.back().get();
    }
};

// The language makes initialization of a local static thread-safe, so the first callers may come
// from several threads at once.
Registry& Layouts() {
    static Registry registry;
    return registry;
}

} // namespace

InputLayout::InputLayout(std::string name, std::vector<std::string> isA) : name_(std::move(name)), isA_(std::move(isA)) {}

// The list is flat: the bases of a base are not followed, so a layout has to name every general
// layout it should match.
bool InputLayout::IsA(std::string_view layoutName) const {
    if (inputtext::EqualsIgnoreCase(name_, layoutName)) return true;
    for (const std::string& base : isA_)
        if (inputtext::EqualsIgnoreCase(base, layoutName)) return true;
    return false;
}

// A linear search in the order the controls were added. If two controls have the same name, the
// earlier one is found.
int InputLayout::FindControl(std::string_view path) const {
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (inputtext::EqualsIgnoreCase(controls_[i].name, path)) return static_cast<int>(i);
    return -1;
}

int InputLayout::AddSlot(InputSlotKind kind) {
    slotKinds_.push_back(kind);
    return static_cast<int>(slotKinds_.size()) - 1;
}

int InputLayout::AddControl(std::string name, InputControlType type, InputControlSource source, int slot, int slot2) {
    controls_.push_back({std::move(name), type, source, slot, slot2});
    return static_cast<int>(controls_.size()) - 1;
}

int InputLayout::AddButton(std::string name) {
    return AddControl(std::move(name), InputControlType::Button, InputControlSource::Slot, AddSlot(InputSlotKind::Button));
}

int InputLayout::AddAxis(std::string name) {
    return AddControl(std::move(name), InputControlType::Axis, InputControlSource::Slot, AddSlot(InputSlotKind::Axis));
}

// Adds seven controls over just two slots. The halves read the same slots as x and y: with y at
// -0.5, down reads 0.5 and up reads 0.
int InputLayout::AddStick(std::string name) {
    const int x = AddSlot(InputSlotKind::Axis);
    const int y = AddSlot(InputSlotKind::Axis);
    const int self = AddControl(name, InputControlType::Vector2, InputControlSource::Vector, x);
    AddControl(name + "/x", InputControlType::Axis, InputControlSource::Slot, x);
    AddControl(name + "/y", InputControlType::Axis, InputControlSource::Slot, y);
    AddControl(name + "/up", InputControlType::Axis, InputControlSource::PositiveHalf, y);
    AddControl(name + "/down", InputControlType::Axis, InputControlSource::NegativeHalf, y);
    AddControl(name + "/left", InputControlType::Axis, InputControlSource::NegativeHalf, x);
    AddControl(name + "/right", InputControlType::Axis, InputControlSource::PositiveHalf, x);
    return self;
}

int InputLayout::AddVector2(std::string name, bool delta, bool directions) {
    const InputSlotKind kind = delta ? InputSlotKind::Delta : InputSlotKind::Axis;
    // x and y must be reserved back to back, because the Vector source stores only the first slot
    // and reads the next one after it.
    const int x = AddSlot(kind);
    const int y = AddSlot(kind);
    const int self = AddControl(name, InputControlType::Vector2, InputControlSource::Vector, x);
    AddControl(name + "/x", InputControlType::Axis, InputControlSource::Slot, x);
    AddControl(name + "/y", InputControlType::Axis, InputControlSource::Slot, y);
    if (directions) {
        AddControl(name + "/up", InputControlType::Axis, InputControlSource::PositiveHalf, y);
        AddControl(name + "/down", InputControlType::Axis, InputControlSource::NegativeHalf, y);
        AddControl(name + "/left", InputControlType::Axis, InputControlSource::NegativeHalf, x);
        AddControl(name + "/right", InputControlType::Axis, InputControlSource::PositiveHalf, x);
    }
    return self;
}

int InputLayout::AddVector3(std::string name) {
    const int x = AddSlot(InputSlotKind::Axis);
    const int y = AddSlot(InputSlotKind::Axis);
    const int z = AddSlot(InputSlotKind::Axis);
    const int self = AddControl(name, InputControlType::Vector3, InputControlSource::Vector, x);
    AddControl(name + "/x", InputControlType::Axis, InputControlSource::Slot, x);
    AddControl(name + "/y", InputControlType::Axis, InputControlSource::Slot, y);
    AddControl(name + "/z", InputControlType::Axis, InputControlSource::Slot, z);
    return self;
}

int InputLayout::AddDpad(std::string name) {
    const int up = AddSlot(InputSlotKind::Button);
    const int down = AddSlot(InputSlotKind::Button);
    const int left = AddSlot(InputSlotKind::Button);
    const int right = AddSlot(InputSlotKind::Button);
    // The Dpad sources know only the first slot and expect up, down, left, right in that order, so
    // the four slots above must not be reordered. With only right held, the value is (1 - 0, 0 -
    // 0) = (1, 0).
    const int self = AddControl(name, InputControlType::Vector2, InputControlSource::Dpad, up);
    AddControl(name + "/up", InputControlType::Button, InputControlSource::Slot, up);
    AddControl(name + "/down", InputControlType::Button, InputControlSource::Slot, down);
    AddControl(name + "/left", InputControlType::Button, InputControlSource::Slot, left);
    AddControl(name + "/right", InputControlType::Button, InputControlSource::Slot, right);
    AddControl(name + "/x", InputControlType::Axis, InputControlSource::DpadX, up);
    AddControl(name + "/y", InputControlType::Axis, InputControlSource::DpadY, up);
    return self;
}

// Takes control indexes but stores the slots behind them, and only the first slot of each, so it
// suits single-slot controls such as keys. Both indexes must be valid, since control() does not
// check them.
int InputLayout::AddEitherOf(std::string name, int controlA, int controlB) {
    return AddControl(std::move(name), InputControlType::Button, InputControlSource::EitherOf, control(controlA).slot,
                      control(controlB).slot);
}

void InputLayout::AddAlias(std::string name, int controlIndex) {
    // FindControl gives -1 for an unknown path, so its result can be passed straight in; a miss
    // adds nothing.
    if (controlIndex < 0) return;
    // The copy keeps the same slots, so both names read the same state and no slot is added. It is
    // taken before the push, which may move the vector's elements.
    InputControlLayout copy = control(controlIndex);
    copy.name = std::move(name);
    controls_.push_back(std::move(copy));
}

// An exact name wins over a general one, whatever the order of the layouts. "Joystick" therefore
// gives the plain joystick although the wheel counts as one too, while "HID", which no built-in
// layout has as its own name, falls through to the second pass and gives the wheel.
const InputLayout* InputLayout::Find(std::string_view name) {
    Registry& r = Layouts();
    std::lock_guard lock(r.mutex);
    for (const auto& l : r.layouts)
        if (inputtext::EqualsIgnoreCase(l->name(), name)) return l.get();
    for (const auto& l : r.layouts)
        if (l->IsA(name)) return l.get();
    return nullptr;
}

// Takes ownership even when it refuses: a layout whose name is taken is destroyed on return. Only
// the layouts' own names are compared, ignoring case, so a new layout may share its general names
// with others.
bool InputLayout::Register(std::unique_ptr<InputLayout> layout) {
    if (!layout) return false;
    Registry& r = Layouts();
    // Held across both the check and the push, so two threads cannot both add the same name.
    std::lock_guard lock(r.mutex);
    for (const auto& l : r.layouts)
        if (inputtext::EqualsIgnoreCase(l->name(), layout->name())) return false;
    r.layouts.push_back(std::move(layout));
    return true;
}

bool InputLayout::IsKnownLayout(std::string_view layoutName) { return Find(layoutName) != nullptr; }

// Looks at every matching layout instead of asking Find, which stops at one. "Pointer" with
// "touch3/press" is known through the touchscreen, though Find("Pointer") gives the mouse. Calling
// Find in here would also lock the same non-recursive mutex twice.
bool InputLayout::IsKnownControl(std::string_view layoutName, std::string_view controlPath) {
    Registry& r = Layouts();
    std::lock_guard lock(r.mutex);
    for (const auto& l : r.layouts)
        if (l->IsA(layoutName) && l->FindControl(controlPath) >= 0) return true;
    return false;
}

// These accessors need no lock: the pointers are set in the registry's constructor and not changed
// afterwards.
const InputLayout& InputLayout::Keyboard() { return *Layouts().keyboard; }
const InputLayout& InputLayout::Mouse() { return *Layouts().mouse; }
const InputLayout& InputLayout::Gamepad() { return *Layouts().gamepad; }
const InputLayout& InputLayout::Joystick() { return *Layouts().joystick; }
const InputLayout& InputLayout::G920() { return *Layouts().g920; }
const InputLayout& InputLayout::Touchscreen() { return *Layouts().touchscreen; }
const InputLayout& InputLayout::Accelerometer() { return *Layouts().accelerometer; }
const InputLayout& InputLayout::OculusTouchController() { return *Layouts().oculus; }

} // namespace engine
