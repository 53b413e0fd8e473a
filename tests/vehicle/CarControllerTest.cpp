// The car controller's frame: player inputs, what the axles apply, and the
// drivetrain snapshot the stages read back.
#include "VehicleFixture.h"

#include "platform/math/Quaternion.h"
#include "platform/physics/Collision.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_Lights.h"
#include "vehicle/core/TORVA_Nos.h"
#include "vehicle/core/TORVA_OtherAddons.h"

#include <cmath>
#include <vector>

// Checks what the car controller gathers and publishes: player inputs from the input component,
// averaged inputs from the axles, a snapshot of the drivetrain, the signed speed, and collision
// events. Most tests write fields on the surrounding components, step one or more frames and read
// the controller's copies. Values pass between components in a fixed order within a frame, so some
// need a second frame to arrive. Cars are built without a body or wheels where motion would only
// disturb the numbers.
TEST_F(VehicleFixture, PlayerInputsFollowTheInputComponentOrTheReleasedState) {
    Car car = BuildCar({.body = false, .wheels = false});
    car.input->throttleInput = 0.6f;
    car.input->brakeInput = 0.2f;
    car.input->steerInput = -0.4f;
    car.input->handbrakeInput = 0.3f;
    car.input->clutchInput = 0.1f;
    car.input->nosInput = 1.0f;
    Frame();
    EXPECT_EQ(car.controller->throttleInput_P, 0.6f);
    EXPECT_EQ(car.controller->brakeInput_P, 0.2f);
    EXPECT_EQ(car.controller->steerInput_P, -0.4f);
    EXPECT_EQ(car.controller->handbrakeInput_P, 0.3f);
    EXPECT_EQ(car.controller->clutchInput_P, 0.1f);
    EXPECT_EQ(car.controller->nosInput_P, 1.0f);

    struct Case {
        bool brakeOnDisable, handbrakeOnDisable;
    };
    // With control taken away the two flags alone decide the brakes, each for its own one: the
    // second case expects brake 0 and handbrake 1. A set flag means full braking, not the 0.2 and
    // 0.3 written earlier.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.brakeOnDisable << c.handbrakeOnDisable);
        car.controller->SetCanControl(false);
        car.input->applyBrakeOnDisable = c.brakeOnDisable;
        car.input->applyHandBrakeOnDisable = c.handbrakeOnDisable;
        Frame();
        EXPECT_EQ(car.controller->throttleInput_P, 0.0f);
        EXPECT_EQ(car.controller->steerInput_P, 0.0f);
        EXPECT_EQ(car.controller->clutchInput_P, 0.0f);
        EXPECT_EQ(car.controller->nosInput_P, 0.0f);
        EXPECT_EQ(car.controller->brakeInput_P, c.brakeOnDisable ? 1.0f : 0.0f);
        EXPECT_EQ(car.controller->handbrakeInput_P, c.handbrakeOnDisable ? 1.0f : 0.0f);
    }

    // Without an input component the player inputs keep their last values.
    car.controller->SetCanControl(true);
    Frame();
    // Control is given back first, because the released state would force the throttle to 0 and
    // hide the effect. A frame then passes before 0.25 is written, so no last copy from the
    // component can overwrite it.
    engine::Destroy(&car.input->sceneObject());
    Frame();
    car.controller->throttleInput_P = 0.25f;
    Frame();
    EXPECT_EQ(car.controller->throttleInput_P, 0.25f);
}

// Each input is summed over the axles flagged for it and divided by their number, but by no more
// than 20. For the throttle, 25 axles at 0.4 add up to 10, and 10 / 20 gives 0.5.
TEST_F(VehicleFixture, AppliedInputsAverageTheAxlesOverAtMostTwenty) {
    engine::SceneObject* root = Child(nullptr, "Truck");
    auto* car = root->AddComponent<TORVA_CarController>();
    auto* input = AddChild<TORVA_Input>(root, "Input");
    auto* container = AddChild<TORVA_Axles>(root, "Axles");
    for (int i = 0; i < 25; ++i) {
        auto* axle = AddChild<TORVA_Axle>(&container->sceneObject(), "Axle " + std::to_string(i));
        axle->isPower = true;
        // Three braked axles and one steered axle show that only flagged axles enter an average:
        // the brake is 1.5 / 3 = 0.5 and the steering 0.8 / 1.
        axle->isBrake = i < 3;
        axle->isSteer = i == 0;
    }
    input->throttleInput = 0.4f;
    input->brakeInput = 0.5f;
    input->steerInput = 0.8f;
    input->handbrakeInput = 0.9f;
    Frame(2); // the axles copy the player inputs after the controller's frame
    EXPECT_FLOAT_EQ(car->throttleInput_V, 25.0f * 0.4f / 20.0f);
    EXPECT_FLOAT_EQ(car->brakeInput_V, 0.5f);
    EXPECT_FLOAT_EQ(car->steerInput_V, 0.8f);
    EXPECT_EQ(car->handbrakeInput_V, 0.0f); // no handbraked axle: cleared every frame
    EXPECT_EQ(car->gearInput_V, 0.0f);      // no gearbox
    EXPECT_EQ(car->clutchInput_V, 0.0f);    // no clutch
}

// Gives the components distinctive values and checks that the controller mirrors them. The car has
// no wheels, so the speeds derived from wheel rotation must come out as zero.
TEST_F(VehicleFixture, SnapshotCopiesTheDrivetrainAndTheOptionalParts) {
    Car car = BuildCar({.body = false, .wheels = false});
    auto* lights = AddChild<TORVA_Lights>(car.root, "Lights");
    auto* addons = AddChild<TORVA_OtherAddons>(car.root, "Addons");
    auto* nos = AddChild<TORVA_Nos>(&addons->sceneObject(), "Nos");
    // Manual, so that automatic shifting does not replace the gear chosen on the next line.
    car.gearbox->transmissionType = TORVA_Gearbox::TransmissionType::Manual;
    car.gearbox->OverrideGear(2, true);
    car.differential->finalDriveRatio = 4.1f;
    lights->highBeamHeadlights = true;
    lights->indicatorsAll = true;
    nos->nosInUse = true;
    Frame();
    // The controller runs first in a frame: it sees the fuel of the frame before.
    const float fuelBefore = car.engine->fuelInput;
    Frame();
    const TORVA_CarController& c = *car.controller;
    EXPECT_EQ(c.engineRPM, car.engine->engineRPM);
    EXPECT_EQ(c.minEngineRPM, 750.0f);
    EXPECT_EQ(c.maxEngineRPM, 7000.0f);
    EXPECT_TRUE(c.engineRunning);
    EXPECT_EQ(c.currentGear, 2);
    EXPECT_FLOAT_EQ(c.currentGearRatio, 1.66f);
    EXPECT_FLOAT_EQ(c.lastGearRatio, 0.85f);
    EXPECT_FLOAT_EQ(c.differentialRatio, 4.1f);
    // The gear number stays 2 in reverse; the sign is carried by the direction alone.
    EXPECT_EQ(c.direction, -1);
    EXPECT_TRUE(c.reversingNow);
    EXPECT_EQ(c.fuelInput_V, fuelBefore);
    EXPECT_EQ(c.clutchInput_V, car.clutch->clutchInput);
    EXPECT_EQ(c.gearInput_V, 1.0f);
    EXPECT_EQ(c.nosInput_V, 1.0f);
    EXPECT_TRUE(c.highBeamLights);
    EXPECT_TRUE(c.indicatorsAllLights);
    // Left off on purpose, to show that the high beam does not switch this flag on as well.
    EXPECT_FALSE(c.lowBeamLights);
    EXPECT_EQ(c.producedEngineTorque, car.engine->producedTorqueAsNM);
    EXPECT_EQ(c.producedGearboxTorque, car.gearbox->producedTorqueAsNM);
    EXPECT_EQ(c.producedDifferentialTorque, car.differential->producedTorqueAsNM);
    // No powered wheel turns: nothing is imposed on the engine.
    EXPECT_EQ(c.tractionWheelRPM2EngineRPM, 0.0f);
    EXPECT_EQ(c.wheelRPM2Speed, 0.0f);
}

TEST_F(VehicleFixture, SpeedIsSignedAlongTheVehiclesForwardAxis) {
    Car car = BuildCar({.body = true, .wheels = false});
    // Nothing but the velocity set below should move the body during a frame.
    car.body->SetUseGravity(false);
    // A yaw of 90 degrees separates the vehicle's forward axis from the world's z axis, so a speed
    // measured along world z would fail.
    car.root->transform().SetRotation(engine::Quaternion::Euler({0.0f, 90.0f, 0.0f})); // facing +x
    Frame();
    struct Case {
        engine::Vector3 velocity;
        float speed;
    };
    // Velocities are in metres per second and speeds in km/h, hence the division by 3.6: about
    // 2.78 m/s is 10 km/h. The last case slides sideways at 5 m/s, which is 18 km/h of motion but
    // none along the forward axis.
    for (const Case c : {Case{{10.0f / 3.6f, 0.0f, 0.0f}, 10.0f}, Case{{-10.0f / 3.6f, 0.0f, 0.0f}, -10.0f},
                         Case{{0.0f, 0.0f, 5.0f}, 0.0f}}) {
        SCOPED_TRACE(c.speed);
        car.body->SetVelocity(c.velocity);
        // Any spin left over would turn the forward axis between setting the velocity and
        // measuring it.
        car.body->SetAngularVelocity({});
        Frame();
        EXPECT_NEAR(car.controller->speed, c.speed, 1e-3f);
        EXPECT_NEAR(car.controller->absoluteSpeed(), std::fabs(c.speed), 1e-3f);
        EXPECT_EQ(car.controller->physicalSpeed(), car.controller->speed);
    }
}

TEST_F(VehicleFixture, EngineSwitchesAtOnceAndOnlyWhenThereIsOne) {
    Car car = BuildCar({.body = false, .wheels = false});
    // No frame passes between these calls and their checks, so the engine component has to change
    // within the call. The controller's own engineRunning is a snapshot and is read only after a
    // frame.
    car.controller->KillEngine();
    EXPECT_FALSE(car.engine->engineRunning);
    car.controller->StartEngine();
    EXPECT_TRUE(car.engine->engineRunning);
    EXPECT_FALSE(car.engine->engineStarting); // no cranking on this path
    car.controller->SetEngine(false);
    EXPECT_FALSE(car.engine->engineRunning);
    Frame();
    EXPECT_FALSE(car.controller->engineRunning);

    // A vehicle without an engine must accept the calls and still report that nothing is running.
    engine::SceneObject* bare = Child(nullptr, "Trailer");
    auto* none = bare->AddComponent<TORVA_CarController>();
    none->StartEngine();
    none->SetEngine(true);
    Frame();
    EXPECT_FALSE(none->engineRunning);
}

TEST_F(VehicleFixture, GroundedWhenAnyAxleIs) {
    Car car = BuildCar({.body = false, .wheels = false});
    EXPECT_FALSE(car.controller->IsGrounded());
    // Set by hand and queried without a frame in between, which shows that the axles are asked at
    // the time of the call. One grounded axle out of two is enough.
    car.rear->isGrounded = true;
    EXPECT_TRUE(car.controller->IsGrounded());
}

TEST_F(VehicleFixture, CollisionsAreAnnouncedOnEntryAndWhileTouching) {
    Car car = BuildCar({.body = false, .wheels = false});
    std::vector<TORVA_CarController*> seen;
    // The handler writes to a local vector by reference, so it is unsubscribed before the test
    // ends.
    const auto id = TORVA_Events::OnTORVACollision.Subscribe(
        [&](TORVA_CarController* c, const engine::Collision&) { seen.push_back(c); });
    engine::Collision collision;
    car.controller->OnCollisionEnter(collision);
    car.controller->OnCollisionStay(collision);
    car.controller->OnCollisionExit(collision);
    // Two entries for three calls: entering and staying are announced, leaving is not.
    EXPECT_EQ(seen, (std::vector<TORVA_CarController*>{car.controller, car.controller}));
    TORVA_Events::OnTORVACollision.Unsubscribe(id);
}

// Drives the car up to speed, then compares the engine speed imposed by the wheels in three
// states: in gear, with the clutch pressed, and in neutral.
TEST_F(VehicleFixture, WheelsImposeEngineSpeedOnlyThroughAnEngagedGear) {
    Floor();
    Car car = BuildCar();
    // The test writes the input stage's outputs itself, so the stage must not shape them.
    car.input->SetEnabled(false);
    car.input->throttleInput = 1.0f;
    Frame(120);
    car.input->throttleInput = 0.0f;
    Frame(5);
    const TORVA_CarController& c = *car.controller;
    // Measure in gear: a shift may be under way when the throttle lifts.
    for (int i = 0; i < 100 && (c.shiftingNow || c.gearInput_V < 1.0f); ++i) Frame(1);
    // Both conditions must hold before measuring: out of gear or nearly at rest, the comparison
    // below would say little about the ratios.
    ASSERT_EQ(c.gearInput_V, 1.0f);
    ASSERT_GT(c.wheelRPM2Speed, 10.0f);
    // Engaged: the powered wheels' rotation through gear and final drive.
    const float w = (std::fabs(car.physicalWheels[2]->rpm()) + std::fabs(car.physicalWheels[3]->rpm())) / 2.0f;
    // The margin is a tenth of the wheel speed because the controller reads the wheels at an
    // earlier moment than the test does. For instance, 100 rpm through 3.73 and 1.66 with the
    // clutch engaged gives about 619, give or take 10.
    EXPECT_NEAR(c.tractionWheelRPM2EngineRPM,
                w * c.differentialRatio * c.currentGearRatio * (1.0f - c.clutchInput_V), w * 0.1f);

    // Leaves the clutch to the pedal alone. The long wait lets it travel all the way to 1, where
    // the factor 1 - clutch becomes exactly 0.
    car.clutch->automaticClutch = false;
    car.input->clutchInput = 1.0f; // pedal down
    Frame(100);
    EXPECT_EQ(c.clutchInput_V, 1.0f);
    EXPECT_EQ(c.tractionWheelRPM2EngineRPM, 0.0f);

    // The pedal is released first, so that only neutral can explain the zero that follows.
    car.input->clutchInput = 0.0f;
    car.gearbox->ShiftToN();
    Frame(100);
    EXPECT_EQ(c.gearInput_V, 0.0f);
    EXPECT_EQ(c.tractionWheelRPM2EngineRPM, 0.0f);
    EXPECT_GT(c.wheelRPM2Speed, 1.0f); // still rolling
}
