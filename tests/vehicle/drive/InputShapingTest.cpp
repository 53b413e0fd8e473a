// The vehicle's input component shaping the input manager's record into the
// six driving inputs: clamping, control changes, automatic reverse, the
// throttle cut and the reverse swap, counter-steering, the limiter and the
// curve. The record is the manager's own, handed in through its override so
// it can carry values no device gives.
#include "DriveFixture.h"

#include "platform/math/AnimationCurve.h"
#include "vehicle/core/TORVA_Input.h"
#include "vehicle/core/TORVA_WheelCollider.h"

#include <cmath>
#include <memory>

namespace {

class InputShaping : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        record = std::make_shared<TORVA_Inputs>();
        TORVA_InputManager::Instance()->OverrideInputs(record);
    }
    // A root with only an input component: no gearbox, body or wheels, so
    // speed and the shift flags are the test's to set.
    TORVA_CarController* BareRoot() {
        engine::SceneObject* root = vehicletest::Child(nullptr, "Bare");
        auto* controller = root->AddComponent<TORVA_CarController>();
        bare = vehicletest::AddChild<TORVA_Input>(root, "Input");
        return controller;
    }
    static engine::AnimationCurve Flat(float value) {
        return engine::AnimationCurve::FromPoints({{0.0f, value}, {200.0f, value}});
    }
    void Pedals(float throttle, float brake, float steer = 0.0f) {
        record->throttleInput = throttle;
        record->brakeInput = brake;
        record->steerInput = steer;
    }

    std::shared_ptr<TORVA_Inputs> record;
    TORVA_Input* bare = nullptr;
};

} // namespace

TEST_F(InputShaping, EveryOutputIsClampedToItsRange) {
    BareRoot();
    bare->overrideExternalInputs = true; // the clamping stage alone
    struct Case {
        const char* name;
        TORVA_Inputs in;
        float throttle, brake, steer, handbrake, clutch, nos;
    };
    const Case cases[] = {
        {"past the top", {1.4f, 1.2f, 2.0f, 3.0f, 1.5f, 9.0f, {}}, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"below the bottom", {-0.3f, -1.0f, -2.0f, -1.0f, -2.0f, -0.5f, {}}, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f},
        {"inside", {0.25f, 0.5f, -0.75f, 0.1f, 0.2f, 0.3f, {}}, 0.25f, 0.5f, -0.75f, 0.1f, 0.2f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *record = c.in;
        Frame();
        EXPECT_EQ(bare->throttleInput, c.throttle);
        EXPECT_EQ(bare->brakeInput, c.brake);
        EXPECT_EQ(bare->steerInput, c.steer);
        EXPECT_EQ(bare->handbrakeInput, c.handbrake);
        EXPECT_EQ(bare->clutchInput, c.clutch);
        EXPECT_EQ(bare->nosInput, c.nos);
    }
    // With the conveniences running too: a standing vehicle keeps the clamped values.
    bare->overrideExternalInputs = false;
    *record = TORVA_Inputs(1.4f, 0.0f, -2.0f, 0.0f, 0.0f, 0.0f, {});
    Frame();
    EXPECT_EQ(bare->throttleInput, 1.0f);
    EXPECT_EQ(bare->steerInput, -1.0f);
}

TEST_F(InputShaping, TakingControlAwayZeroesTheRecordAtOnceUntilOneIsHandedIn) {
    TORVA_CarController* root = BareRoot();
    Pedals(0.8f, 0.0f, 0.4f);
    Frame();
    EXPECT_EQ(bare->inputs, record) << "the manager's own record, not a copy";
    EXPECT_EQ(bare->throttleInput, 0.8f);

    root->canControl = false;
    Frame();
    EXPECT_EQ(bare->throttleInput, 0.0f) << "the same frame";
    EXPECT_EQ(bare->steerInput, 0.0f);
    EXPECT_EQ(record->throttleInput, 0.8f) << "the manager's record is left alone";
    Frame(10);
    EXPECT_EQ(bare->throttleInput, 0.0f);

    auto own = std::make_shared<TORVA_Inputs>(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, engine::Vector2{});
    bare->OverrideInputs(own);
    Frame();
    EXPECT_EQ(bare->throttleInput, 0.5f);

    // Handing control back replaces the handed-in record by a zeroed one, which stays while overridden.
    root->canControl = true;
    Frame();
    EXPECT_EQ(bare->throttleInput, 0.0f);
    bare->DisableOverrideInputs();
    Frame();
    EXPECT_EQ(bare->throttleInput, 0.8f);

    // An AI at the wheel (external control) gets the same treatment.
    root->externalControl = true;
    Frame();
    EXPECT_EQ(bare->throttleInput, 0.0f);
}

TEST_F(InputShaping, HoldingTheBrakeAtAStandstillEngagesReverseOnceWithAnAutomaticGearbox) {
    vehicletest::Car car = DrivenCar();
    TORVA_Gearbox& g = *car.gearbox;
    ASSERT_EQ(g.transmissionType, TORVA_Gearbox::TransmissionType::Automatic);
    Roll(car, 0.5f);
    Pedals(0.0f, 0.8f);
    FrameWithoutPhysics();
    EXPECT_TRUE(g.reverseGearEngaged);
    EXPECT_TRUE(g.shiftingNow);
    // Past the shift: reversing, and nothing more is asked while the brake stays held.
    for (int i = 0; i < 40; ++i) {
        Roll(car, 0.5f);
        FrameWithoutPhysics(0.019f);
    }
    EXPECT_TRUE(car.controller->reversingNow);
    EXPECT_FALSE(g.shiftingNow);
    // Reversing, the brake pedal drives and the throttle pedal brakes.
    EXPECT_EQ(car.input->throttleInput, 0.8f);
    EXPECT_EQ(car.input->brakeInput, 0.0f);

    struct Case {
        const char* name;
        float kmh;
        bool staysInReverse;
    };
    for (const Case& c : {Case{"backing up fast: nothing", -3.0f, true}, Case{"nearly stopped: first gear", -0.5f, false}}) {
        SCOPED_TRACE(c.name);
        Roll(car, c.kmh);
        Pedals(0.0f, 0.5f); // released below 0.75
        FrameWithoutPhysics();
        EXPECT_EQ(g.reverseGearEngaged, c.staysInReverse);
        EXPECT_EQ(g.shiftingNow, !c.staysInReverse);
    }
}

TEST_F(InputShaping, OnlyTheAutomaticGearboxReversesByItselfAndSwapsThePedals) {
    using T = TORVA_Gearbox::TransmissionType;
    struct Case {
        const char* name;
        T type;
        bool reverses;
    };
    const Case cases[] = {
        {"Automatic", T::Automatic, true},
        {"Automatic_DNRP", T::Automatic_DNRP, false},
        {"Manual", T::Manual, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vehicletest::Car car = DrivenCar();
        car.gearbox->transmissionType = c.type;
        Roll(car, 0.0f);
        Pedals(0.0f, 0.9f);
        FrameWithoutPhysics();
        EXPECT_EQ(car.gearbox->reverseGearEngaged, c.reverses);

        // In reverse by other means, the pedals swap only for the automatic.
        car.gearbox->reverseGearEngaged = true;
        Pedals(0.0f, 0.6f);
        FrameWithoutPhysics(); // the root sees reverse from here on
        FrameWithoutPhysics();
        EXPECT_EQ(car.input->throttleInput, c.reverses ? 0.6f : 0.0f);
        EXPECT_EQ(car.input->brakeInput, c.reverses ? 0.0f : 0.6f);
        engine::Destroy(car.root);
        Frame();
    }
}

TEST_F(InputShaping, AShiftCutsTheThrottleButWhileReversingTheBrakePedalStillDrives) {
    TORVA_CarController* root = BareRoot();
    struct Case {
        const char* name;
        bool shifting, reversing, cut;
        float throttle, brake; // expected outputs for pedals throttle 0.7, brake 0.4
    };
    const Case cases[] = {
        {"cruising", false, false, true, 0.7f, 0.4f},
        {"shifting", true, false, true, 0.0f, 0.4f},
        {"shifting, cut switched off", true, false, false, 0.7f, 0.4f},
        {"reversing without a gearbox", false, true, true, 0.4f, 0.7f},
        {"reversing through a shift", true, true, true, 0.4f, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->shiftingNow = c.shifting;
        root->reversingNow = c.reversing;
        bare->cutThrottleWhenShifting = c.cut;
        Pedals(0.7f, 0.4f);
        Frame();
        EXPECT_EQ(bare->throttleInput, c.throttle);
        EXPECT_EQ(bare->brakeInput, c.brake);
    }
}

TEST_F(InputShaping, CounterSteeringTheLimiterAndTheCurveShapeTheSteering) {
    vehicletest::Car car = DrivenCar();
    struct Case {
        const char* name;
        float kmh;
        float frontSlip, rearSlip;
        float steer;
        bool counter, limiter;
        float curve; // flat multiplier
        float expectSteer, expectCounter;
    };
    const Case cases[] = {
        // 0.5 + 0.2 x (1 - 0.5); below 5 km/h neither the limiter nor the curve.
        {"counter-steering at a crawl", 4.9f, 0.4f, 0.4f, 0.5f, true, true, 0.5f, 0.6f, 0.2f},
        {"below 5 km/h the curve is skipped", 4.9f, 0.0f, 0.0f, 0.8f, true, true, 0.5f, 0.8f, 0.0f},
        {"from 5 km/h: limited by the slip, then curved", 5.0f, 0.3f, 0.3f, 1.0f, false, true, 0.5f, 0.35f, 0.0f},
        {"limited the other way", 30.0f, -0.3f, -0.3f, -1.0f, false, true, 1.0f, -0.7f, 0.0f},
        {"sliding: steers into the slide whatever the driver asks", 30.0f, -1.5f, -1.5f, 1.0f, false, true, 1.0f,
         -0.5f, 0.0f},
        {"sliding, steering the other way", 30.0f, -1.5f, -1.5f, -1.0f, false, true, 1.0f, -0.5f, 0.0f},
        {"limiter off: the curve at any speed", 2.0f, 0.0f, 0.0f, 1.0f, false, false, 0.5f, 0.5f, 0.0f},
        // A preset's curve of a multiplier above 1 is held to full lock.
        {"a curve above 1 stops at full lock", 10.0f, 0.0f, 0.0f, 0.8f, false, true, 40.0f, 1.0f, 0.0f},
        {"and at full lock the other way", 10.0f, 0.0f, 0.0f, -0.5f, false, false, 40.0f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TORVA_Input& in = *car.input;
        in.counterSteering = c.counter;
        in.steeringLimiter = c.limiter;
        in.counterSteerFactor = 0.5f;
        in.steeringCurve = Flat(c.curve);
        for (int i = 0; i < 4; ++i) car.wheels[i]->wheelSlipAmountSideways = i < 2 ? c.frontSlip : c.rearSlip;
        Roll(car, c.kmh);
        Pedals(0.0f, 0.0f, c.steer);
        FrameWithoutPhysics();
        ASSERT_FLOAT_EQ(car.controller->speed, c.kmh);
        EXPECT_FLOAT_EQ(in.steerInput, c.expectSteer);
        EXPECT_FLOAT_EQ(in.steerInputCounter, c.expectCounter);
    }
}

TEST_F(InputShaping, OverridingExternalInputsSkipsTheConveniences) {
    TORVA_CarController* root = BareRoot();
    bare->overrideExternalInputs = true;
    root->reversingNow = true;
    root->shiftingNow = true;
    Pedals(0.7f, 0.4f, 0.5f);
    Frame();
    EXPECT_EQ(bare->throttleInput, 0.7f);
    EXPECT_EQ(bare->brakeInput, 0.4f);
    EXPECT_EQ(bare->steerInput, 0.5f);
}
