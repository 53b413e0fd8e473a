// The classic named axes and key queries, from the shipped asset and from
// definitions made in the test.
#include "InputTestUtil.h"

#include "platform/input/Input.h"
#include "platform/input/InputAxes.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputLayout.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace inputtest;

namespace {

// Checks the named axes and the key, mouse, sensor and touch queries that game code reads through
// the static Input functions. The fixture loads the axis asset and adds a keyboard, a mouse and a
// gamepad; the tests write controls, step frames of a known length and compare the readings.
// Button axes ramp with time, so the expected numbers come from frames times frame length times
// rate. The later tests replace the axis definitions by hand, or query with no input system at
// all.
class ClassicAxes : public InputFixture {
protected:
    ClassicAxes() : InputFixture("input/InputAxes") {
        scripted.AddKeyboard();
        scripted.AddMouse();
        scripted.AddGamepad();
    }
};

TEST_F(ClassicAxes, TheAssetSetsUpEveryAxisTheVehicleReads) {
    // Counted before the loop to show that loading the asset logged nothing, and again after it,
    // because a query for an unknown axis would log an error.
    EXPECT_EQ(Log::ErrorCount(), 0u);
    for (const char* axis : {"TORVA_Throttle", "TORVA_Brake", "TORVA_Steering", "TORVA_Handbrake", "TORVA_Clutch",
                             "TORVA_Nos", "Mouse X", "Mouse Y"}) {
        EXPECT_TRUE(system.axes().HasAxis(axis)) << axis;
        EXPECT_EQ(Input::GetAxis(axis), 0.0f) << axis;
    }
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

// Sensitivity 3 and gravity 3: a held key ramps at 3 per second, a released one falls at 3.
TEST_F(ClassicAxes, ButtonAxesRampWithSensitivityAndFallWithGravity) {
    scripted.Press("<Keyboard>/w");
    // Five frames of 0.02 s make 0.1 s, and 0.1 * 3 = 0.3. The raw reading skips the ramp and is 1
    // at once.
    Frames(5, 0.02f);
    EXPECT_NEAR(Input::GetAxis("TORVA_Throttle"), 0.3f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("TORVA_Throttle"), 1.0f);
    // One more second would add 3, so the exact 1 shows that the ramp stops at its limit.
    Frames(50, 0.02f);
    EXPECT_EQ(Input::GetAxis("TORVA_Throttle"), 1.0f);
    scripted.Release("<Keyboard>/w");
    // 0.2 s of falling takes 0.2 * 3 = 0.6 off the full 1 and leaves 0.4, while the raw reading is
    // already 0.
    Frames(10, 0.02f);
    EXPECT_NEAR(Input::GetAxis("TORVA_Throttle"), 0.4f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("TORVA_Throttle"), 0.0f);
}

// Unplugged mid-press, a button axis falls home by gravity, not at once, and
// stays there; a device plugged in later moves it again.
class AxesWithoutDevices : public InputFixture {
protected:
    AxesWithoutDevices() : InputFixture("input/InputAxes") {}
};

TEST_F(AxesWithoutDevices, FallHomeWhenTheDeviceGoesAndWakeWhenOneComes) {
    Frames(3, 0.02f);
    EXPECT_EQ(Input::GetAxis("TORVA_Throttle"), 0.0f);
    InputDevice* keyboard = scripted.AddKeyboard();
    scripted.Press("<Keyboard>/w");
    Frames(5, 0.02f);
    EXPECT_NEAR(Input::GetAxis("TORVA_Throttle"), 0.3f, 1e-5f);
    scripted.RemoveDevice(keyboard);
    // Two frames take off 0.04 * 3 = 0.12, so 0.3 falls to 0.18 although the raw value is gone at
    // once.
    Frames(2, 0.02f);
    EXPECT_NEAR(Input::GetAxis("TORVA_Throttle"), 0.18f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("TORVA_Throttle"), 0.0f);
    // Ten frames could take off 0.6, far more than the 0.18 left, so this also shows that the fall
    // stops at 0 and does not swing past it.
    Frames(10, 0.02f);
    EXPECT_EQ(Input::GetAxis("TORVA_Throttle"), 0.0f);
    // This is a new device, not the old one coming back; the axis finds its key by path and ramps
    // from 0 again.
    scripted.AddKeyboard();
    scripted.Press("<Keyboard>/w");
    Frames(5, 0.02f);
    EXPECT_NEAR(Input::GetAxis("TORVA_Throttle"), 0.3f, 1e-5f);
}

TEST_F(ClassicAxes, SnapJumpsToZeroWhenTheOppositeWayIsPressed) {
    scripted.Press("<Keyboard>/d");
    Frames(10, 0.02f);
    EXPECT_NEAR(Input::GetAxis("TORVA_Steering"), 0.6f, 1e-5f);
    scripted.Release("<Keyboard>/d");
    scripted.Press("<Keyboard>/a");
    // One frame moves the axis by 0.06. Without the snap it would go from 0.6 to 0.54 and still
    // steer the old way; with it the axis restarts from 0 and reads -0.06.
    Frame(0.02f);
    EXPECT_NEAR(Input::GetAxis("TORVA_Steering"), -0.06f, 1e-5f) << "from 0, not from 0.6";
    scripted.Press("<Keyboard>/d"); // both held: no way to go, gravity takes it home
    Frame(0.02f);
    EXPECT_NEAR(Input::GetAxis("TORVA_Steering"), 0.0f, 1e-5f);
}

TEST_F(ClassicAxes, BrakeReadsNegativeWhileBraking) {
    scripted.Press("<Keyboard>/s");
    Frames(100, 0.02f);
    EXPECT_EQ(Input::GetAxis("TORVA_Brake"), -1.0f);
    // The 100 frames also give the key's own entry time to fall away, so that the trigger, at
    // about 0.789, is the stronger one when the axis is read.
    scripted.Release("<Keyboard>/s");
    scripted.Set("<Gamepad>/leftTrigger", 0.8f);
    Frames(100, 0.02f);
    EXPECT_NEAR(Input::GetAxis("TORVA_Brake"), -(0.8f - 0.05f) / 0.95f, 1e-5f) << "dead zone 0.05, inverted";
}

// Entries sharing a name: the one with the largest magnitude is the axis.
TEST_F(ClassicAxes, TheStrongestEntryOfANameWins) {
    scripted.Set("<Gamepad>/leftStick/x", -0.5625f); // (0.5625 - 0.125) / 0.875 = 0.5
    Frame(0.02f);
    EXPECT_NEAR(Input::GetAxis("TORVA_Steering"), -0.5f, 1e-5f);
    scripted.Press("<Keyboard>/d");
    // Adding the two entries would give 0.1. The result is 0.6 because the larger magnitude
    // replaces the other, even with the opposite sign.
    Frames(10, 0.02f); // the keys reach 0.6
    EXPECT_NEAR(Input::GetAxis("TORVA_Steering"), 0.6f, 1e-5f);
}

// The factor is 0.1: 30 gives 3 and -12 gives -1.2. It applies to the raw reading too, there is no
// ramp, and the axis is back at 0 as soon as the mouse stops.
TEST_F(ClassicAxes, MouseAxesAreTheDeltaTimesSensitivity) {
    scripted.Set("<Mouse>/delta", Vector2{30.0f, -12.0f});
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse Y"), -1.2f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST_F(ClassicAxes, WheelPedalsReadTheirTravel) {
    scripted.AddG920();
    const std::string wheel = std::string("<") + InputLayout::G920Name + ">";
    Frame();
    // At rest: accelerator -1, brake 1, clutch +1.
    scripted.Set(wheel + "/stick/y", -1.0f);
    scripted.Set(wheel + "/z", 1.0f);
    scripted.Set(wheel + "/rz", 1.0f);
    Frame();
    EXPECT_EQ(Input::GetAxis("TORVA_Throttle"), 0.0f);
    EXPECT_EQ(Input::GetAxis("TORVA_Brake"), 0.0f);
    EXPECT_EQ(Input::GetAxis("TORVA_Clutch"), 0.0f);
    // The accelerator runs from -1 up to 1, and the clutch from 1 down to -1. The brake reaches
    // its full -1 with z at 0, not at -1. Steering multiplies the wheel by five: 0.1 gives 0.5.
    scripted.Set(wheel + "/stick/y", 1.0f);
    scripted.Set(wheel + "/z", 0.0f);
    scripted.Set(wheel + "/rz", -1.0f);
    scripted.Set(wheel + "/stick/x", 0.1f);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("TORVA_Throttle"), 1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("TORVA_Brake"), -1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("TORVA_Clutch"), 1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("TORVA_Steering"), 0.5f);
}

TEST_F(ClassicAxes, KeyQueriesSeePressHoldAndRelease) {
    scripted.Press("<Keyboard>/leftShift");
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(Key::LeftShift));
    EXPECT_TRUE(Input::GetKey(Key::LeftShift));
    EXPECT_FALSE(Input::GetKeyDown(Key::RightShift));
    EXPECT_TRUE(Input::AnyKey());
    // With nothing new written, the key stays held but its down flag is gone: it lasts for the one
    // frame of the press.
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(Key::LeftShift));
    EXPECT_TRUE(Input::GetKey(Key::LeftShift));
    scripted.Release("<Keyboard>/leftShift");
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(Key::LeftShift));
    EXPECT_FALSE(Input::GetKey(Key::LeftShift));
    EXPECT_FALSE(Input::AnyKey());

    // The same three states through a named axis, read as a button and bound to the space key.
    scripted.Press("<Keyboard>/space");
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("TORVA_Handbrake"));
    EXPECT_TRUE(Input::GetButton("TORVA_Handbrake"));
    scripted.Release("<Keyboard>/space");
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("TORVA_Handbrake"));

    scripted.Press("<Mouse>/rightButton");
    Frame();
    // Button 1 is the right one and button 0 the left.
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(ClassicAxes, AnUnknownAxisReadsZeroAndIsReportedOnce) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
        EXPECT_FALSE(Input::GetButton("Horizontal"));
    }
    // Six queries through two different functions give a single error, so code that asks for a
    // missing axis in each frame does not flood the log.
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("\"Horizontal\""));
}

TEST_F(ClassicAxes, AccelerometerAndTouchesFromTheirDevices) {
    InputDevice* accel = scripted.AddAccelerometer();
    scripted.Set("<Accelerometer>/acceleration", Vector3{0.25f, -1.0f, 0.0f});
    Frame();
    EXPECT_EQ(Input::Acceleration().x, 0.0f) << "off until enabled";
    system.SetDeviceEnabled(accel, true);
    // Written again after enabling, as the reading taken while the sensor was off says nothing
    // about whether the first value was kept.
    scripted.Set("<Accelerometer>/acceleration", Vector3{0.25f, -1.0f, 0.0f});
    Frame();
    EXPECT_FLOAT_EQ(Input::Acceleration().x, 0.25f);

    scripted.AddTouchscreen();
    // Position, id and press are written before the same frame, so the touch begins with them in
    // place. It is then read as touch 0: the index counts the touches present and is not the
    // number in the control's path.
    scripted.Set("<Touchscreen>/touch1/position", Vector2{10.0f, 20.0f});
    scripted.Set("<Touchscreen>/touch1/touchId", 7.0f);
    scripted.Press("<Touchscreen>/touch1/press");
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{10.0f, 20.0f}));
    scripted.Set("<Touchscreen>/touch1/delta", Vector2{5.0f, 0.0f});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta drops back to zero by itself after a frame, which turns Moved into Stationary
    // without another write.
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    scripted.Release("<Touchscreen>/touch1/press");
    Frame();
    // A lifted finger is still listed for one frame, so that callers can see Ended, and is gone in
    // the next.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

class AxisDefinitions : public InputFixture {};

TEST_F(AxisDefinitions, BadPathsAndTypesGetOneLineEachAndTheRestLoads) {
    std::vector<InputAxisDefinition> defs(4);
    defs[0].name = "Good";
    defs[0].positiveButton = "<Keyboard>/w";
    defs[0].negativeButton = "<Keyboard>/ww"; // left out
    // High enough to reach the limit within a single frame, so the test can expect exactly 1 after
    // one Frame.
    defs[0].sensitivity = 1000;
    defs[1].name = "Odd";
    defs[1].type = "Telepathy";
    defs[2].name = "Stick";
    defs[2].type = "JoystickAxis";
    defs[2].axis = "<Gamepad>/leftStik/x";
    defs[3].name = "Shaped";
    defs[3].type = "JoystickAxis";
    defs[3].axis = "<Gamepad>/rightTrigger";
    defs[3].processors = "Scale(factor=2),Squash";
    // The definitions are set before a device is added, so a path is checked against the known
    // layouts and not against what is plugged in.
    system.axes().SetDefinitions(defs, "axes.json");
    EXPECT_EQ(Log::ErrorCount(), 4u);
    EXPECT_TRUE(Log::TailContains("<Keyboard>/ww"));
    EXPECT_TRUE(Log::TailContains("Telepathy"));
    EXPECT_TRUE(Log::TailContains("leftStik"));
    EXPECT_TRUE(Log::TailContains("Squash"));
    // The entry with the unknown type is dropped. The one with the bad axis path stays and reads
    // 0, and the last keeps its valid processor: 0.25 * 2 = 0.5.
    EXPECT_EQ(system.axes().axisCount(), 3u);
    scripted.AddKeyboard();
    scripted.AddGamepad();
    scripted.Press("<Keyboard>/w");
    scripted.Set("<Gamepad>/rightTrigger", 0.25f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Good"), 1.0f);
    EXPECT_EQ(Input::GetAxis("Stick"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Shaped"), 0.5f);
}

// A plain TEST without the fixture, so no system is current; the queries must then answer as if
// nothing were touched and not follow a null pointer.
TEST(InputWithoutSystem, QueriesReadRest) {
    EXPECT_EQ(InputSystem::Current(), nullptr);
    EXPECT_EQ(Input::GetAxis("TORVA_Throttle"), 0.0f);
    EXPECT_FALSE(Input::GetKey(Key::W));
    EXPECT_EQ(Input::TouchCount(), 0);
}

} // namespace
