// The input manager's three sources (action maps, classic axes, on-screen
// controls), its override and its command events, fed by the scripted devices
// through the real action runtime and the real UI event system.
#include "DriveFixture.h"

#include "platform/core/SceneManager.h"
#include "platform/input/InputDevice.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DeveloperOverlay.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Nos.h"
#include "vehicle/core/TORVA_OtherAddons.h"
#include "vehicle/core/TORVA_SceneManager.h"
#include "vehicle/input/TORVA_InputActions.h"
#include "vehicle/input/TORVA_MobileInputs.h"
#include "vehicle/input/TORVA_UIController.h"

#include <functional>
#include <string>

namespace {

// The wheel's layout name as it stands in control paths; tests append a control to it, such as
// "/stick/x" or "/button7", to address one part of the wheel.
const char* const kG920 = "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>";

class InputManagerTest : public DriveFixture {
protected:
    // The base set-up must run first, since the manager is fetched from what it builds. A null
    // manager is a fatal failure here, so the test body is skipped instead of dereferencing it.
    void SetUp() override {
        DriveFixture::SetUp();
        manager = TORVA_InputManager::Instance();
        ASSERT_NE(manager, nullptr);
        Frame(); // the action maps are made and enabled on the first frame
    }
    // Asks the manager for its record at each call, so a check made after a frame reads the
    // current values. The pointer is dereferenced unchecked: the manager must be alive and holding
    // a record.
    const TORVA_Inputs& Record() const { return *manager->GetInputs(); }

    // Not owned. It dangles once the manager's scene object is destroyed or its scene is replaced,
    // so tests that do either must fetch the manager again.
    TORVA_InputManager* manager = nullptr;
};

} // namespace

// Each row moves one control, runs one frame and checks one field, then puts the control back and
// checks that the field is zero. Pad and wheel stay connected throughout, so controls at rest must
// add nothing to what the keyboard or mouse gives.
TEST_F(InputManagerTest, TheActionMapsFillTheRecordFromKeyboardMouseGamepadAndWheel) {
    engine::InputDevice* gamepad = Devices().AddGamepad();
    engine::InputDevice* wheel = Devices().AddG920();
    ASSERT_NE(gamepad, nullptr);
    ASSERT_NE(wheel, nullptr);
    using Read = std::function<float(const TORVA_Inputs&)>;
    // These readers let a table row name the field it checks, so one loop can serve all the
    // fields.
    const Read throttle = [](const TORVA_Inputs& r) { return r.throttleInput; };
    const Read brake = [](const TORVA_Inputs& r) { return r.brakeInput; };
    const Read steer = [](const TORVA_Inputs& r) { return r.steerInput; };
    const Read handbrake = [](const TORVA_Inputs& r) { return r.handbrakeInput; };
    const Read clutch = [](const TORVA_Inputs& r) { return r.clutchInput; };
    const Read nos = [](const TORVA_Inputs& r) { return r.nosInput; };
    const Read lookX = [](const TORVA_Inputs& r) { return r.mouseInput.x; };
    const Read lookY = [](const TORVA_Inputs& r) { return r.mouseInput.y; };
    struct Case {
        const char* name;
        std::string path;
        engine::Vector2 value; // y used by two-axis controls only
        bool twoAxes;
        std::string restPath; // what returns the control to rest (defaults to `path` at zero)
        engine::Vector2 rest;
        Read field;
        float expected;
    };
    const std::string g920 = kG920;
    // The expected values hold the scaling. Mouse movement counts a quarter: 8 gives 2 and -4
    // gives -1. The wheel reaches full lock at 0.2, so 0.1 gives 0.5. The clutch pedal reads 1
    // when released and -1 when floored, so the clutch is (1 - value) / 2: 0 gives 0.5. That is
    // why its rows rest at 1 and not at zero.
    const Case cases[] = {
        {"W", "<Keyboard>/w", {1, 0}, false, "", {}, throttle, 1.0f},
        {"up arrow", "<Keyboard>/upArrow", {1, 0}, false, "", {}, throttle, 1.0f},
        {"S", "<Keyboard>/s", {1, 0}, false, "", {}, brake, 1.0f},
        {"A", "<Keyboard>/a", {1, 0}, false, "", {}, steer, -1.0f},
        {"right arrow", "<Keyboard>/rightArrow", {1, 0}, false, "", {}, steer, 1.0f},
        {"space", "<Keyboard>/space", {1, 0}, false, "", {}, handbrake, 1.0f},
        {"F", "<Keyboard>/f", {1, 0}, false, "", {}, nos, 1.0f},
        {"mouse, a quarter of its movement", "<Mouse>/delta", {8, -4}, true, "", {}, lookX, 2.0f},
        {"mouse upwards", "<Mouse>/delta", {8, -4}, true, "", {}, lookY, -1.0f},
        {"right trigger", "<Gamepad>/rightTrigger", {0.6f, 0}, false, "", {}, throttle, 0.6f},
        {"left trigger", "<Gamepad>/leftTrigger", {0.3f, 0}, false, "", {}, brake, 0.3f},
        {"left stick full left", "<Gamepad>/leftStick", {-1, 0}, true, "", {}, steer, -1.0f},
        {"south button", "<Gamepad>/buttonSouth", {1, 0}, false, "", {}, handbrake, 1.0f},
        {"right stick up", "<Gamepad>/rightStick", {0, 1}, true, "", {}, lookY, 1.0f},
        {"wheel, a fifth of a turn is full lock", g920 + "/stick/x", {0.1f, 0}, false, "", {}, steer, 0.5f},
        {"clutch pedal floored", g920 + "/rz", {-1, 0}, false, g920 + "/rz", {1, 0}, clutch, 1.0f},
        {"clutch pedal half way", g920 + "/rz", {0, 0}, false, g920 + "/rz", {1, 0}, clutch, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rest = c.restPath.empty() ? c.path : c.restPath;
        // Sticks and the mouse take a whole vector; keys, triggers and single axes take one float,
        // carried in x.
        if (c.twoAxes) {
            ASSERT_TRUE(Devices().Set(c.path, c.value));
        } else {
            ASSERT_TRUE(Devices().Set(c.path, c.value.x));
        }
        // One frame is enough for the full value, as the action maps do not ramp a key the way the
        // classic axes do.
        Frame();
        EXPECT_NEAR(c.field(Record()), c.expected, 1e-5f);
        if (c.twoAxes) {
            Devices().Set(rest, c.rest);
        } else {
            Devices().Set(rest, c.rest.x);
        }
        // Going back to rest keeps the rows independent. W and the up arrow both fill the
        // throttle, so a W left down would let the up arrow's row pass without its key working.
        Frame();
        EXPECT_NEAR(c.field(Record()), 0.0f, 1e-5f) << "back at rest";
    }
}

// The A key stays down throughout, to show that devices coming and going do not disturb the
// keyboard. The second round shows that a pad is picked up again after an earlier one was removed.
TEST_F(InputManagerTest, AGamepadPluggedInOrPulledOutWhileDrivingIsPickedUpOrReleased) {
    Devices().Press("<Keyboard>/a");
    Frame();
    EXPECT_EQ(Record().steerInput, -1.0f);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        engine::InputDevice* gamepad = Devices().AddGamepad();
        Devices().Set("<Gamepad>/rightTrigger", 0.8f);
        Frame();
        EXPECT_NEAR(Record().throttleInput, 0.8f, 1e-5f) << "picked up without a restart";
        EXPECT_EQ(Record().steerInput, -1.0f) << "the keyboard keeps working";

        // The trigger is still at 0.8 when the pad goes and no release is sent, so the throttle
        // can only drop to zero through the removal itself.
        Devices().RemoveDevice(gamepad);
        Frame();
        EXPECT_EQ(Record().throttleInput, 0.0f) << "a pulled-out pad leaves no pedal held";
    }
}

// Each row is checked in three phases: the press raises its events, three held frames raise none,
// and the release raises an event only for the two commands that carry a state, look back and
// orbit.
TEST_F(InputManagerTest, KeysAndButtonsRaiseTheirCommandsOncePerPress) {
    Devices().AddGamepad();
    const std::string g920 = kG920;
    Devices().AddG920();
    // Both texts are compared with the whole log, where events are separated by spaces. An empty
    // text means that no event at all may appear.
    struct Case {
        std::string path;
        const char* onPress;
        const char* onRelease;
    };
    const Case cases[] = {
        {"<Keyboard>/i", "OnStartEngine", ""},
        {"<Keyboard>/o", "", ""}, // no action stops the engine
        {"<Keyboard>/l", "OnPressedLowBeamLights", ""},
        {"<Keyboard>/k", "OnPressedHighBeamLights", ""},
        {"<Keyboard>/c", "OnChangedCamera", ""},
        {"<Keyboard>/q", "OnPressedLeftIndicatorLights", ""},
        {"<Keyboard>/e", "OnPressedRightIndicatorLights", ""},
        {"<Keyboard>/z", "OnPressedIndicatorLights", ""},
        {"<Keyboard>/leftShift", "OnGearShiftedUp", ""},
        {"<Keyboard>/rightCtrl", "OnGearShiftedDown", ""},
        {"<Keyboard>/r", "OnRecord", ""},
        {"<Keyboard>/p", "OnReplay", ""},
        {"<Keyboard>/t", "OnTrailerDetach", ""},
        {"<Keyboard>/b", "OnLookBackCamera(true)", "OnLookBackCamera(false)"},
        {"<Mouse>/leftButton", "OnHoldOrbitCamera(true)", "OnHoldOrbitCamera(false)"},
        {"<Gamepad>/buttonNorth", "OnStartEngine", ""},
        {"<Gamepad>/dpad/up", "OnPressedLowBeamLights", ""},
        {"<Gamepad>/leftStickPress", "OnChangedCamera", ""},
        {"<Gamepad>/buttonWest", "OnLookBackCamera(true)", "OnLookBackCamera(false)"},
        {"<Gamepad>/rightShoulder", "OnGearShiftedUp", ""},
        // The right stick's press both detaches the trailer and holds the orbit.
        {"<Gamepad>/rightStickPress", "OnTrailerDetach OnHoldOrbitCamera(true)", "OnHoldOrbitCamera(false)"},
        {g920 + "/button7", "OnStartEngine", ""},
        {g920 + "/button8", "OnChangedCamera", ""},
        {g920 + "/button5", "OnGearShiftedUp", ""},
        {g920 + "/hat/down", "OnLookBackCamera(true)", "OnLookBackCamera(false)"},
    };
    // One log serves all rows. Taking its text also empties it, so each check sees only the events
    // since the one before.
    CommandLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The press must succeed, or a misspelt path would look like a key without a command. The
        // O row, which expects silence, depends on this.
        ASSERT_TRUE(Devices().Press(c.path));
        Frame();
        EXPECT_EQ(log.Take(), c.onPress);
        Frame(3);
        EXPECT_EQ(log.Take(), "") << "held: nothing more";
        Devices().Release(c.path);
        Frame();
        EXPECT_EQ(log.Take(), c.onRelease);
    }
}

TEST_F(InputManagerTest, TheClassicAxesAndKeysDriveWhenTheActionMapsAreOff) {
    // Switched at run time: the action maps made on the first frame stay
    // enabled, but only the classic keys raise commands now.
    settings->useNewInputSystem = false;
    // Made after the switch, so it holds only what the classic source raises.
    CommandLog log;
    Devices().Press("<Keyboard>/w");
    Frame();
    EXPECT_GT(Record().throttleInput, 0.0f);
    EXPECT_LT(Record().throttleInput, 1.0f) << "the axis ramps up";
    // Thirty more frames give the ramp time to end at exactly 1, which allows an exact comparison.
    Frame(30);
    EXPECT_EQ(Record().throttleInput, 1.0f);
    Devices().Release("<Keyboard>/w");
    Devices().Press("<Keyboard>/s");
    Devices().Press("<Keyboard>/a");
    // Long enough for the throttle to fall back to zero while brake and steering climb to their
    // ends.
    Frame(30);
    EXPECT_EQ(Record().throttleInput, 0.0f);
    EXPECT_EQ(Record().brakeInput, 1.0f) << "the brake axis reads negative; the record positive";
    EXPECT_EQ(Record().steerInput, -1.0f);
    Devices().Release("<Keyboard>/s");
    Devices().Release("<Keyboard>/a");
    // The classic mouse axes count a tenth of the movement, against a quarter through the action
    // maps: 10 gives 1 and -20 gives -2.
    Devices().Set("<Mouse>/delta", engine::Vector2{10.0f, -20.0f});
    Frame();
    EXPECT_FLOAT_EQ(Record().mouseInput.x, 1.0f);
    EXPECT_FLOAT_EQ(Record().mouseInput.y, -2.0f);
    Frame();
    // Drops the look-back reports of the 63 frames run since the log was made, which would
    // otherwise precede the text expected next.
    log.Take();

    // Look back is reported every frame, held or not.
    Devices().Press("<Keyboard>/b");
    Frame(3);
    EXPECT_EQ(log.Take(), "OnLookBackCamera(true) OnLookBackCamera(true) OnLookBackCamera(true)");
    Devices().Release("<Keyboard>/b");
    Frame(2);
    EXPECT_EQ(log.Take(), "OnLookBackCamera(false) OnLookBackCamera(false)");

    // Every command key at once: raised in the order of the key table, each once.
    for (const char* key : {"i", "o", "leftShift", "leftCtrl", "c", "l", "k", "q", "e", "z", "r", "p", "t"})
        Devices().Press(std::string("<Keyboard>/") + key);
    Frame();
    // A single comparison checks order and count together. The look-back report appears with
    // false, since B is up, and keeps its own place between the indicator keys and the record key.
    EXPECT_EQ(log.Take(), "OnStartEngine OnStopEngine OnGearShiftedUp OnGearShiftedDown OnChangedCamera "
                          "OnPressedLowBeamLights OnPressedHighBeamLights OnPressedLeftIndicatorLights "
                          "OnPressedRightIndicatorLights OnPressedIndicatorLights OnLookBackCamera(false) "
                          "OnRecord OnReplay OnTrailerDetach");
    Frame();
    EXPECT_EQ(log.Take(), "OnLookBackCamera(false)") << "held keys are not pressed again";
}

// While the override lasts, the manager hands out the caller's object itself and does not write to
// it, even with W held for five frames.
TEST_F(InputManagerTest, AnOverriddenRecordIsHandedOutAndLeftAloneUntilTheOverrideEnds) {
    // The arguments run throttle, brake, steer, handbrake, clutch, nitrous, mouse, so this record
    // holds throttle 0.3 and steer 0.2.
    auto own = std::make_shared<TORVA_Inputs>(0.3f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, engine::Vector2{});
    manager->OverrideInputs(own);
    Devices().Press("<Keyboard>/w");
    Frame(5);
    // Compares pointers, so an equal copy would fail.
    EXPECT_EQ(manager->GetInputs(), own);
    EXPECT_EQ(own->throttleInput, 0.3f);
    EXPECT_EQ(own->steerInput, 0.2f);
    manager->DisableOverrideInputs();
    // Ending the override does not bring back an earlier record. The manager keeps the one handed
    // in and fills it: W turns 0.3 into 1 and the idle steering turns 0.2 into 0. A caller that
    // still holds the record sees its values change.
    Frame();
    EXPECT_EQ(own->throttleInput, 1.0f) << "refreshed again, in place";
    EXPECT_EQ(own->steerInput, 0.0f);
}

TEST_F(InputManagerTest, ANewManagerReusesTheActionMapsAndItsHandlersAreNotBoundTwice) {
    // The action maps belong to the class and not to one manager. The address is kept to show
    // later that the second manager did not make new ones.
    TORVA_InputActions* actions = TORVA_InputManager::newInputSystemActions;
    ASSERT_NE(actions, nullptr);
    const engine::Ref<TORVA_InputManager> first(manager);
    engine::Destroy(&manager->sceneObject());
    // Lets the destruction go through before the manager is asked for again. The check on the
    // reference then rules out that the next instance is the old one.
    Frame();
    ASSERT_FALSE(first);
    TORVA_InputManager* second = TORVA_InputManager::Instance();
    ASSERT_NE(second, nullptr);
    // Gives the new manager its first frame, the point at which it would make or bind the maps.
    Frame();
    EXPECT_EQ(TORVA_InputManager::newInputSystemActions, actions);
    CommandLog log;
    Tap("<Keyboard>/i");
    // A second binding would show here as the same event twice for one tap.
    EXPECT_EQ(log.Take(), "OnStartEngine");
    Devices().Press("<Keyboard>/w");
    Frame();
    EXPECT_EQ(second->GetInputs()->throttleInput, 1.0f);
}

TEST_F(InputManagerTest, EveryCommandCanBeRaisedByItsNameOrItsEvent) {
    CommandLog log;
    // Each known name raises exactly one event (with a value where the command takes one).
    for (std::string_view name : TORVA_InputManager::CommandNames()) {
        SCOPED_TRACE(std::string(name));
        // Four commands need a value that they can read; the others are raised with an empty one.
        const char* value = name == "LookBackCamera" || name == "HoldOrbitCamera" ? "true"
                            : name == "ToggleGear"                                 ? "Manual"
                            : name == "AutomaticGear"                              ? "D"
                                                                                   : "";
        EXPECT_TRUE(TORVA_InputManager::RaiseCommand(name, value));
        // Two events would be separated by a space in the log, so finding none rules out a second
        // one.
        EXPECT_EQ(log.Take().find(' '), std::string::npos);
    }
    // Adding or removing a command name must be matched here.
    EXPECT_EQ(TORVA_InputManager::CommandNames().size(), 24u);

    struct Case {
        const char* name;
        const char* value;
        bool known;
        const char* raised;
    };
    // Names are accepted with or without "On", and case matters: "startengine" is unknown. Gear
    // values may be names or numbers, so "P" and "3" mean the same, while "4" is out of range. A
    // refused call returns false and raises nothing.
    const Case cases[] = {
        {"StartEngine", "", true, "OnStartEngine"},
        {"OnStartEngine", "", true, "OnStartEngine"},
        {"StopEngine", "", true, "OnStopEngine"},
        {"TrailDetach", "", true, "OnTrailerDetach"},
        {"OnTrailerDetach", "", true, "OnTrailerDetach"},
        {"OnPressedLeftIndicatorLights", "", true, "OnPressedLeftIndicatorLights"},
        {"LookBackCamera", "false", true, "OnLookBackCamera(false)"},
        {"HoldOrbitCamera", "1", true, "OnHoldOrbitCamera(true)"},
        {"ToggleGear", "Automatic_DNRP", true, "OnGearToggle(2)"},
        {"ToggleGear", "1", true, "OnGearToggle(1)"},
        {"AutomaticGear", "P", true, "OnAutomaticGear(3)"},
        {"AutomaticGear", "2", true, "OnAutomaticGear(2)"},
        {"ToggleGear", "Sport", false, ""},
        {"AutomaticGear", "4", false, ""},
        {"LookBackCamera", "maybe", false, ""},
        {"LookBackCamera", "", false, ""},
        {"startengine", "", false, ""},
        {"Horn", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        EXPECT_EQ(TORVA_InputManager::RaiseCommand(c.name, c.value), c.known);
        EXPECT_EQ(log.Take(), c.raised);
    }
}

// Loading twice matters: by the second load, the handlers have outlived more than one manager. The
// fixture's own manager pointer is stale after the first load, so everything is read through the
// new scene's car.
TEST_F(InputManagerTest, CommandsOutliveTheManagerAndTheSceneThatHeldIt) {
    CommandLog log;
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        // The scene goes, and its manager with it; the handlers bound on the
        // first load stay, holding no manager.
        ASSERT_TRUE(engine::SceneManager::LoadScene("Blank"));
        Frame(5);
        auto* car = runner->scene().FindFirstActive<TORVA_CarController>();
        ASSERT_NE(car, nullptr);
        TORVA_Engine* e = car->Engine();
        ASSERT_NE(e, nullptr);
        const bool running = e->engineRunning;
        log.Take();
        Tap("<Keyboard>/i");
        EXPECT_EQ(log.Take(), "OnStartEngine");
        // The tap toggles, so the check works from either state. If the engine was running, it
        // must now be neither running nor starting; if it was off, it must be one of the two.
        EXPECT_NE(e->engineRunning || e->engineStarting, running) << "this scene's sedan answers the key";
        Devices().Press("<Keyboard>/w");
        Frame(2);
        EXPECT_EQ(car->Inputs()->throttleInput, 1.0f);
        // Released so that the next load does not begin with the throttle key down.
        Devices().Release("<Keyboard>/w");
    }
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

namespace {

// The on-screen pedals through the UI event system on an 800 x 600 screen.
class MobileSource : public InputManagerTest {
protected:
    // Set in the constructor because the fixture's set-up, which runs afterwards, needs to find it
    // in place.
    MobileSource() { withUi = true; }
    void SetUp() override {
        // A fixed size keeps the pointer positions used in the tests on the pedals they aim at.
        engine::Screen::SetSize(800, 600);
        engine::DeveloperOverlay::SetVisible(false);
        // Pointer state is held by the event system's class and not by an instance, so it is
        // cleared before and after each test, lest a press carry over.
        engine::EventSystem::ResetPointerInput();
        InputManagerTest::SetUp();
        engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        canvas = engine::SceneObject::Create("MobileCanvas");
        canvas->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        engine::EventSystem::ResetPointerInput();
        InputManagerTest::TearDown();
    }
    // Builds an 80 x 80 button whose two anchors lie in the canvas's zero corner, so its position
    // is a plain offset from there and the same numbers can be given to the pointer. The throttle
    // at (700, 100) covers 660 to 740 across and 60 to 140 up.
    TORVA_UIController* Pedal(const char* name, engine::Vector2 centre) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->transform().SetParent(&canvas->transform(), false);
        auto* rt = o->AddComponent<engine::RectTransform>();
        rt->SetAnchors(engine::Vector2::Zero(), engine::Vector2::Zero());
        rt->SetSizeDelta({80.0f, 80.0f});
        rt->SetAnchoredPosition(centre);
        o->AddComponent<engine::Image>();
        o->AddComponent<engine::Button>();
        return o->AddComponent<TORVA_UIController>();
    }
    engine::SceneObject* canvas = nullptr;
};

} // namespace

TEST_F(MobileSource, TheOnScreenPedalsReplaceTheKeysAndLeaveTheClutchAlone) {
    // A marker value that no source here would give. The on-screen mode is switched on before the
    // next frame, so the keys get no chance to refresh it.
    manager->inputs->clutchInput = 0.3f;
    settings->mobileControllerEnabled = true;
    // W stays down to the end of the test: ignored while the screen controls drive, and the proof
    // that the keys are back once they are switched off.
    Devices().Press("<Keyboard>/w");
    Frame();
    EXPECT_EQ(Record().throttleInput, 0.0f) << "no mobile inputs in the scene: the record is left as it was";

    TORVA_UIController* throttle = Pedal("Throttle", {700, 100});
    TORVA_UIController* brake = Pedal("Brake", {100, 100});
    auto* mobile = engine::SceneObject::Create("Mobile")->AddComponent<TORVA_MobileInputs>();
    mobile->mobileCanvas = canvas;
    mobile->throttle = throttle;
    mobile->brake = brake;
    // The new components get a frame of their own before the press arrives.
    Frame();
    engine::EventSystem::SubmitPointer(0, {700, 100}, true);
    Frame(30);
    EXPECT_EQ(Record().throttleInput, 1.0f) << "the pedal, not the W key";
    EXPECT_EQ(Record().brakeInput, 0.0f);
    EXPECT_EQ(Record().clutchInput, 0.3f) << "the screen has no clutch";
    engine::EventSystem::SubmitPointer(0, {700, 100}, false);
    Frame(30);
    EXPECT_EQ(Record().throttleInput, 0.0f);

    settings->mobileControllerEnabled = false;
    Frame();
    EXPECT_EQ(Record().throttleInput, 1.0f) << "the keys again";
}

TEST_F(MobileSource, TheNitrousButtonShowsOnlyForAPlayerVehicleWithNitrous) {
    settings->mobileControllerEnabled = true;
    TORVA_UIController* nos = Pedal("Nos", {700, 250});
    auto* mobile = engine::SceneObject::Create("Mobile")->AddComponent<TORVA_MobileInputs>();
    mobile->mobileCanvas = canvas;
    mobile->nos = nos;
    // The add-ons flag counts only with a vehicle, and nitrous only with add-ons, since each is
    // built as a child of the one before.
    struct Case {
        const char* name;
        bool registry, vehicle, addons, nitrous;
        bool shownBefore, shown;
    };
    // In the rows with a player vehicle the button starts in the state opposite to the expected
    // one, so doing nothing would fail. Without a registry it must keep whichever state it had.
    const Case cases[] = {
        {"no registry: left shown", false, true, true, false, true, true},
        {"no registry: left hidden", false, true, true, true, false, false},
        {"a registry without a player vehicle", true, false, false, false, false, false},
        {"a player vehicle with nitrous", true, true, true, true, false, true},
        {"a player vehicle with add-ons but no nitrous", true, true, true, false, true, false},
        {"a player vehicle without add-ons", true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nos->sceneObject().SetActive(c.shownBefore);
        // Made before the vehicle, so the vehicle's announcement makes it the player's.
        TORVA_SceneManager* registry = c.registry ? TORVA_SceneManager::Instance() : nullptr;
        engine::SceneObject* vehicle = nullptr;
        if (c.vehicle) {
            vehicletest::Car car = vehicletest::BuildCar({.body = false, .wheels = false});
            vehicle = car.root;
            if (c.addons) {
                auto* addons = vehicletest::AddChild<TORVA_OtherAddons>(car.root, "OtherAddons");
                if (c.nitrous) vehicletest::AddChild<TORVA_Nos>(&addons->sceneObject(), "Nos");
            }
        }
        Frame(2);
        EXPECT_EQ(nos->sceneObject().activeSelf(), c.shown);
        // Looked up in the scene and not through Instance(), which would make the very registry
        // whose absence is checked.
        if (!c.registry) {
            EXPECT_EQ(engine::Scene::Current().FindFirstActive<TORVA_SceneManager>(), nullptr)
                << "the controls only look for a registry";
        }
        // Both go before the next row, which may need a scene without a player vehicle; the frame
        // after lets the destruction take effect.
        if (vehicle) engine::Destroy(vehicle);
        if (registry) engine::Destroy(&registry->sceneObject());
        Frame();
    }
}
