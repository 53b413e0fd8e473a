// Devices, layouts, control paths and the scripted back end.
#include "InputTestUtil.h"

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputLayout.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace inputtest;

namespace {

// Checks the input layer from the bottom up: splitting the text of a path, looking up layouts and
// their controls, reading and writing one device, and last the scripted back end. The plain tests
// need no input system, and a device built by hand shows a write at once. The ScriptedDevice tests
// queue changes instead, which reach the devices when Frame runs. Both kinds address controls by
// the same path text or by the index that FindControl returns.
TEST(InputControlPathTest, SplitsLayoutUsageAndControl) {
    struct Case {
        const char* text;
        const char* layout;
        const char* usage;
        const char* control;
    };
    // The layout is taken whole up to '>', including colons and spaces. The control keeps its
    // inner slash, as in "leftStick/up", a path may stop after the device, and blanks around the
    // text are dropped.
    const Case cases[] = {
        {"<Keyboard>/w", "Keyboard", "", "w"},
        {"<Gamepad>/leftStick/up", "Gamepad", "", "leftStick/up"},
        {"<OculusTouchController>{RightHand}/trigger", "OculusTouchController", "RightHand", "trigger"},
        {"<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/stick/x",
         "HID::Logitech G920 Driving Force Racing Wheel for Xbox One", "", "stick/x"},
        {"<Keyboard>", "Keyboard", "", ""},
        {"  <Mouse>/delta  ", "Mouse", "", "delta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InputControlPath p;
        std::string error;
        // Fatal, because the fields checked below mean nothing when parsing was refused.
        ASSERT_TRUE(InputControlPath::ParseKnown(c.text, p, error)) << error;
        EXPECT_EQ(p.layout, c.layout);
        EXPECT_EQ(p.usage, c.usage);
        EXPECT_EQ(p.control, c.control);
    }
}

TEST(InputControlPathTest, RefusesMalformedAndUnknownPaths) {
    struct Case {
        const char* text;
        const char* why; // a fragment of the reason
    };
    // The first seven rows are wrong in form. The last three are well formed but name a layout or
    // control that does not exist. "<Keyboard>/" is refused although "<Keyboard>" alone is fine:
    // once there is a slash, a control must follow.
    const Case cases[] = {
        {"Keyboard/w", "starting with <Layout>"},
        {"<Keyboard/w", "missing '>'"},
        {"<>/w", "empty layout"},
        {"<Keyboard>w", "expected '/'"},
        {"<Keyboard>/", "empty control"},
        {"<Keyboard>//w", "empty control"},
        {"<OculusTouchController>{RightHand/trigger", "missing '}'"},
        {"<Keybaord>/w", "unknown layout <Keybaord>"},
        {"<Keyboard>/wasd", "has no control \"wasd\""},
        {"<Gamepad>/leftStick/forward", "has no control"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InputControlPath p;
        std::string error;
        EXPECT_FALSE(InputControlPath::ParseKnown(c.text, p, error));
        // Looks for a fragment, so the wording around it can change without breaking the test.
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(InputLayoutTest, WheelCountsAsJoystickAndHasTheNamedControls) {
    const InputLayout& wheel = InputLayout::G920();
    // IsA accepts a layout's own name as well as that of a layout it is based on, and the next
    // line shows that case is ignored.
    EXPECT_TRUE(wheel.IsA("Joystick"));
    EXPECT_TRUE(wheel.IsA("hid::logitech g920 driving force racing wheel for xbox one"));
    // The relation runs one way: a wheel is a joystick, but a joystick is not a wheel.
    EXPECT_FALSE(InputLayout::Joystick().IsA(InputLayout::G920Name));
    // FindControl gives an index, and 0 is a valid one, so presence is tested with >= 0.
    for (const char* c : {"stick/x", "stick/up", "stick/down", "z", "rz", "trigger", "button2", "button18", "hat/up",
                          "hat/down", "hat/left", "hat/right"})
        EXPECT_GE(wheel.FindControl(c), 0) << c;
    // Comparing addresses shows that the second name leads to the very same layout object and not
    // to a copy.
    EXPECT_EQ(InputLayout::Find("XRController"), &InputLayout::OculusTouchController());
}

// Derived controls read from and write to the slots they are made of.
TEST(InputDeviceTest, DerivedControlsReadAndWriteTheirSlots) {
    InputDevice pad(1, InputLayout::Gamepad(), "pad", "");
    const int stick = pad.FindControl("leftStick");
    // The half control "down" is stored in the stick's y with its sign turned, so 0.75 down gives
    // y = -0.75.
    pad.Write(pad.FindControl("leftStick/down"), 0.75f);
    EXPECT_EQ(pad.ReadVector2(stick), (Vector2{0.0f, -0.75f}));
    // A half reads 0 while the stick is on the other side, not -0.75.
    EXPECT_FLOAT_EQ(pad.ReadFloat(pad.FindControl("leftStick/up")), 0.0f);
    // Releasing the opposite half leaves the held one alone.
    pad.Write(pad.FindControl("leftStick/up"), 0.0f);
    EXPECT_FLOAT_EQ(pad.ReadFloat(pad.FindControl("leftStick/down")), 0.75f);
    pad.Write(pad.FindControl("leftStick/down"), 0.0f);
    EXPECT_EQ(pad.ReadVector2(stick), (Vector2{0.0f, 0.0f}));

    pad.Write(pad.FindControl("dpad/left"), 1.0f);
    pad.Write(pad.FindControl("dpad/up"), 1.0f);
    // The two directions combine without being scaled to length 1, so the magnitude below is the
    // square root of 1 + 1.
    EXPECT_EQ(pad.ReadVector2(pad.FindControl("dpad")), (Vector2{-1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(pad.ReadFloat(pad.FindControl("dpad/x")), -1.0f);
    EXPECT_FLOAT_EQ(pad.Magnitude(pad.FindControl("dpad")), std::sqrt(2.0f));

    InputDevice keyboard(2, InputLayout::Keyboard(), "kb", "");
    keyboard.Write(keyboard.FindControl("rightShift"), 1.0f);
    EXPECT_TRUE(keyboard.IsPressed(keyboard.FindControl("shift")));
    keyboard.BeginFrame(); // a release in the frame of the press would be held over
    // "shift" stands for the keys on both sides. Writing 0 to it has to release the right one,
    // which was pressed under its own name.
    keyboard.Write(keyboard.FindControl("shift"), 0.0f);
    EXPECT_FALSE(keyboard.IsPressed(keyboard.FindControl("rightShift")));
}

// A NaN stored in a slot would spread into whatever is computed from it, so a non-finite value has
// to read as 0. Infinity also becomes 0 and not full deflection.
TEST(InputDeviceTest, NonFiniteWritesReadAsRest) {
    InputDevice pad(1, InputLayout::Gamepad(), "pad", "");
    const int trigger = pad.FindControl("rightTrigger");
    pad.Write(trigger, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(pad.ReadFloat(trigger), 0.0f);
    pad.Write(trigger, std::numeric_limits<float>::infinity());
    EXPECT_EQ(pad.ReadFloat(trigger), 0.0f);
}

// Adds nothing to InputFixture. TEST_F takes the suite name from the class, so this gives the
// tests a name of their own.
class ScriptedDevice : public InputFixture {};

// A press and release that land in the same frame are seen as a press in that
// frame and a release in the next, so a quick tap is never lost.
TEST_F(ScriptedDevice, TapInsideOneFrameIsSeenOverTwoFrames) {
    scripted.AddKeyboard();
    scripted.Press("<Keyboard>/space");
    // Both changes are queued before the first frame, so the device receives them together.
    scripted.Release("<Keyboard>/space");
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));
    Frame();
    // The release held over from the frame before arrives now, and one frame later GetKeyUp is
    // false again.
    EXPECT_TRUE(Input::GetKeyUp(Key::Space));
    EXPECT_FALSE(Input::GetKey(Key::Space));
    Frame();
    EXPECT_FALSE(Input::GetKeyUp(Key::Space));
}

TEST_F(ScriptedDevice, DeltasLastOneFrameAndPositionsStay) {
    InputDevice* mouse = scripted.AddMouse();
    scripted.Set("<Mouse>/delta", Vector2{4.0f, -8.0f});
    scripted.Set("<Mouse>/position", Vector2{100.0f, 50.0f});
    Frame();
    EXPECT_EQ(mouse->ReadVector2(mouse->FindControl("delta")), (Vector2{4.0f, -8.0f}));
    Frame();
    // Nothing was written in between: the delta falls back to zero by itself while the position
    // keeps its last value.
    EXPECT_EQ(mouse->ReadVector2(mouse->FindControl("delta")), (Vector2{0.0f, 0.0f}));
    EXPECT_EQ(Input::MousePosition(), (Vector2{100.0f, 50.0f}));
}

// The third argument of Set is a time in seconds on the clock that the frames advance. Steps of
// 0.02 fall between the chosen times, so no check depends on exact equality.
TEST_F(ScriptedDevice, ChangesLandAtTheFirstFrameThatReachesTheirTime) {
    InputDevice* pad = scripted.AddGamepad();
    const int trigger = pad->FindControl("rightTrigger");
    scripted.Set("<Gamepad>/rightTrigger", 0.5f, 0.05);
    scripted.Set("<Gamepad>/rightTrigger", 1.0f, 0.09);
    scripted.Set("<Gamepad>/rightTrigger", 0.25f, 0.05); // same time: applied in the order given
    Frame(0.02f);
    EXPECT_EQ(pad->ReadFloat(trigger), 0.0f);
    Frame(0.02f);
    EXPECT_EQ(pad->ReadFloat(trigger), 0.0f);
    Frame(0.02f); // t = 0.06
    // Both changes for 0.05 are due by now. 0.5 is applied first and 0.25 after it, so 0.25
    // remains, although it was queued after the change for 0.09.
    EXPECT_EQ(pad->ReadFloat(trigger), 0.25f);
    Frame(0.02f); // t = 0.08
    EXPECT_EQ(pad->ReadFloat(trigger), 0.25f);
    Frame(0.02f); // t = 0.10
    EXPECT_EQ(pad->ReadFloat(trigger), 1.0f);
    EXPECT_EQ(scripted.pendingCount(), 0u);
}

// Three ways to fail: no such device, no such control and a malformed path. Set answers false at
// once, without waiting for a frame, and queues nothing.
TEST_F(ScriptedDevice, SettingAControlNoDeviceHasIsRefusedWithOneLine) {
    scripted.AddKeyboard();
    EXPECT_FALSE(scripted.Set("<Gamepad>/rightTrigger", 1.0f));
    EXPECT_FALSE(scripted.Set("<Keyboard>/nope", 1.0f));
    EXPECT_FALSE(scripted.Set("Keyboard/w", 1.0f));
    EXPECT_EQ(Log::ErrorCount(), 3u);
    EXPECT_TRUE(Log::TailContains("<Gamepad>/rightTrigger"));
    EXPECT_EQ(scripted.pendingCount(), 0u);
}

// Both controllers share one layout, so the usage in braces is what tells them apart. The second
// path uses the other layout name and must still find the left hand.
TEST_F(ScriptedDevice, UsageSelectsTheHand) {
    InputDevice* left = scripted.AddOculusTouch("LeftHand");
    InputDevice* right = scripted.AddOculusTouch("RightHand");
    scripted.Set("<OculusTouchController>{RightHand}/trigger", 0.7f);
    scripted.Set("<XRController>{LeftHand}/trigger", 0.2f);
    Frame();
    EXPECT_FLOAT_EQ(right->ReadFloat(right->FindControl("trigger")), 0.7f);
    EXPECT_FLOAT_EQ(left->ReadFloat(left->FindControl("trigger")), 0.2f);
}

TEST_F(ScriptedDevice, ScriptQueuesGoodEntriesAndReportsBadOnes) {
    InputDevice* pad = scripted.AddGamepad();
    const int queued = scripted.LoadScript(R"js([
        {"time": 0.0, "path": "<Gamepad>/leftStick", "value": [0.5, -0.5]},
        {"time": 0.0, "path": "<Gamepad>/buttonSouth", "value": true},
        {"time": 0.0, "value": 1},
        {"time": "soon", "path": "<Gamepad>/buttonNorth", "value": 1},
        {"path": "<Gamepad>/buttonEast", "value": "on"},
        {"path": "<Wheel>/x", "value": 1}
    ])js", "drive.json");
    // The return value counts the entries accepted. The other four lack a path or have a bad time,
    // a bad value or an unknown layout, and cost one line each.
    EXPECT_EQ(queued, 2);
    EXPECT_EQ(Log::ErrorCount(), 4u);
    // Entries are numbered from 0, so #2 is the third one, which has no path.
    EXPECT_TRUE(Log::TailContains("input script \"drive.json\", entry #2"));
    Frame();
    EXPECT_EQ(pad->ReadVector2(pad->FindControl("leftStick")), (Vector2{0.5f, -0.5f}));
    EXPECT_TRUE(pad->IsPressed(pad->FindControl("buttonSouth")));
    // Valid JSON that is not an array queues nothing.
    EXPECT_EQ(scripted.LoadScript("{}", "bad.json"), 0);
}

TEST_F(ScriptedDevice, RemovedDeviceIsGoneAndItsPendingChangesAreDropped) {
    InputDevice* pad = scripted.AddGamepad();
    scripted.Set("<Gamepad>/buttonSouth", 1.0f);
    scripted.RemoveDevice(pad);
    // The device is gone at once, before any frame has run.
    EXPECT_EQ(system.FindDevice("Gamepad"), nullptr);
    Frame(); // the queued change finds no device and is dropped
    EXPECT_EQ(scripted.pendingCount(), 0u);
}

} // namespace
