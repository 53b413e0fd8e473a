// The action runtime fed by the scripted device: phases, values, composites,
// processors, interactions, initial state checks, masks and devices.
#include "InputTestUtil.h"

#include "support/AllocationCounter.h"

#include "platform/input/InputAction.h"
#include "platform/input/InputActionMap.h"
#include "platform/input/InputBindingComposite.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputNameAndParameters.h"
#include "platform/input/InputProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using namespace inputtest;

namespace {

// Drives the action runtime through scripted devices: a test writes control values, steps frames,
// and compares the callbacks gathered by a Recorder with a string such as "started performed".
// Take empties the recorder, so a comparison covers the calls made since the previous Take. Load
// turns two JSON lists into an enabled asset that the fixture keeps, and hands back one action
// from it. The tests of composites and processors use no device or frame: they parse one entry,
// create the object from it and evaluate it on a table of inputs.
class Actions : public InputFixture {
protected:
    // The assignment destroys the asset of an earlier Load, so a test that loads twice must be
    // finished with the old action pointer and its recorder by then.
    InputAction* Load(std::string_view actions, std::string_view bindings, const char* action = "A") {
        asset = InputActionAsset::FromJson(Definition(actions, bindings));
        // A fatal ASSERT cannot be used in a function that returns a value, so a definition with
        // load errors marks the test as failed and the test runs on.
        EXPECT_EQ(asset->loadErrorCount(), 0u);
        // Enabling comes before the caller can attach a Recorder. Calls made inside Enable would
        // go unrecorded, so the tests rely on the first report coming from the next frame.
        asset->Enable();
        return asset->FindAction(action);
    }
    std::unique_ptr<InputActionAsset> asset;
};

// With initialStateCheck a control already held when the action is enabled is reported on the next
// frame, without waiting for it to change.
constexpr const char* kValueAxis = R"js([{"name": "A", "type": "Value", "expectedControlType": "Axis", "initialStateCheck": true}])js";
constexpr const char* kButton = R"js([{"name": "A", "type": "Button", "expectedControlType": "Button"}])js";
constexpr const char* kPressButton =
    R"js([{"name": "A", "type": "Button", "expectedControlType": "Button", "interactions": "Press"}])js";

TEST_F(Actions, ValueStartsPerformsOnEveryChangeAndCancelsAtRest) {
    scripted.AddGamepad();
    InputAction* a = Load(kValueAxis, R"js([{"path": "<Gamepad>/rightTrigger", "action": "A"}])js");
    Recorder r(a);
    Frame();
    // The initial state check runs here too, but a trigger at 0 is not actuated, so it makes no
    // call and the action stays Waiting.
    EXPECT_EQ(r.Take(), "");
    EXPECT_EQ(a->phase(), InputActionPhase::Waiting);

    // Leaving rest gives both calls in one frame, since no interaction is there to hold back the
    // performed call.
    scripted.Set("<Gamepad>/rightTrigger", 0.3f);
    Frame();
    EXPECT_EQ(r.Take(), "started performed");
    EXPECT_FLOAT_EQ(a->ReadValue<float>(), 0.3f);
    Frame(); // unchanged: nothing
    EXPECT_EQ(r.Take(), "");
    scripted.Set("<Gamepad>/rightTrigger", 0.8f);
    Frame();
    EXPECT_EQ(r.Take(), "performed");
    EXPECT_FLOAT_EQ(r.lastValue.x, 0.8f);
    // Going back to 0 is reported as canceled and not as one more performed; a handler that reads
    // the value during that call already gets 0.
    scripted.Set("<Gamepad>/rightTrigger", 0.0f);
    Frame();
    EXPECT_EQ(r.Take(), "canceled");
    EXPECT_EQ(r.lastValue.x, 0.0f);
    EXPECT_EQ(a->ReadValue<float>(), 0.0f);
}

// A button action: performed on press, canceled on release.
TEST_F(Actions, ButtonPerformsOncePerPressAndCancelsOnRelease) {
    scripted.AddMouse();
    InputAction* a = Load(kButton, R"js([{"path": "<Mouse>/leftButton", "action": "A"}])js");
    Recorder r(a);
    // The second round shows that the release put the action back where a new press starts it
    // again.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        scripted.Press("<Mouse>/leftButton");
        Frame();
        EXPECT_EQ(r.Take(), "started performed");
        EXPECT_TRUE(a->WasPressedThisFrame());
        EXPECT_TRUE(a->WasPerformedThisFrame());
        // Three more frames with the button held: IsPressed describes the state and stays true,
        // while WasPerformedThisFrame describes the one frame of the press and has gone false.
        Frames(3);
        EXPECT_EQ(r.Take(), "");
        EXPECT_TRUE(a->IsPressed());
        EXPECT_FALSE(a->WasPerformedThisFrame());
        scripted.Release("<Mouse>/leftButton");
        Frame();
        EXPECT_EQ(r.Take(), "canceled");
        EXPECT_TRUE(a->WasReleasedThisFrame());
    }
}

// The Press interaction on an analogue control: started when it moves, performed
// once at the press point, started again when it falls below the release point,
// canceled at rest; the value reads throughout.
TEST_F(Actions, PressOnAnAnalogueControlTracksPressAndReleasePoints) {
    scripted.AddGamepad();
    InputAction* a = Load(R"js([{"name": "A", "type": "Value", "expectedControlType": "Axis", "interactions": "Press",
                              "initialStateCheck": true}])js",
                          R"js([{"path": "<Gamepad>/leftTrigger", "action": "A"}])js");
    Recorder r(a);
    struct Step {
        float value;
        const char* calls;
    };
    // The steps build on one another, so their order matters. At 0.9 the action has already
    // performed and stays silent. At 0.4 it is under the press point but not yet under the release
    // point, so nothing happens; 0.3 is under both and starts it again, which lets 0.7 perform a
    // second time.
    const Step steps[] = {{0.2f, "started"}, {0.6f, "performed"}, {0.9f, ""},      {0.4f, ""},
                          {0.3f, "started"}, {0.7f, "performed"}, {0.0f, "canceled"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        scripted.Set("<Gamepad>/leftTrigger", s.value);
        Frame();
        EXPECT_EQ(r.Take(), s.calls);
        // The value follows the trigger even in steps without a call, so 0.9 and 0.4 are read back
        // although no handler ran.
        EXPECT_FLOAT_EQ(a->ReadValue<float>(), s.value);
    }
}

TEST_F(Actions, PressBehavioursAndPressPoint) {
    struct Case {
        const char* interaction;
        const char* onPress;
        const char* onRelease;
    };
    // With no behavior given, the press performs and the release cancels. Behavior 1 only starts
    // on the press and performs on the release; behavior 2 performs on both. In the last two the
    // release ends in performed with no canceled after it, yet the phase still returns to Waiting.
    const Case cases[] = {
        {"Press", "started performed", "canceled"},
        {"Press(behavior=1)", "started", "performed"},
        {"Press(behavior=2)", "started performed", "performed"},
    };
    scripted.AddKeyboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interaction);
        // The interaction sits on the binding here, while the tests around it put it on the
        // action. The recorder of the previous round went out of scope before this Load replaces
        // the asset it was watching.
        InputAction* a = Load(R"js([{"name": "A", "type": "Button"}])js",
                              std::string(R"js([{"path": "<Keyboard>/q", "action": "A", "interactions": ")js") + c.interaction +
                                  "\"}]");
        Recorder r(a);
        scripted.Press("<Keyboard>/q");
        Frame();
        EXPECT_EQ(r.Take(), c.onPress);
        // The release also leaves the key up for the next case; a key still down when the new
        // asset is enabled would not count as a press.
        scripted.Release("<Keyboard>/q");
        Frame();
        EXPECT_EQ(r.Take(), c.onRelease);
        EXPECT_EQ(a->phase(), InputActionPhase::Waiting);
    }

    scripted.AddGamepad();
    // The parameter moves the press point up: 0.8 would perform with a plain Press, as 0.6 does in
    // the test above, but here it only starts the action and 0.95 performs it.
    InputAction* a = Load(R"js([{"name": "A", "type": "Button", "interactions": "Press(pressPoint=0.9)"}])js",
                          R"js([{"path": "<Gamepad>/rightTrigger", "action": "A"}])js");
    Recorder r(a);
    scripted.Set("<Gamepad>/rightTrigger", 0.8f);
    Frame();
    EXPECT_EQ(r.Take(), "started");
    scripted.Set("<Gamepad>/rightTrigger", 0.95f);
    Frame();
    EXPECT_EQ(r.Take(), "performed");
}

TEST_F(Actions, InitialStateCheckReportsAHeldControlAtOnceOtherwiseWaitsForAChange) {
    scripted.AddKeyboard();
    // The key has to be down in the device state before the asset exists, so it is pressed and a
    // frame is run first.
    scripted.Press("<Keyboard>/space");
    Frame();
    auto checked = InputActionAsset::FromJson(Definition(
        R"js([{"name": "Held", "type": "Value", "initialStateCheck": true}, {"name": "Press", "type": "Button"}])js",
        R"js([{"path": "<Keyboard>/space", "action": "Held"}, {"path": "<Keyboard>/space", "action": "Press"}])js"));
    checked->Enable();
    // The recorders are attached after Enable and still see the held key reported, because the
    // check is made during the next update and not inside Enable.
    Recorder held(checked->FindAction("Held"));
    Recorder press(checked->FindAction("Press"));
    Frame();
    EXPECT_EQ(held.Take(), "started performed");
    EXPECT_EQ(press.Take(), "") << "a key held before the action was enabled is not a press";
    Frames(2);
    EXPECT_EQ(press.Take(), "");
    // Letting go of the key cancels nothing, as the button action had not started. After this
    // release the next press is a real change and counts.
    scripted.Release("<Keyboard>/space");
    Frame();
    EXPECT_EQ(press.Take(), "");
    scripted.Press("<Keyboard>/space");
    Frame();
    EXPECT_EQ(press.Take(), "started performed");
}

TEST_F(Actions, DisablingCancelsAnActionInProgressAndItReadsZero) {
    scripted.AddKeyboard();
    InputAction* a = Load(kValueAxis, R"js([{"path": "<Keyboard>/w", "action": "A"}])js");
    Recorder r(a);
    scripted.Press("<Keyboard>/w");
    Frame();
    // The result is dropped on purpose: this empties the recorder, so the next Take shows what
    // Disable alone caused.
    r.Take();
    a->actionMap()->Disable();
    // No frame has run since Disable, so the canceled call is made inside Disable itself. Code
    // that disables a map must expect its handlers to run before the call returns.
    EXPECT_EQ(r.Take(), "canceled");
    EXPECT_FALSE(a->enabled());
    EXPECT_EQ(a->phase(), InputActionPhase::Disabled);
    // The key is still down during this frame, which shows that a disabled action ignores its
    // control and reads 0.
    Frame();
    EXPECT_EQ(a->ReadValue<float>(), 0.0f);
    EXPECT_EQ(r.Take(), "");
    asset->Enable(); // still held: the initial state check reports it again
    Frame();
    EXPECT_EQ(r.Take(), "started performed");
}

TEST_F(Actions, AHandlerMayDisableTheMapWhileItIsBeingUpdated) {
    scripted.AddKeyboard();
    asset = InputActionAsset::FromJson(Definition(R"js([{"name": "A", "type": "Button"}, {"name": "B", "type": "Button"}])js",
                                                  R"js([{"path": "<Keyboard>/a", "action": "A"},
                                                      {"path": "<Keyboard>/b", "action": "B"}])js"));
    asset->Enable();
    InputAction* a = asset->FindAction("A");
    InputAction* b = asset->FindAction("B");
    Recorder rb(b);
    // Disabling from inside a callback changes the asset while its actions are being walked. A is
    // listed before B, so its handler runs first, and B must then be skipped although its key went
    // down in the same frame.
    a->started.Subscribe([&](const InputActionCallbackContext&) { asset->Disable(); });
    scripted.Press("<Keyboard>/a");
    scripted.Press("<Keyboard>/b");
    Frame();
    EXPECT_FALSE(a->enabled());
    EXPECT_EQ(rb.Take(), "") << "B was disabled before its turn";
}

TEST_F(Actions, TheStrongestBindingDrivesTheAction) {
    scripted.AddKeyboard();
    scripted.AddGamepad();
    // The key gives 1 and is halved to 0.5 by its own processor before the bindings are compared.
    // That is why 0.5 beats 0.3 at first, and why the trigger at 0.9 wins later, although the raw
    // key value of 1 is larger.
    InputAction* a = Load(kValueAxis, R"js([{"path": "<Keyboard>/w", "action": "A", "processors": "Scale(factor=0.5)"},
                                          {"path": "<Gamepad>/rightTrigger", "action": "A"}])js");
    scripted.Press("<Keyboard>/w");
    scripted.Set("<Gamepad>/rightTrigger", 0.3f);
    Frame();
    EXPECT_FLOAT_EQ(a->ReadValue<float>(), 0.5f);
    EXPECT_EQ(a->activeControl().Path(), "<Keyboard>/w");
    scripted.Set("<Gamepad>/rightTrigger", 0.9f);
    Frame();
    EXPECT_FLOAT_EQ(a->ReadValue<float>(), 0.9f);
    EXPECT_EQ(a->activeControl().Path(), "<Gamepad>/rightTrigger");
}

TEST_F(Actions, AbsentDevicesNeverActuateAndNewOnesJoinAtOnce) {
    InputAction* a = Load(kValueAxis, R"js([{"path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/stick/x",
                                           "action": "A"}])js");
    Recorder r(a);
    Frames(2);
    EXPECT_EQ(r.Take(), "");
    // The binding is kept even though no device matches it; it resolves to no controls, which is
    // not a load error.
    EXPECT_EQ(asset->actionMaps()[0]->ResolvedControlCount(0), 0);

    scripted.AddJoystick(); // a plain joystick is not the wheel
    scripted.Set("<Joystick>/stick/x", 0.5f);
    Frame();
    EXPECT_EQ(r.Take(), "");

    // The asset was loaded and enabled before this device appeared, and nothing reloads it: the
    // binding picks up the new control by the next frame.
    InputDevice* wheel = scripted.AddG920();
    scripted.Set(std::string("<") + InputLayout::G920Name + ">/stick/x", -0.25f);
    Frame();
    EXPECT_EQ(r.Take(), "started performed");
    EXPECT_FLOAT_EQ(a->ReadValue<float>(), -0.25f);

    // Losing the device counts as going back to rest: the action is canceled, reads 0 and has no
    // active control left to report.
    scripted.RemoveDevice(wheel); // unplugged mid-turn
    Frame();
    EXPECT_EQ(r.Take(), "canceled");
    EXPECT_EQ(a->ReadValue<float>(), 0.0f);
    EXPECT_FALSE(a->activeControl());
}

// The sensor starts out disabled, and what is written to it in that state does not reach the
// action, even though the binding and the action are enabled.
TEST_F(Actions, DisabledSensorsReadZero) {
    InputDevice* accel = scripted.AddAccelerometer();
    InputAction* a = Load(R"js([{"name": "A", "type": "Value", "expectedControlType": "Vector3"}])js",
                          R"js([{"path": "<Accelerometer>/acceleration", "action": "A"}])js");
    EXPECT_FALSE(accel->enabled());
    scripted.Set("<Accelerometer>/acceleration", Vector3{0.2f, -0.9f, 0.1f});
    Frame();
    EXPECT_EQ(a->ReadValue<Vector3>().x, 0.0f);
    system.SetDeviceEnabled(accel, true);
    // The same sample is written again after enabling, so the test does not depend on what became
    // of the first write.
    scripted.Set("<Accelerometer>/acceleration", Vector3{0.2f, -0.9f, 0.1f});
    Frame();
    EXPECT_FLOAT_EQ(a->ReadValue<Vector3>().y, -0.9f);
}

class MaskedActions : public Actions {
protected:
    // The composite and its parts are separate entries in the binding list: the composite is 0,
    // its parts are 1 and 2, and the stick is 3. The groups are set on the parts and not on the
    // composite.
    void SetUp() override {
        scripted.AddKeyboard();
        scripted.AddGamepad();
        a = Load(kValueAxis, R"js([
            {"name": "keys", "path": "1DAxis", "isComposite": true, "action": "A"},
            {"name": "negative", "path": "<Keyboard>/a", "groups": "Keyboard Mouse", "isPartOfComposite": true, "action": "A"},
            {"name": "positive", "path": "<Keyboard>/d", "groups": "Keyboard Mouse", "isPartOfComposite": true, "action": "A"},
            {"path": "<Gamepad>/leftStick/x", "groups": "Gamepad", "action": "A"}])js");
    }
    // Applies one value, reads the action, then puts the control back to 0 and runs a frame.
    // Without the reset the earlier control would still compete: a key left at 1 would outweigh a
    // stick at -0.5, and the next reading would be wrong.
    float With(const char* path, float value) {
        scripted.Set(path, value);
        Frame();
        const float v = a->ReadValue<float>();
        scripted.Set(path, 0.0f);
        Frame();
        return v;
    }
    InputAction* a = nullptr;
};

TEST_F(MaskedActions, ABindingMaskLimitsActionsToOneScheme) {
    EXPECT_EQ(With("<Keyboard>/d", 1.0f), 1.0f);
    EXPECT_EQ(With("<Gamepad>/leftStick/x", -0.5f), -0.5f);

    // The mask works on the enabled asset straight away. The keyboard parts are not in this group,
    // so the composite has nothing to feed it and the key reads 0.
    asset->SetBindingMask(InputBinding::MaskByGroup("Gamepad"));
    EXPECT_EQ(With("<Keyboard>/d", 1.0f), 0.0f);
    EXPECT_EQ(With("<Gamepad>/leftStick/x", -0.5f), -0.5f);

    // The composite carries no group of its own and still works under this mask, since its parts
    // match it.
    asset->SetBindingMask(InputBinding::MaskByGroup("Keyboard Mouse"));
    EXPECT_EQ(With("<Keyboard>/a", 1.0f), -1.0f);
    EXPECT_EQ(With("<Gamepad>/leftStick/x", -0.5f), 0.0f);

    // A semicolon separates alternatives: a binding in either group passes.
    asset->SetBindingMask(InputBinding::MaskByGroup("Keyboard Mouse;Gamepad"));
    EXPECT_EQ(With("<Keyboard>/a", 1.0f), -1.0f);
    EXPECT_EQ(With("<Gamepad>/leftStick/x", -0.5f), -0.5f);

    // The asset's mask is lifted first, so the result below is due to the map's own mask alone.
    asset->SetBindingMask(std::nullopt);
    asset->actionMaps()[0]->SetBindingMask(InputBinding::MaskByGroup("Gamepad"));
    EXPECT_EQ(With("<Keyboard>/d", 1.0f), 0.0f);
}

TEST_F(MaskedActions, ADeviceListLimitsActionsToThoseDevices) {
    const int pad = system.FindDevice("Gamepad")->id();
    // Devices are chosen by id, and a binding to a device outside the list reads as at rest.
    // Passing nullopt, as below, lifts the limit.
    asset->SetDevices(std::vector<int>{pad});
    EXPECT_EQ(With("<Keyboard>/d", 1.0f), 0.0f);
    EXPECT_EQ(With("<Gamepad>/leftStick/x", 0.5f), 0.5f);
    asset->SetDevices(std::nullopt);
    EXPECT_EQ(With("<Keyboard>/d", 1.0f), 1.0f);
}

TEST_F(MaskedActions, FindBindingMatchesTheMask) {
    InputAction* found = nullptr;
    // The index counts the composite and its parts as entries of their own, so the stick, fourth
    // in the list, is at 3.
    EXPECT_EQ(asset->FindBinding(InputBinding::MaskByGroup("Gamepad"), found), 3);
    EXPECT_EQ(found, a);
    InputBinding byPath;
    // The path differs from the loaded "<Keyboard>/d" in letter case and still matches entry 2, so
    // the comparison ignores case.
    byPath.path = "<keyboard>/D";
    EXPECT_EQ(asset->FindBinding(byPath, found), 2);
    // A failed search gives -1 and also clears the output pointer, which still held the action
    // from the calls before.
    EXPECT_EQ(asset->FindBinding(InputBinding::MaskByGroup("G920"), found), -1);
    EXPECT_EQ(found, nullptr);
}

// 1DAxis: parts, range, which side wins, and a one-sided pedal on an analogue control.
TEST(InputCompositeTest, OneDimensionalAxis) {
    struct Case {
        const char* path;
        float negative, positive;
        // Tells Evaluate whether a negative part exists, which a value of 0 cannot show. With both
        // sides bound, rest is the middle of the range: for 0..1, negative 0.5 gives 0.5 - 0.5 *
        // 0.5 = 0.25. With the positive side alone, 0.5 in 0..1 gives 0.5, and in 2..4 it gives 2
        // + 0.5 * 2 = 3.
        bool negativeBound;
        float expected;
    };
    // With both sides fully held the default is a tie that returns to the middle, while
    // whichSideWins=1 gives the positive end and 2 the negative end.
    const Case cases[] = {
        {"1DAxis", 1, 0, true, -1.0f},
        {"1DAxis", 0, 1, true, 1.0f},
        {"1DAxis", 1, 1, true, 0.0f},
        {"1DAxis", 0.5f, 0, true, -0.5f},
        {"1DAxis(whichSideWins=1)", 1, 1, true, 1.0f},
        {"1DAxis(whichSideWins=2)", 1, 1, true, -1.0f},
        {"1DAxis(minValue=0)", 1, 0, true, 0.0f},    // a centred 0..1 axis: the wheel's -1..1 pedal
        {"1DAxis(minValue=0)", 0.5f, 0, true, 0.25f},
        {"1DAxis(minValue=0)", 0, 0.5f, true, 0.75f},
        {"1DAxis(minValue=0)", 0, 0.5f, false, 0.5f}, // one-sided: follows the trigger
        {"1DAxis(minValue=0)", 0, 1, false, 1.0f},
        {"1DAxis", 0, 0.5f, false, 0.5f},
        {"1DAxis(minValue=2,maxValue=4)", 0, 0.5f, false, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.negative) + " " + std::to_string(c.positive));
        InputNameAndParameters entry;
        InputBindingComposite composite;
        std::string error;
        ASSERT_TRUE(InputNameAndParameters::Parse(c.path, entry, error));
        ASSERT_TRUE(InputBindingComposite::Create(entry, composite, error)) << error;
        // The order is fixed: negative then positive for an axis, and up, down, left, right for a
        // vector. An axis leaves the last two slots at 0.
        const float parts[4] = {c.negative, c.positive, 0, 0};
        EXPECT_FLOAT_EQ(composite.Evaluate(parts, 0.5f, c.negativeBound).x, c.expected);
    }
}

TEST(InputCompositeTest, TwoDimensionalVectorModes) {
    struct Case {
        const char* path;
        float up, down, left, right;
        float x, y;
    };
    // Up and right together make (1, 1), whose length is the square root of 2. Dividing by it
    // gives about 0.7071 on both axes, so a diagonal is no longer than a straight direction.
    const float h = 1.0f / std::sqrt(2.0f);
    // The digital modes turn a part into held or not held at the press point of 0.5 passed below,
    // so up at 0.3 counts as nothing. Mode 2 keeps the amounts: x is right minus left, 0 - 0.6,
    // and y is up minus down, 0.3 - 0.
    const Case cases[] = {
        {"2DVector", 1, 0, 0, 1, h, h},          // digital, normalised
        {"2DVector(mode=1)", 1, 0, 0, 1, 1, 1},  // digital
        {"2DVector(mode=2)", 0.3f, 0, 0.6f, 0, -0.6f, 0.3f}, // analogue
        {"2DVector", 0.3f, 0, 0, 0, 0, 0},       // below the press point is not held
        {"2DVector(normalize=false)", 1, 0, 1, 0, -1, 1},
        {"Dpad", 0, 1, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        InputNameAndParameters entry;
        InputBindingComposite composite;
        std::string error;
        ASSERT_TRUE(InputNameAndParameters::Parse(c.path, entry, error));
        ASSERT_TRUE(InputBindingComposite::Create(entry, composite, error)) << error;
        const float parts[4] = {c.up, c.down, c.left, c.right};
        const Vector3 v = composite.Evaluate(parts, 0.5f);
        EXPECT_NEAR(v.x, c.x, 1e-6f);
        EXPECT_NEAR(v.y, c.y, 1e-6f);
    }
}

// At rest a composite does not actuate its action, whatever its midpoint is.
TEST_F(Actions, CompositesAtRestLeaveTheActionWaiting) {
    scripted.AddJoystick();
    InputAction* a = Load(kValueAxis, R"js([
        {"name": "pedal", "path": "1DAxis(minValue=0)", "isComposite": true, "action": "A"},
        {"name": "negative", "path": "<Joystick>/stick/down", "isPartOfComposite": true, "action": "A"},
        {"name": "positive", "path": "<Joystick>/stick/up", "isPartOfComposite": true, "action": "A"}])js");
    Recorder r(a);
    Frames(2);
    // The pedal's middle is 0.5, but with both parts at 0 it is not actuated, so no call is made.
    // Judging by the value instead would start the action with nobody touching the stick.
    EXPECT_EQ(r.Take(), "");
    EXPECT_EQ(a->phase(), InputActionPhase::Waiting);
    // The down and up halves of the stick feed the two parts, so the axis follows (y + 1) / 2: y =
    // -0.5 puts 0.5 on the negative part, giving 0.25.
    const float ys[] = {-1.0f, -0.5f, 0.5f, 1.0f};
    const float expected[] = {0.0f, 0.25f, 0.75f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        scripted.Set("<Joystick>/stick/y", ys[i]);
        Frame();
        EXPECT_FLOAT_EQ(a->ReadValue<float>(), expected[i]) << ys[i];
    }
}

TEST(InputProcessorTest, EachProcessorMapsItsInput) {
    struct Case {
        const char* entry;
        Vector3 in;
        Vector3 out;
    };
    // Normalize with min=1 and max=-1 runs backwards: (0 - 1) / (-1 - 1) = 0.5. The dead zones
    // without parameters act between 0.125 and 0.925 and keep the sign: (0.525 - 0.125) / 0.8 =
    // 0.5, and 0.95 is past the upper bound and gives 1. The stick version rescales the length and
    // keeps the direction: length 0.5 becomes 0.375 / 0.8 = 0.46875, so x is 0.3 / 0.5 * 0.46875 =
    // 0.28125.
    const Case cases[] = {
        {"Scale(factor=5)", {0.1f, 0, 0}, {0.5f, 0, 0}},
        {"Scale", {0.3f, 0, 0}, {0.3f, 0, 0}},
        {"ScaleVector2(x=0.25,y=0.25)", {4, -8, 0}, {1, -2, 0}},
        {"ScaleVector3(x=2,y=3,z=4)", {1, 1, 1}, {2, 3, 4}},
        {"Invert", {0.4f, 0, 0}, {-0.4f, 0, 0}},
        {"InvertVector2", {0.12f, -0.24f, 0}, {-0.12f, 0.24f, 0}},
        {"InvertVector2(invertX=false)", {1, 1, 0}, {1, -1, 0}},
        {"InvertVector3(invertY=false)", {1, 1, 1}, {-1, 1, -1}},
        {"Clamp(min=-0.5,max=0.5)", {0.9f, 0, 0}, {0.5f, 0, 0}},
        {"Normalize(min=1,max=-1,zero=1)", {1, 0, 0}, {0, 0, 0}},
        {"Normalize(min=1,max=-1,zero=1)", {-1, 0, 0}, {1, 0, 0}},
        {"Normalize(min=1,max=-1,zero=1)", {0, 0, 0}, {0.5f, 0, 0}},
        {"Normalize(min=-1,max=1,zero=0)", {0.5f, 0, 0}, {0.5f, 0, 0}},
        {"Normalize(min=0,max=0)", {0.5f, 0, 0}, {0, 0, 0}}, // an empty range cannot divide
        {"NormalizeVector2", {3, 4, 0}, {0.6f, 0.8f, 0}},
        {"NormalizeVector2", {0, 0, 0}, {0, 0, 0}},
        {"AxisDeadzone", {0.1f, 0, 0}, {0, 0, 0}},
        {"AxisDeadzone", {-0.525f, 0, 0}, {-0.5f, 0, 0}},
        {"AxisDeadzone", {0.95f, 0, 0}, {1, 0, 0}},
        {"AxisDeadzone(min=0.2,max=0.8)", {0.5f, 0, 0}, {0.5f, 0, 0}},
        {"StickDeadzone", {0.1f, 0.0f, 0}, {0, 0, 0}},
        {"StickDeadzone", {0.0f, -0.525f, 0}, {0, -0.5f, 0}},
        {"StickDeadzone", {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}},
        {"StickDeadzone", {0.3f, 0.4f, 0}, {0.28125f, 0.375f, 0}}, // length 0.5 -> 0.46875
    };
    InputSettings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        InputNameAndParameters entry;
        InputProcessor p;
        std::string error;
        ASSERT_TRUE(InputNameAndParameters::Parse(c.entry, entry, error)) << error;
        ASSERT_TRUE(InputProcessor::Create(entry, p, error)) << error;
        // Apply works in place, so it is given a copy of the table's input.
        Vector3 v = c.in;
        p.Apply(v, settings);
        EXPECT_NEAR(v.x, c.out.x, 1e-5f);
        EXPECT_NEAR(v.y, c.out.y, 1e-5f);
        EXPECT_NEAR(v.z, c.out.z, 1e-5f);
    }
}

// Processors on a binding shape its value before the strongest is picked; the
// action's own run on the result.
TEST_F(Actions, BindingPartAndActionProcessorsApplyInOrder) {
    scripted.AddGamepad();
    InputAction* a = Load(R"js([{"name": "A", "type": "Value", "expectedControlType": "Axis",
                              "processors": "Scale(factor=10)", "initialStateCheck": true}])js",
                          R"js([
        {"name": "c", "path": "1DAxis", "isComposite": true, "action": "A", "processors": "Invert"},
        {"name": "positive", "path": "<Gamepad>/rightTrigger", "processors": "Scale(factor=0.5)", "isPartOfComposite": true,
         "action": "A"}])js");
    scripted.Set("<Gamepad>/rightTrigger", 0.4f);
    Frame();
    // part: 0.4 * 0.5 = 0.2; one-sided axis: 0.2; composite Invert: -0.2; action Scale: -2.
    EXPECT_FLOAT_EQ(a->ReadValue<float>(), -2.0f);
    // The magnitude is that of the chosen binding before the action's own Scale, without its sign:
    // 0.2 and not 2. The bindings are compared by it.
    EXPECT_FLOAT_EQ(a->magnitude(), 0.2f);
}

TEST_F(Actions, StickDeadzoneKeepsARestingStickAtRest) {
    scripted.AddGamepad();
    InputAction* a = Load(R"js([{"name": "A", "type": "Value", "expectedControlType": "Vector2"}])js",
                          R"js([{"path": "<Gamepad>/rightStick", "action": "A", "processors": "StickDeadzone"}])js");
    Recorder r(a);
    // The length is about 0.094, inside the 0.125 dead zone, so the binding gives zero and the
    // action does not start.
    scripted.Set("<Gamepad>/rightStick", Vector2{0.05f, -0.08f}); // drift
    Frame();
    EXPECT_EQ(r.Take(), "");
    scripted.Set("<Gamepad>/rightStick", Vector2{0.0f, 1.0f});
    Frame();
    EXPECT_EQ(r.Take(), "started performed");
    EXPECT_EQ(a->ReadValue<Vector2>(), (Vector2{0.0f, 1.0f}));
}

// This type has no started or canceled calls: a change is reported as performed, and that includes
// the change back to zero in the frame after the mouse moved.
TEST_F(Actions, PassThroughPerformsOnEveryChange) {
    scripted.AddMouse();
    InputAction* a = Load(R"js([{"name": "A", "type": "PassThrough", "expectedControlType": "Vector2"}])js",
                          R"js([{"path": "<Mouse>/delta", "action": "A"}])js");
    Recorder r(a);
    Frame();
    EXPECT_EQ(r.Take(), "") << "nothing moved since it was enabled";
    scripted.Set("<Mouse>/delta", Vector2{1.0f, 2.0f});
    Frame();
    EXPECT_EQ(r.Take(), "performed");
    Frame(); // the delta falls back to zero
    EXPECT_EQ(r.Take(), "performed");
    Frame();
    EXPECT_EQ(r.Take(), "");
}

TEST_F(Actions, SteadyFramesAllocateNothing) {
    scripted.AddKeyboard();
    scripted.AddMouse();
    scripted.AddGamepad();
    InputAction* a = Load(R"js([{"name": "A", "type": "Value", "expectedControlType": "Axis", "initialStateCheck": true},
                              {"name": "B", "type": "Button", "interactions": "Press"},
                              {"name": "C", "type": "Value", "expectedControlType": "Vector2"}])js",
                          R"js([
        {"name": "c", "path": "1DAxis", "isComposite": true, "action": "A"},
        {"name": "negative", "path": "<Keyboard>/a", "isPartOfComposite": true, "action": "A"},
        {"name": "positive", "path": "<Keyboard>/d", "isPartOfComposite": true, "action": "A"},
        {"path": "<Gamepad>/leftStick/x", "action": "A", "processors": "AxisDeadzone"},
        {"path": "<Keyboard>/space", "action": "B"},
        {"path": "<Mouse>/delta", "action": "C", "processors": "ScaleVector2(x=0.25,y=0.25)"}])js");
    InputAction* b = asset->FindAction("B");
    int performed = 0;
    // Subscribed before the counting starts, and the handler just increments an integer, so the
    // test's own code adds no allocations to the measured loop.
    b->performed.Subscribe([&](const InputActionCallbackContext&) { ++performed; });
    InputDevice* keyboard = system.FindDevice("Keyboard");
    InputDevice* mouse = system.FindDevice("Mouse");
    // The controls are looked up once, ahead of the loop. Inside it they are written by index,
    // which avoids building path strings as the scripted helpers would need.
    const int d = keyboard->FindControl("d"), space = keyboard->FindControl("space"), delta = mouse->FindControl("delta");
    // A few frames are run first, so that one-time setup on the first updates falls outside the
    // counted part.
    Frames(3);
    testsupport::AllocationScope scope;
    // The inputs keep changing so that the actions do real work: d flips after five frames, the
    // space key after three, and the mouse moves in each one. An idle loop would prove little.
    for (int i = 0; i < 60; ++i) {
        keyboard->Write(d, (i / 5) % 2 ? 1.0f : 0.0f);
        keyboard->Write(space, (i / 3) % 2 ? 1.0f : 0.0f);
        mouse->Write(delta, Vector2{static_cast<float>(i), 1.0f});
        system.Update();
    }
    EXPECT_EQ(scope.Allocations(), 0u);
    // Guards against a loop that allocates nothing because nothing happened. The space key goes
    // down 10 times in the 60 frames, well above the limit of 5.
    EXPECT_GT(performed, 5);
    (void)a;
}

} // namespace
