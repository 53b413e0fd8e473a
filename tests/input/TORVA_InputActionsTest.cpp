// The vehicle's action maps read through the real runtime, fed by the
// scripted keyboard, mouse, gamepad, G920 wheel and Oculus Touch controllers.
#include "InputTestUtil.h"

#include "vehicle/input/TORVA_InputActions.h"

#include "platform/input/InputAction.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputActionMap.h"
#include "platform/input/InputDevice.h"
#include "platform/input/Input.h"
#include "platform/input/InputLayout.h"

#include "support/AllocationCounter.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace engine;
using namespace inputtest;

namespace {

// Path prefix for the wheel's controls, built from the layout's own name constant so the paths
// here follow it. The `<Joystick>` rows in the table reach the same wheel through a broader layout
// name.
const std::string W = std::string("<") + InputLayout::G920Name + ">";

// Fixture that plugs in all the scripted devices, puts the wheel at rest, runs a frame and then
// creates and enables the actions. A test changes controls through `scripted`, calls Frame() so
// the runtime takes the change in, and then reads the actions. No binding mask is set at the
// start, so bindings of all four schemes compete until a test sets one.
class VehicleActions : public InputFixture {
protected:
    VehicleActions() {
        scripted.AddKeyboard();
        scripted.AddMouse();
        scripted.AddGamepad();
        scripted.AddG920();
        scripted.AddOculusTouch("LeftHand");
        scripted.AddOculusTouch("RightHand");
        // The wheel has to be at rest before the actions are enabled. Its pedals don't rest at 0:
        // an accelerator axis left at 0 would read (0 + 1) / 2 = 0.5, half throttle, and the tests
        // would start with an action already in progress.
        WheelAtRest();
        Frame();
        actions = std::make_unique<TORVA_InputActions>();
        actions->Enable();
        // A second frame after enabling, so that tests begin with the actions already settled on
        // the rest pose.
        Frame();
    }
    // Accelerator released at -1, brake at 1, clutch at +1.
    void WheelAtRest() {
        scripted.Set(W + "/stick/y", -1.0f);
        scripted.Set(W + "/z", 1.0f);
        scripted.Set(W + "/rz", 1.0f);
        scripted.Set(W + "/stick/x", 0.0f);
    }
    // Looks the action up by name and dereferences the result unchecked, so the name has to exist
    // in the definition.
    float Read(const char* action) { return actions->FindAction(action)->ReadValue<float>(); }
    // Writes a value to a control by path, as a 2-D value when the control is one.
    void Write(const std::string& path, Vector2 value) {
        InputControlPath parsed;
        std::string error;
        // A fatal assertion leaves just this helper, not the test that called it; the caller
        // carries on with the control unchanged and the failure recorded.
        ASSERT_TRUE(InputControlPath::Parse(path, parsed, error)) << error;
        for (InputDevice* d : scripted.devices()) {
            const int c = d->FindControl(parsed.control);
            // Both conditions are needed: the path may name a layout that several devices match,
            // such as the two touch controllers, and a matching device may lack the control. A
            // negative index means it has none.
            if (!parsed.MatchesDevice(*d) || c < 0) continue;
            // The table keeps all its values as Vector2, so for a button or axis the x part alone
            // is written.
            if (d->ControlType(c) == InputControlType::Vector2) scripted.Set(path, value);
            else scripted.Set(path, value.x);
            return;
        }
        FAIL() << "no device has " << path;
    }
    Vector2 Read2(const char* action) { return actions->FindAction(action)->ReadValue<Vector2>(); }

    std::unique_ptr<TORVA_InputActions> actions;
};

// One line of the table: set `path` to `value` under `scheme`, and `action` should read
// `expected`. Scalar actions are also compared as Vector2, with their value in x and 0 in y.
struct Row {
    const char* action; // "Map/Action"
    const char* scheme;
    std::string path;   // the binding's control
    Vector2 value;      // what the control is set to (x for buttons and axes)
    Vector2 expected;   // what the action reads
    // Needed where the rest pose can't be written through the bound control itself. The throttle
    // is bound to `stick/up` and `stick/down`, halves of one axis, while its released position is
    // -1 on `stick/y`.
    std::string restPath = {}; // where the rest pose is written back (default: path)
    // Raw control value at rest, not the action's value. It is 1 for the wheel's brake and clutch
    // and -1 for its accelerator, and the action reads 0 in all three cases.
    float rest = 0.0f;
};

// Builds the whole table: analog and composite bindings are written out by hand, plain presses are
// listed compactly and expanded at the end. Paths must be spelled exactly as in the definition,
// because the coverage test compares them as strings.
std::vector<Row> Rows() {
    const char* KM = "Keyboard Mouse";
    const char* GP = "Gamepad";
    const char* WH = "G920";
    const char* OQ = "Oculus Quest";
    const std::string R = "<OculusTouchController>{RightHand}";
    const std::string L = "<OculusTouchController>{LeftHand}";
    // Expected values show the processing on each binding. Wheel throttle is (y + 1) / 2, so
    // `stick/down` at 0.5 gives y = -0.5 and reads 0.25. Wheel brake is 1 - z, so 0.25 reads 0.75.
    // Clutch is (1 - rz) / 2, so 0 reads 0.5. Wheel steering is scaled by five: 0.1 reads 0.5.
    // Mouse orbit is a quarter of the movement. The right stick at 0.5 reads (0.5 - 0.125) /
    // (0.925 - 0.125) = 0.46875.
    std::vector<Row> rows = {
        {"Vehicle/Throttle", KM, "<Keyboard>/upArrow", {1, 0}, {1, 0}},
        {"Vehicle/Throttle", KM, "<Keyboard>/w", {1, 0}, {1, 0}},
        {"Vehicle/Throttle", GP, "<Gamepad>/rightTrigger", {0.5f, 0}, {0.5f, 0}},
        {"Vehicle/Throttle", GP, "<Gamepad>/rightTrigger", {1, 0}, {1, 0}},
        {"Vehicle/Throttle", WH, "<Joystick>/stick/up", {0.5f, 0}, {0.75f, 0}, W + "/stick/y", -1},
        {"Vehicle/Throttle", WH, "<Joystick>/stick/down", {0.5f, 0}, {0.25f, 0}, W + "/stick/y", -1},
        {"Vehicle/Throttle", OQ, R + "/trigger", {0.7f, 0}, {0.7f, 0}},
        {"Vehicle/Brake", KM, "<Keyboard>/s", {1, 0}, {1, 0}},
        {"Vehicle/Brake", KM, "<Keyboard>/downArrow", {1, 0}, {1, 0}},
        {"Vehicle/Brake", GP, "<Gamepad>/leftTrigger", {0.4f, 0}, {0.4f, 0}},
        {"Vehicle/Brake", WH, W + "/z", {0.5f, 0}, {0.5f, 0}, {}, 1},
        {"Vehicle/Brake", WH, W + "/z", {0.25f, 0}, {0.75f, 0}, {}, 1},
        {"Vehicle/Brake", OQ, L + "/trigger", {0.3f, 0}, {0.3f, 0}},
        {"Vehicle/Steering", KM, "<Keyboard>/a", {1, 0}, {-1, 0}},
        {"Vehicle/Steering", KM, "<Keyboard>/d", {1, 0}, {1, 0}},
        {"Vehicle/Steering", KM, "<Keyboard>/leftArrow", {1, 0}, {-1, 0}},
        {"Vehicle/Steering", KM, "<Keyboard>/rightArrow", {1, 0}, {1, 0}},
        {"Vehicle/Steering", GP, "<Gamepad>/leftStick/left", {0.5f, 0}, {-0.5f, 0}},
        {"Vehicle/Steering", GP, "<Gamepad>/leftStick/right", {1, 0}, {1, 0}},
        {"Vehicle/Steering", WH, W + "/stick/x", {0.1f, 0}, {0.5f, 0}},
        {"Vehicle/Steering", WH, W + "/stick/x", {-0.2f, 0}, {-1, 0}},
        {"Vehicle/Steering", OQ, L + "/thumbstick/x", {-0.6f, 0}, {-0.6f, 0}},
        {"Vehicle/Handbrake", KM, "<Keyboard>/space", {1, 0}, {1, 0}},
        {"Vehicle/Handbrake", GP, "<Gamepad>/buttonSouth", {1, 0}, {1, 0}},
        {"Vehicle/Handbrake", WH, W + "/button2", {1, 0}, {1, 0}},
        {"Vehicle/Handbrake", OQ, R + "/primaryButton", {1, 0}, {1, 0}},
        {"Vehicle/NOS", KM, "<Keyboard>/f", {1, 0}, {1, 0}},
        {"Vehicle/NOS", GP, "<Gamepad>/buttonEast", {1, 0}, {1, 0}},
        {"Vehicle/NOS", WH, W + "/trigger", {1, 0}, {1, 0}},
        {"Vehicle/NOS", OQ, R + "/secondaryButton", {1, 0}, {1, 0}},
        {"Vehicle/Clutch", WH, W + "/rz", {-1, 0}, {1, 0}, {}, 1},
        {"Vehicle/Clutch", WH, W + "/rz", {0, 0}, {0.5f, 0}, {}, 1},
        {"Camera/Orbit", KM, "<Mouse>/delta", {4, -8}, {1, -2}},
        {"Camera/Orbit", GP, "<Gamepad>/rightStick/right", {1, 0}, {1, 0}},
        {"Camera/Orbit", GP, "<Gamepad>/rightStick/left", {1, 0}, {-1, 0}},
        {"Camera/Orbit", GP, "<Gamepad>/rightStick/up", {0.5f, 0}, {0, 0.46875f}}, // radial dead zone 0.125..0.925
        {"Camera/Orbit", GP, "<Gamepad>/rightStick/down", {0.1f, 0}, {0, 0}},      // inside the dead zone
        {"Camera/Orbit", OQ, R + "/thumbstick", {0.3f, 0.4f}, {0.3f, 0.4f}},
        {"Camera/Zoom", KM, "<Mouse>/scroll", {0, 120}, {0, -0.12f}},
        {"Camera/Zoom", KM, "<Mouse>/scroll", {-240, 0}, {0.24f, 0}},
    };
    // Presses: each reads 1 while held and performs once.
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, std::string>>>> presses = {
        {"Vehicle/Start/Stop Engine", {{KM, "<Keyboard>/i"}, {GP, "<Gamepad>/buttonNorth"}, {WH, W + "/button7"}}},
        {"Vehicle/Low Beam Lights", {{KM, "<Keyboard>/l"}, {GP, "<Gamepad>/dpad/up"}, {WH, W + "/button10"}}},
        {"Vehicle/High Beam Lights", {{KM, "<Keyboard>/k"}, {GP, "<Gamepad>/leftStick/down"}, {WH, W + "/button9"}}},
        {"Vehicle/Indicator Right", {{KM, "<Keyboard>/e"}, {GP, "<Gamepad>/dpad/right"}, {WH, W + "/hat/right"}}},
        {"Vehicle/Indicator Left", {{KM, "<Keyboard>/q"}, {GP, "<Gamepad>/dpad/left"}, {WH, W + "/hat/left"}}},
        {"Vehicle/Indicator Hazard", {{KM, "<Keyboard>/z"}, {GP, "<Gamepad>/dpad/down"}, {WH, W + "/hat/up"}}},
        {"Vehicle/Gear Shift Up",
         {{KM, "<Keyboard>/shift"}, {GP, "<Gamepad>/rightShoulder"}, {WH, W + "/button5"}, {OQ, R + "/gripPressed"}}},
        {"Vehicle/Gear Shift Down",
         {{KM, "<Keyboard>/ctrl"}, {GP, "<Gamepad>/leftShoulder"}, {WH, W + "/button6"}, {OQ, L + "/gripPressed"}}},
        {"Vehicle/Trailer Detach", {{KM, "<Keyboard>/t"}, {GP, "<Gamepad>/rightStickPress"}}},
        {"Vehicle/N Gear", {{KM, "<Keyboard>/n"}}},
        {"Vehicle/1stGear", {{WH, W + "/button13"}}},
        {"Vehicle/2ndGear", {{WH, W + "/button14"}}},
        {"Vehicle/3rdGear", {{WH, W + "/button15"}}},
        {"Vehicle/4thGear", {{WH, W + "/button16"}}},
        {"Vehicle/5thGear", {{WH, W + "/button17"}}},
        {"Vehicle/6thGear", {{WH, W + "/button18"}}},
        {"Vehicle/RGear", {{WH, W + "/button12"}}},
        {"Camera/Change Camera",
         {{KM, "<Keyboard>/c"}, {GP, "<Gamepad>/leftStickPress"}, {WH, W + "/button8"}, {OQ, L + "/primaryButton"}}},
        {"Camera/Look Back",
         {{KM, "<Keyboard>/b"}, {GP, "<Gamepad>/buttonWest"}, {WH, W + "/hat/down"}, {OQ, R + "/thumbstickClicked"}}},
        {"Camera/Hold", {{KM, "<Mouse>/leftButton"}, {GP, "<Gamepad>/rightStickPress"}}},
        {"Optional/Record", {{KM, "<Keyboard>/r"}}},
        {"Optional/Replay", {{KM, "<Keyboard>/p"}}},
    };
    // Turns each action's list of scheme and path pairs into separate rows that set the control to
    // 1 and expect 1, with the default rest of 0 on the same path.
    for (const auto& [action, bindings] : presses)
        for (const auto& [scheme, path] : bindings) rows.push_back({action, scheme, path, {1, 0}, {1, 0}});
    return rows;
}

// Tells movement controls from held ones by their path. Mouse movement and scroll are amounts for
// a frame rather than a position that stays put, so a zero a frame later would say nothing about
// the mask.
bool IsDelta(const std::string& path) { return path.find("/delta") != std::string::npos || path.find("/scroll") != std::string::npos; }

// Every action of every map, through every scheme's bindings, limited to that
// scheme by its binding mask: the value the action reads, and one performed
// per press for the buttons.
TEST_F(VehicleActions, EveryActionReadsItsValueThroughEverySchemesBindings) {
    // Checked first and fatally: with a definition that failed to load in part, the rows below
    // would fail for reasons that have nothing to do with their bindings.
    ASSERT_EQ(actions->asset()->loadErrorCount(), 0u);
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.action) + " / " + row.scheme + " / " + row.path + " = " + std::to_string(row.value.x));
        InputAction* action = actions->FindAction(row.action);
        ASSERT_NE(action, nullptr);
        // The mask goes on before the control moves, so the value read can come from this row's
        // scheme alone, even where other schemes bind the same action.
        actions->SetBindingMask(InputBinding::MaskByGroup(row.scheme));
        // A new recorder per row, so the count of performed events below belongs to this press and
        // not to an earlier row of the same action.
        Recorder r(action);
        Write(row.path, row.value);
        Frame();
        const Vector2 v = action->ReadValue<Vector2>();
        EXPECT_NEAR(v.x, row.expected.x, 1e-4f);
        EXPECT_NEAR(v.y, row.expected.y, 1e-4f);
        // Only for actions of the button type. A second frame with the control still down must
        // keep the value at 1 without performing again, hence a count of exactly 1.
        if (action->type() == InputActionType::Button) {
            Frame(); // held
            EXPECT_EQ(action->ReadValue<float>(), 1.0f);
            EXPECT_EQ(r.Count("performed"), 1);
        }
        // Another scheme's mask hides the binding.
        actions->SetBindingMask(InputBinding::MaskByGroup(std::string(row.scheme) == "Gamepad" ? "G920" : "Gamepad"));
        if (!IsDelta(row.path)) {
            Frame();
            EXPECT_EQ(action->ReadValue<Vector2>(), (Vector2{0.0f, 0.0f})) << "masked out";
        }
        // The control goes back to rest while its scheme is still masked out. Lifting the mask
        // first would let the held control act on the action again. The closing check then proves
        // that the next row starts from zero with all schemes active.
        Write(row.restPath.empty() ? row.path : row.restPath, Vector2{row.rest, 0.0f});
        actions->SetBindingMask(std::nullopt);
        Frame();
        EXPECT_EQ(action->ReadValue<Vector2>(), (Vector2{0.0f, 0.0f})) << "back at rest";
    }
}

// The table above covers the definition: every bound control of every action
// appears in it under the binding's own scheme.
TEST_F(VehicleActions, TheTableCoversEveryBindingOfTheDefinition) {
    // Keyed by action, scheme and path together, so a control listed under the wrong scheme counts
    // as absent.
    std::set<std::tuple<std::string, std::string, std::string>> table;
    for (const Row& row : Rows()) table.insert({row.action, row.scheme, row.path});
    const auto doc = nlohmann::json::parse(TORVA_InputActions::Definition());
    int bindings = 0;
    for (const auto& map : doc["maps"])
        for (const auto& b : map["bindings"]) {
            // A composite's own entry names no control; its parts are separate bindings and are
            // checked like the rest. Bindings with an empty path have nothing to press.
            if (b["isComposite"].get<bool>() || b["path"].get<std::string>().empty()) continue;
            ++bindings;
            const std::string action = map["name"].get<std::string>() + "/" + b["action"].get<std::string>();
            // The comparison runs one way, from the definition to the table. A binding added to
            // the definition fails here until Rows() gets a line for it with the same group and
            // path text.
            EXPECT_TRUE(table.count({action, b["groups"].get<std::string>(), b["path"].get<std::string>()}))
                << action << " " << b["groups"] << " " << b["path"];
        }
    // Guards against an empty pass: if the JSON keys changed or the maps came out empty, the loop
    // would check nothing and still succeed.
    EXPECT_GT(bindings, 80);
}

// Raw controls are not all zero here, since the wheel's pedals rest at -1 and 1. This shows that
// the bindings' processing brings those rest values to exactly 0.
TEST_F(VehicleActions, AtRestEveryActionReadsZero) {
    Frames(2);
    for (InputAction* a : *actions) EXPECT_EQ(a->ReadValue<Vector2>(), (Vector2{0.0f, 0.0f})) << a->name();
}

// Several keys held at once. Two keys for the same direction don't add up, so `w` with `upArrow`
// stays at 1, and throttle and brake are separate actions that can both be 1.
TEST_F(VehicleActions, KeyboardCompositesCombine) {
    struct Case {
        std::vector<const char*> keys;
        float throttle, brake, steering;
    };
    // Opposite keys inside one composite cancel to 0. Opposite keys from different composites
    // don't: `a` gives -1 and `rightArrow` gives +1, equal in strength, and the order of the
    // bindings decides.
    const Case cases[] = {
        {{"w"}, 1, 0, 0},
        {{"w", "upArrow"}, 1, 0, 0},
        {{"w", "s"}, 1, 1, 0},
        {{"a", "d"}, 0, 0, 0},         // both ways: neither wins
        {{"a", "rightArrow"}, 0, 0, -1}, // two composites: the first of equal strength
        {{"leftArrow"}, 0, 0, -1},
        {{"d", "downArrow"}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const char* k : c.keys) name += std::string(k) + " ";
        SCOPED_TRACE(name);
        for (const char* k : c.keys) scripted.Press(std::string("<Keyboard>/") + k);
        Frame();
        EXPECT_EQ(Read("Throttle"), c.throttle);
        EXPECT_EQ(Read("Brake"), c.brake);
        EXPECT_EQ(Read("Steering"), c.steering);
        // Releases the keys and runs a frame, so the next case isn't mixed with keys still held
        // from this one.
        for (const char* k : c.keys) scripted.Release(std::string("<Keyboard>/") + k);
        Frame();
    }
}

// With no mask, an action takes the value of its most strongly actuated binding; values are
// neither summed nor averaged. Trigger 0.3 and wheel 0.9 read 0.9, not 1.2, and a key at 1 then
// beats both.
TEST_F(VehicleActions, StrongestSchemeWinsWhenSeveralAreHeld) {
    scripted.Set("<Gamepad>/rightTrigger", 0.3f);
    scripted.Set(W + "/stick/y", 0.8f); // 0.9 on the wheel's centred axis
    Frame();
    EXPECT_NEAR(Read("Throttle"), 0.9f, 1e-5f);
    scripted.Press("<Keyboard>/w");
    Frame();
    EXPECT_EQ(Read("Throttle"), 1.0f);
}

TEST_F(VehicleActions, APressActionFiresOncePerPress) {
    // `started` counts performed events and `stopped` counts canceled ones; neither counts the
    // action's started phase.
    int started = 0, stopped = 0;
    actions->Vehicle().StartStopEngine()->performed.Subscribe([&](const InputActionCallbackContext&) { ++started; });
    actions->Vehicle().StartStopEngine()->canceled.Subscribe([&](const InputActionCallbackContext&) { ++stopped; });
    for (int press = 1; press <= 3; ++press) {
        scripted.Press("<Keyboard>/i");
        // Holding for five frames must not fire again, and the release must add a cancel without
        // another performed event.
        Frames(5);
        EXPECT_EQ(started, press);
        scripted.Release("<Keyboard>/i");
        Frames(2);
        EXPECT_EQ(started, press);
        EXPECT_EQ(stopped, press);
    }
    // A tap shorter than a frame still counts.
    scripted.Press("<Keyboard>/i");
    scripted.Release("<Keyboard>/i");
    Frames(2);
    EXPECT_EQ(started, 4);
}

// Clutch travel is (1 - rz) / 2. At 0.6 it reads 0.2 and the action has merely started; at -0.6 it
// reads 0.8 and has performed. The press point lies between the two and affects the phase, not the
// value.
TEST_F(VehicleActions, NosAndClutchReadTheirValueWhileBelowThePressPoint) {
    scripted.Set(W + "/rz", 0.6f); // 20% of the clutch travel
    Frame();
    EXPECT_NEAR(Read("Clutch"), 0.2f, 1e-5f);
    EXPECT_EQ(actions->Vehicle().Clutch()->phase(), InputActionPhase::Started);
    scripted.Set(W + "/rz", -0.6f);
    Frame();
    EXPECT_NEAR(Read("Clutch"), 0.8f, 1e-5f);
    EXPECT_EQ(actions->Vehicle().Clutch()->phase(), InputActionPhase::Performed);
}

// The mask is switched while controls stay held. Under the gamepad scheme, a pressed `w` and a
// fully pressed wheel accelerator, (1 + 1) / 2 = 1, both leave the throttle at 0.
TEST_F(VehicleActions, ABindingMaskLimitsTheVehicleToOneScheme) {
    actions->SetBindingMask(actions->GamepadScheme().BindingMask());
    scripted.Press("<Keyboard>/w");
    scripted.Set(W + "/stick/y", 1.0f);
    Frame();
    EXPECT_EQ(Read("Throttle"), 0.0f);
    scripted.Set("<Gamepad>/rightTrigger", 0.6f);
    Frame();
    EXPECT_NEAR(Read("Throttle"), 0.6f, 1e-6f);
    // `w` has been down since the start of the test. Switching to the keyboard scheme picks it up
    // without a new press, and the trigger, still at 0.6, no longer counts.
    actions->SetBindingMask(actions->KeyboardMouseScheme().BindingMask());
    Frame();
    EXPECT_EQ(Read("Throttle"), 1.0f);
    EXPECT_EQ(actions->bindingMask()->groups, "Keyboard Mouse");
}

TEST_F(VehicleActions, WithoutTheWheelOrHeadsetTheirBindingsNeverActuate) {
    // Loops over a copy of the device list, because RemoveDevice changes the list being walked.
    // IsA also accepts layouts derived from the named one, which covers the G920 and both touch
    // controllers.
    for (InputDevice* d : std::vector<InputDevice*>(scripted.devices()))
        if (d->layout().IsA("Joystick") || d->layout().IsA("XRController")) scripted.RemoveDevice(d);
    Frame();
    InputAction* throttle = actions->Vehicle().Throttle();
    const InputActionMap* map = throttle->actionMap();
    int wheelOrHeadset = 0;
    for (std::size_t i = 0; i < map->bindings().size(); ++i) {
        const InputBinding& b = map->bindings()[i];
        if (b.groups != "G920" && b.groups != "Oculus Quest") continue;
        ++wheelOrHeadset;
        // A binding whose device is gone must resolve to no control at all. If it were read as a
        // raw 0 instead, the wheel's throttle would give (0 + 1) / 2 = 0.5 with nobody touching
        // it. The cast is there because the map is held as const.
        EXPECT_EQ(const_cast<InputActionMap*>(map)->ResolvedControlCount(static_cast<int>(i)), 0) << b.path;
    }
    // Makes sure the loop really met the wheel and headset bindings, so the zero counts mean
    // something.
    EXPECT_GT(wheelOrHeadset, 30);
    Frames(2);
    for (InputAction* a : *actions) EXPECT_FALSE(a->IsInProgress()) << a->name();
}

// Logs the callbacks it receives in order. ChangeCamera also notes the phase as s, p or c; the
// other handlers log their name alone, so one press of Hold appears as two equal entries, for
// started and performed.
class Receiver : public TORVA_InputActions::ICameraActions {
public:
    void OnOrbit(const TORVA_InputActions::CallbackContext&) override { calls.push_back("Orbit"); }
    void OnChangeCamera(const TORVA_InputActions::CallbackContext& c) override {
        calls.push_back(std::string("ChangeCamera:") + (c.started() ? "s" : c.performed() ? "p" : "c"));
    }
    void OnLookBack(const TORVA_InputActions::CallbackContext&) override { calls.push_back("LookBack"); }
    void OnZoom(const TORVA_InputActions::CallbackContext&) override { calls.push_back("Zoom"); }
    void OnHold(const TORVA_InputActions::CallbackContext&) override { calls.push_back("Hold"); }
    std::vector<std::string> calls;
};

// Adding is idempotent per receiver and ignores null, so four calls leave two receivers. Null
// means something else to SetCallbacks: it removes all receivers and registers none.
TEST_F(VehicleActions, CallbacksSubscribeOnceAndSetCallbacksWithNoneClearsAll) {
    Receiver a, b;
    auto camera = actions->Camera();
    camera.AddCallbacks(&a);
    camera.AddCallbacks(&a); // once only
    camera.AddCallbacks(&b);
    camera.AddCallbacks(nullptr);
    EXPECT_EQ(actions->CameraCallbackInterfaces().size(), 2u);
    scripted.Press("<Keyboard>/c");
    Frame();
    // The exact list matters: had the second AddCallbacks subscribed again, each phase would
    // appear twice for the same press.
    EXPECT_EQ(a.calls, (std::vector<std::string>{"ChangeCamera:s", "ChangeCamera:p"}));
    EXPECT_EQ(b.calls.size(), 2u);
    scripted.Release("<Keyboard>/c");
    Frame();
    EXPECT_EQ(a.calls.back(), "ChangeCamera:c");

    camera.SetCallbacks(nullptr);
    EXPECT_TRUE(actions->CameraCallbackInterfaces().empty());
    a.calls.clear();
    b.calls.clear();
    scripted.Press("<Keyboard>/c");
    // Mouse movement drives Orbit, so a second action besides ChangeCamera is shown to be silent.
    scripted.Set("<Mouse>/delta", Vector2{1.0f, 1.0f});
    Frame();
    EXPECT_TRUE(a.calls.empty());
    EXPECT_TRUE(b.calls.empty());
    // Looks at the events themselves, because an empty receiver list alone would not prove that
    // the handlers were unsubscribed from all three phases of all five camera actions.
    for (InputAction* action : {camera.Orbit(), camera.ChangeCamera(), camera.LookBack(), camera.Zoom(), camera.Hold()}) {
        EXPECT_EQ(action->started.Count(), 0u);
        EXPECT_EQ(action->performed.Count(), 0u);
        EXPECT_EQ(action->canceled.Count(), 0u);
    }
}

// SetCallbacks drops the current receivers before adding the new one, so `a` hears nothing and `b`
// is the sole entry left. Removing a receiver that was never added must leave the list as it is.
TEST_F(VehicleActions, RemoveAndSetCallbacksReplaceReceivers) {
    Receiver a, b;
    auto camera = actions->Camera();
    camera.RemoveCallbacks(&a); // not registered: nothing
    camera.AddCallbacks(&a);
    camera.SetCallbacks(&b);
    EXPECT_EQ(actions->CameraCallbackInterfaces(), (std::vector<TORVA_InputActions::ICameraActions*>{&b}));
    scripted.Press("<Mouse>/leftButton");
    Frame();
    EXPECT_TRUE(a.calls.empty());
    // The button is still down, so the two entries are started and performed; the canceled
    // callback has not come yet.
    EXPECT_EQ(b.calls, (std::vector<std::string>{"Hold", "Hold"}));
    camera.RemoveCallbacks(&b);
    EXPECT_TRUE(actions->CameraCallbackInterfaces().empty());
    EXPECT_EQ(camera.Hold()->canceled.Count(), 0u);
}

// Every handler of the vehicle receiver is wired to its own action.
class VehicleReceiver : public TORVA_InputActions::IVehicleActions {
public:
// Generates one override per action. `On##name` forms the method and `#name` its text, so
// `_1stGear` becomes On_1stGear and logs "_1stGear". `override` makes a name that the interface
// lacks a compile error.
#define TORVA_HANDLER(name) \
    void On##name(const TORVA_InputActions::CallbackContext& c) override { Note(#name, c); }
    TORVA_HANDLER(Throttle) TORVA_HANDLER(Brake) TORVA_HANDLER(Steering) TORVA_HANDLER(Handbrake)
    TORVA_HANDLER(StartStopEngine) TORVA_HANDLER(LowBeamLights) TORVA_HANDLER(HighBeamLights)
    TORVA_HANDLER(IndicatorRight) TORVA_HANDLER(IndicatorLeft) TORVA_HANDLER(IndicatorHazard)
    TORVA_HANDLER(GearShiftUp) TORVA_HANDLER(GearShiftDown) TORVA_HANDLER(NOS) TORVA_HANDLER(TrailerDetach)
    TORVA_HANDLER(NGear) TORVA_HANDLER(_1stGear) TORVA_HANDLER(_2ndGear) TORVA_HANDLER(_3rdGear)
    TORVA_HANDLER(_4thGear) TORVA_HANDLER(_5thGear) TORVA_HANDLER(_6thGear) TORVA_HANDLER(RGear)
    TORVA_HANDLER(Clutch)
#undef TORVA_HANDLER
    void Note(const char* handler, const TORVA_InputActions::CallbackContext& c) {
        // Pairs the handler that ran with the action that caused it. A crossed wire would show up
        // as "Brake=Throttle". Started and canceled are left out so that a press yields a single
        // entry.
        if (c.performed()) performed.push_back(std::string(handler) + "=" + c.action->name());
    }
    std::vector<std::string> performed;
};

TEST_F(VehicleActions, EachVehicleHandlerHearsItsOwnAction) {
    VehicleReceiver r;
    actions->Vehicle().AddCallbacks(&r);
    // The left part is the handler's name and the right part the action's name in the asset. They
    // differ where the asset name isn't a valid identifier, as in "StartStopEngine=Start/Stop
    // Engine". The gears and the clutch have no keyboard row in the table above, so they go
    // through the wheel.
    const std::pair<const char*, std::string> presses[] = {
        {"Throttle=Throttle", "<Keyboard>/w"},           {"Brake=Brake", "<Keyboard>/s"},
        {"Steering=Steering", "<Keyboard>/d"},           {"Handbrake=Handbrake", "<Keyboard>/space"},
        {"StartStopEngine=Start/Stop Engine", "<Keyboard>/i"}, {"LowBeamLights=Low Beam Lights", "<Keyboard>/l"},
        {"HighBeamLights=High Beam Lights", "<Keyboard>/k"},   {"IndicatorRight=Indicator Right", "<Keyboard>/e"},
        {"IndicatorLeft=Indicator Left", "<Keyboard>/q"},     {"IndicatorHazard=Indicator Hazard", "<Keyboard>/z"},
        {"GearShiftUp=Gear Shift Up", "<Keyboard>/shift"},    {"GearShiftDown=Gear Shift Down", "<Keyboard>/ctrl"},
        {"NOS=NOS", "<Keyboard>/f"},                     {"TrailerDetach=Trailer Detach", "<Keyboard>/t"},
        {"NGear=N Gear", "<Keyboard>/n"},                {"_1stGear=1stGear", W + "/button13"},
        {"_2ndGear=2ndGear", W + "/button14"},           {"_3rdGear=3rdGear", W + "/button15"},
        {"_4thGear=4thGear", W + "/button16"},           {"_5thGear=5thGear", W + "/button17"},
        {"_6thGear=6thGear", W + "/button18"},           {"RGear=RGear", W + "/button12"},
        {"Clutch=Clutch", W + "/rz"},
    };
    for (const auto& [expected, path] : presses) {
        SCOPED_TRACE(expected);
        // Also discards anything logged while the previous control was released.
        r.performed.clear();
        // The clutch axis runs the other way: released at 1 and fully pressed at -1, where the
        // other controls here go from 0 to 1.
        const bool clutch = path == W + "/rz";
        scripted.Set(path, clutch ? -1.0f : 1.0f);
        Frame();
        // Compares the whole list, so a second handler reacting to the same control fails the test
        // just as a missing call does.
        EXPECT_EQ(r.performed, (std::vector<std::string>{expected}));
        scripted.Set(path, clutch ? 1.0f : 0.0f);
        Frame();
    }
}

TEST_F(VehicleActions, LooksUpMapsActionsAndSchemes) {
    EXPECT_EQ(Log::ErrorCount(), 0u);
    EXPECT_EQ(actions->asset()->name(), "TORVA_InputActions");
    int count = 0;
    // One set shared by actions, bindings and maps, so an id may not repeat even between different
    // kinds of object.
    std::set<std::string> ids;
    for (InputAction* a : *actions) {
        ++count;
        EXPECT_TRUE(actions->Contains(a));
        EXPECT_TRUE(ids.insert(a->id()).second) << "ids are unique";
    }
    // Vehicle, Camera and Optional actions, in that order. Adding an action to the definition
    // means changing this sum.
    EXPECT_EQ(count, 23 + 5 + 2);
    for (const InputBinding& b : actions->bindings()) EXPECT_TRUE(ids.insert(b.id).second) << b.id;
    for (const InputActionMap* m : actions->asset()->actionMaps()) EXPECT_TRUE(ids.insert(m->id()).second);

    EXPECT_EQ(actions->Vehicle().Get()->name(), "Vehicle");
    EXPECT_EQ(static_cast<InputActionMap*>(actions->Optional()), actions->asset()->FindActionMap("Optional"));
    EXPECT_EQ(actions->Vehicle()._1stGear()->name(), "1stGear");
    EXPECT_EQ(actions->Vehicle().StartStopEngine()->name(), "Start/Stop Engine");
    // Processors run from left to right: a scroll of 120 is scaled to 0.12 and then inverted to
    // -0.12, which is the value the table expects for Zoom.
    EXPECT_EQ(actions->Camera().Zoom()->processors(), "ScaleVector2(x=0.001,y=0.001),InvertVector2");
    // FindAction accepts a "Map/Action" path or an id, as well as the bare names used elsewhere in
    // these tests, and gives null for an unknown name.
    EXPECT_EQ(actions->FindAction("Camera/Look Back"), actions->Camera().LookBack());
    EXPECT_EQ(actions->FindAction(actions->Optional().Replay()->id()), actions->Optional().Replay());
    EXPECT_EQ(actions->FindAction("Horn"), nullptr);

    InputAction* found = nullptr;
    // Just the path is filled in, so the search goes by path. The result is the binding's index,
    // and the owning action comes back through `found`.
    InputBinding byPath;
    byPath.path = "<Keyboard>/r";
    EXPECT_GE(actions->FindBinding(byPath, found), 0);
    EXPECT_EQ(found, actions->Optional().Record());

    ASSERT_EQ(actions->controlSchemes().size(), 4u);
    // Must come before the first G920Scheme() call: the index stays at -1 until that call looks
    // the scheme up and stores it.
    EXPECT_EQ(actions->G920SchemeIndex(), -1);
    EXPECT_EQ(actions->G920Scheme().name, "G920");
    EXPECT_EQ(actions->G920SchemeIndex(), 2) << "cached on first use";
    // Compares addresses: the accessor returns a reference to the asset's own entry, not a copy.
    EXPECT_EQ(&actions->G920Scheme(), &actions->controlSchemes()[2]);
    EXPECT_EQ(actions->KeyboardMouseScheme().deviceRequirements.size(), 1u);
    EXPECT_EQ(actions->KeyboardMouseScheme().deviceRequirements[0].controlPath, "<Keyboard>");
    EXPECT_FALSE(actions->KeyboardMouseScheme().deviceRequirements[0].isOptional);
    EXPECT_TRUE(actions->GamepadScheme().deviceRequirements.empty());
    EXPECT_EQ(actions->OculusQuestScheme().bindingGroup, "Oculus Quest");
}

// Disabling one map leaves the others running. With Vehicle off, a held `w` reads 0 while Hold in
// the Camera map still responds.
TEST_F(VehicleActions, MapsEnableAndDisableOnTheirOwn) {
    auto vehicle = actions->Vehicle();
    EXPECT_TRUE(vehicle.enabled());
    vehicle.Disable();
    EXPECT_FALSE(vehicle.enabled());
    EXPECT_TRUE(actions->Camera().enabled());
    scripted.Press("<Keyboard>/w");
    scripted.Press("<Mouse>/leftButton");
    Frame();
    EXPECT_EQ(Read("Throttle"), 0.0f);
    EXPECT_TRUE(actions->Camera().Hold()->IsPressed());
    vehicle.Enable(); // the held key is seen at once: Throttle checks its initial state
    Frame();
    EXPECT_EQ(Read("Throttle"), 1.0f);
}

// After Dispose the wrapper stays usable but empty: lookups give null, iteration has no elements,
// and the scheme accessor returns one with an empty name. Handles such as Vehicle() have to cope
// with the missing asset rather than dereference it.
TEST_F(VehicleActions, DisposeReleasesTheAssetAndEveryHandle) {
    Receiver a;
    actions->Camera().AddCallbacks(&a);
    actions->Dispose();
    EXPECT_EQ(actions->asset(), nullptr);
    EXPECT_EQ(actions->Vehicle().Throttle(), nullptr);
    EXPECT_EQ(actions->Camera().Get(), nullptr);
    EXPECT_FALSE(actions->Camera().enabled());
    EXPECT_EQ(actions->begin(), actions->end());
    EXPECT_EQ(actions->FindAction("Throttle"), nullptr);
    EXPECT_EQ(actions->G920Scheme().name, "");
    actions->Camera().AddCallbacks(&a); // nothing to subscribe to
    Frame();
    // A second Dispose must be harmless.
    actions->Dispose();
}

} // namespace

namespace {

// The whole vehicle definition, the classic axes and the key queries, read
// every frame as the input manager does: nothing is allocated once running.
TEST(VehicleActionsRunning, SteadyFramesAllocateNothing) {
    // Turns log echo off for the run; it is turned back on at the end. The checks in this test are
    // all EXPECT, so a failed one doesn't skip that line.
    engine::Log::SetEcho(false);
    // Declared before the devices and the actions, so it is destroyed after them. The test builds
    // its own system instead of using the fixture.
    InputSystem system(InputSettings{}, "input/InputAxes");
    ScriptedInput scripted(system);
    InputDevice* keyboard = scripted.AddKeyboard();
    InputDevice* mouse = scripted.AddMouse();
    InputDevice* pad = scripted.AddGamepad();
    InputDevice* wheel = scripted.AddG920();
    TORVA_InputActions actions;
    actions.Enable();
    int commands = 0;
    actions.Vehicle().GearShiftUp()->performed.Subscribe([&](const InputActionCallbackContext&) { ++commands; });
    // Control indexes are looked up once, ahead of the measured frames, so that the loop writes by
    // index and handles no path strings.
    const int w = keyboard->FindControl("w"), shift = keyboard->FindControl("shift"), delta = mouse->FindControl("delta");
    const int trigger = pad->FindControl("rightTrigger"), stick = wheel->FindControl("stick");
    float sink = 0.0f;
    // Update comes first, so what is written in one call is processed by the next. `w` changes
    // every 4 frames and shift every 3, the trigger steps from 0 to 0.9, and the wheel turns
    // between -0.5 and about 0.36 with its accelerator released.
    const auto frame = [&](int i) {
        system.Update();
        keyboard->Write(w, (i / 4) % 2 ? 1.0f : 0.0f);
        keyboard->Write(shift, (i / 3) % 2 ? 1.0f : 0.0f);
        mouse->Accumulate(delta, Vector2{1.0f, -1.0f});
        pad->Write(trigger, static_cast<float>(i % 10) / 10.0f);
        wheel->Write(stick, Vector2{static_cast<float>(i % 7) / 7.0f - 0.5f, -1.0f});
        // The sum gives the reads a visible use, so they can't be dropped as dead code, and it is
        // checked at the end.
        sink += actions.Vehicle().Throttle()->ReadValue<float>() + actions.Vehicle().Steering()->ReadValue<float>() +
                actions.Camera().Orbit()->ReadValue<Vector2>().x + Input::GetAxis("TORVA_Throttle") +
                Input::GetAxis("Mouse X") + (Input::GetKeyDown(Key::LeftShift) ? 1.0f : 0.0f);
    };
    // Ten warm-up frames before counting starts, so that buffers and caches filled on first use
    // aren't charged to the steady state.
    for (int i = 0; i < 10; ++i) frame(i);
    testsupport::AllocationScope scope;
    // 120 measured frames, continuing the index so the input patterns run on without a jump.
    for (int i = 10; i < 130; ++i) frame(i);
    EXPECT_EQ(scope.Allocations(), 0u);
    // Shows the measured frames did real work: shift is pressed once in every six frames, which
    // over 130 frames comes to about twenty gear shifts.
    EXPECT_GT(commands, 10);
    EXPECT_GT(sink, 0.0f);
    engine::Log::SetEcho(true);
}

} // namespace
