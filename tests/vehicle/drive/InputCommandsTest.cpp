// The vehicle's input component carrying out the input manager's commands on
// the engine, gearbox, lights and stability aids, pressed on the scripted
// keyboard where a key is bound and raised by name where none is.
#include "DriveFixture.h"

#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_Input.h"
#include "vehicle/core/TORVA_Lights.h"
#include "vehicle/core/TORVA_Stability.h"

#include <string>
#include <vector>

namespace {

// Each test gets one driven car on a floor with lights and stability aids added. Results are read
// in two ways: from the parts' own fields, and from the messages the input component sends to the
// informer, collected in `told`.
class InputCommands : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        // The messages the tests compare are sent only while this is on.
        settings->useInputDebugger = true;
        vehicletest::Floor();
        car = DrivenCar();
        // Added before the first frame, so that start-up finds them among the vehicle's parts.
        lights = vehicletest::AddChild<TORVA_Lights>(car.root, "Lights");
        stability = vehicletest::AddChild<TORVA_Stability>(car.root, "Stability");
        informer = TORVA_Events::OnTORVAUIInformer.Subscribe([this](const std::string& text) { told.push_back(text); });
        // Start-up collects every part; the input manager the input component
        // makes in its first frame enables the action maps in the next.
        Frame(2);
        // Drops whatever start-up reported, so the first Told() of a test holds only its own
        // messages.
        told.clear();
    }
    void TearDown() override {
        // Done before the base class tears the engine down. The handler refers to this fixture,
        // and the event does not belong to it, so it has to be removed by hand.
        TORVA_Events::OnTORVAUIInformer.Unsubscribe(informer);
        DriveFixture::TearDown();
    }
    // What the informer was told since the last call, joined by " | ".
    std::string Told() {
        std::string s;
        for (const std::string& t : told) s += (s.empty() ? "" : " | ") + t;
        told.clear();
        return s;
    }
    std::string LightFlags() const {
        std::string s;
        for (bool b : {lights->lowBeamHeadlights, lights->highBeamHeadlights, lights->indicatorsLeft,
                       lights->indicatorsRight, lights->indicatorsAll})
            s += b ? '1' : '0';
        return s; // low, high, left, right, hazard
    }

    vehicletest::Car car;
    TORVA_Lights* lights = nullptr;
    TORVA_Stability* stability = nullptr;
    engine::SubscriptionId informer = 0;
    std::vector<std::string> told;
};

} // namespace

TEST_F(InputCommands, LightKeysSwitchTheBeamsAndOneIndicatorModeAtATime) {
    struct Step {
        const char* key;
        const char* flags; // low, high, left, right, hazard
        const char* told;
    };
    // The steps build on each other on one car. After the hazards come on the flags are 01001; "q"
    // clears the last digit and sets the left one, giving 01100, and "e" moves that to the right,
    // 01010. The high beam's 1 stays through all of it.
    const Step steps[] = {
        {"l", "10000", "Switched Low Beam Lights To True"},
        {"k", "11000", "Switched High Beam Lights To True"},
        {"l", "01000", "Switched Low Beam Lights To False"},
        {"z", "01001", "Switched All Indicators To True"},
        // The hazards go off when one side is asked for.
        {"q", "01100", "Switched Left Indicators To True"},
        {"e", "01010", "Switched Right Indicators To True"},
        {"e", "01000", "Switched Right Indicators To False"},
        {"z", "01001", "Switched All Indicators To True"},
        {"z", "01000", "Switched All Indicators To False"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        Tap(std::string("<Keyboard>/") + s.key);
        EXPECT_EQ(LightFlags(), s.flags);
        // An exact match, so each press reports once, and an indicator that goes off because
        // another was asked for is not reported.
        EXPECT_EQ(Told(), s.told);
    }
}

TEST_F(InputCommands, TheStartKeyStopsARunningEngineAtOnceAndCranksAStoppedOne) {
    TORVA_Engine& e = *car.engine;
    ASSERT_TRUE(e.engineRunning);
    Tap("<Keyboard>/i");
    EXPECT_FALSE(e.engineRunning) << "stopped at once, without cranking";
    EXPECT_FALSE(e.engineStarting);
    EXPECT_EQ(Told(), "Killing Engine");

    Tap("<Keyboard>/i");
    EXPECT_TRUE(e.engineStarting);
    EXPECT_FALSE(e.engineRunning);
    EXPECT_EQ(Told(), "Starting Engine");
    Tap("<Keyboard>/i"); // while cranking: the crank carries on
    EXPECT_TRUE(e.engineStarting);
    EXPECT_EQ(Told(), "Starting Engine");
    // Together with the four frames of the two taps before, this makes 54 frames or 1.08 seconds,
    // just over the cranking time.
    Frame(50);
    EXPECT_TRUE(e.engineRunning) << "a second of cranking";
    EXPECT_FALSE(e.engineStarting);

    // Acts within the call, with no frame in between, and has its own message, unlike the key's
    // "Killing Engine".
    EXPECT_TRUE(TORVA_InputManager::RaiseCommand("StopEngine"));
    EXPECT_FALSE(e.engineRunning);
    EXPECT_EQ(Told(), "Stopped Engine");
}

TEST_F(InputCommands, EachAidCommandFlipsItsAidAndReportsTheNewValue) {
    struct Case {
        const char* command;
        bool TORVA_Stability::*aid;
        const char* text;
    };
    const Case cases[] = {
        {"SteeringHelper", &TORVA_Stability::steeringHelper, "Switched Steering Helper To "},
        {"TractionHelper", &TORVA_Stability::tractionHelper, "Switched Traction Helper To "},
        {"AngularDragHelper", &TORVA_Stability::angularDragHelper, "Switched Angular Drag Helper To "},
        {"TurnHelper", &TORVA_Stability::turnHelper, "Switched Turn Helper To "},
        {"ABS", &TORVA_Stability::ABS, "Switched ABS To "},
        {"ESP", &TORVA_Stability::ESP, "Switched ESP To "},
        {"TCS", &TORVA_Stability::TCS, "Switched TCS To "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const bool before = stability->*c.aid;
        // Raised twice, so the test does not depend on an aid's default and leaves it as it was.
        // Every case goes through the same member pointer for reading and checking.
        for (bool expected : {!before, before}) {
            ASSERT_TRUE(TORVA_InputManager::RaiseCommand(c.command));
            EXPECT_EQ(stability->*c.aid, expected);
            EXPECT_EQ(Told(), std::string(c.text) + (expected ? "True" : "False"));
        }
    }
}

TEST_F(InputCommands, GearKeysShiftAndTheGearboxCommandsSetItsType) {
    TORVA_Gearbox& g = *car.gearbox;
    g.transmissionType = TORVA_Gearbox::TransmissionType::Manual;
    Tap("<Keyboard>/leftShift");
    // The message comes with the request. The gear is checked only after another 0.4 seconds, when
    // the shift has finished.
    EXPECT_EQ(Told(), "Shifted Up");
    Frame(20);
    EXPECT_EQ(g.currentGear, 1);
    Tap("<Keyboard>/leftCtrl");
    EXPECT_EQ(Told(), "Shifted Down");
    Frame(20);
    EXPECT_EQ(g.currentGear, 0);
    // Shifting down from first stops at gear 0 and does not go on into reverse.
    EXPECT_FALSE(g.reverseGearEngaged);

    ASSERT_TRUE(TORVA_InputManager::RaiseCommand("ToggleGear", "Automatic"));
    EXPECT_EQ(g.transmissionType, TORVA_Gearbox::TransmissionType::Automatic);
    EXPECT_EQ(Told(), "Automatic Gearbox = Automatic");
    ASSERT_TRUE(TORVA_InputManager::RaiseCommand("AutomaticGear", "R"));
    // Choosing a selector position also changes the gearbox type, from the Automatic set just
    // above.
    EXPECT_EQ(g.transmissionType, TORVA_Gearbox::TransmissionType::Automatic_DNRP);
    EXPECT_EQ(g.automaticGearSelector, TORVA_Gearbox::SemiAutomaticDNRPGear::R);
    EXPECT_EQ(Told(), "Automatic Gearbox = R");

    // Not bound to any command, and not asking whether the player may drive.
    car.controller->canControl = false;
    g.transmissionType = TORVA_Gearbox::TransmissionType::Manual;
    Frame(20);
    // Called directly on the component, it goes from gear 0 to 3 in one shift although canControl
    // is false.
    car.input->TORVA_InputManager_OnGearShiftedTo(3);
    Frame(20);
    EXPECT_EQ(g.currentGear, 3);
}

TEST_F(InputCommands, CommandsReachOnlyAVehicleThePlayerControls) {
    const char* const commands[] = {"StartEngine",  "StopEngine",  "SteeringHelper",      "ABS",
                                    "GearShiftUp",  "ToggleGear",  "LowBeamHeadlights",   "Indicatorlights",
                                    "AutomaticGear", "TrailDetach", "IndicatorLeftlights", "TCS"};
    struct Case {
        const char* name;
        bool canControl, externalControl, inputEnabled;
    };
    // Each row breaks just one of the three conditions, so each is shown to be enough to keep the
    // commands out.
    const Case cases[] = {
        {"not controllable", false, false, true},
        {"driven by something else", true, true, true},
        {"input component switched off", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        car.controller->canControl = c.canControl;
        car.controller->externalControl = c.externalControl;
        car.input->SetEnabled(c.inputEnabled);
        // Taken again for every row, since the checks are about nothing having changed and not
        // about particular values.
        const std::string flags = LightFlags();
        const bool abs = stability->ABS;
        const auto type = car.gearbox->transmissionType;
        for (const char* command : commands) {
            const char* value = std::string(command) == "ToggleGear"      ? "Manual"
                                : std::string(command) == "AutomaticGear" ? "P"
                                                                          : "";
            // Still true in these rows although no vehicle responds, so the result does not tell
            // whether a command had an effect.
            ASSERT_TRUE(TORVA_InputManager::RaiseCommand(command, value));
        }
        // Time for a shift to finish, had GearShiftUp got through: the gear would then no longer
        // be 0.
        Frame(20);
        EXPECT_TRUE(car.engine->engineRunning);
        EXPECT_EQ(LightFlags(), flags);
        EXPECT_EQ(stability->ABS, abs);
        EXPECT_EQ(car.gearbox->transmissionType, type);
        EXPECT_EQ(car.gearbox->currentGear, 0);
        EXPECT_EQ(Told(), "");
    }
    // Back in the player's hands, without the debugger nothing is reported but the commands act.
    car.controller->canControl = true;
    car.controller->externalControl = false;
    car.input->SetEnabled(true);
    settings->useInputDebugger = false;
    // The same car now obeys again, which shows that the rows above were held back by their
    // conditions and not by a broken set-up.
    Tap("<Keyboard>/l");
    EXPECT_EQ(LightFlags(), "10000");
    EXPECT_TRUE(TORVA_InputManager::RaiseCommand("TrailDetach")); // no trailer: nothing to detach
    EXPECT_EQ(Told(), "");
}
