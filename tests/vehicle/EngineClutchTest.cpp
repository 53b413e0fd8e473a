// The engine and the clutch on a hand-built vehicle, ticked frame by frame.
#include "VehicleFixture.h"

#include <cmath>
#include <limits>

namespace {

// The critically damped smoothing, written out independently of the engine's
// helper: the stages must use exactly this with the given smooth time and step.
float Smooth(float current, float target, float& velocity, float smoothTime, float dt) {
    if (!(dt > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float adjusted = current - change;
    const float t = (velocity + omega * change) * dt;
    velocity = (velocity - omega * t) * e;
    float output = adjusted + (change + t) * e;
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = 0.0f;
    }
    return output;
}

class EngineTest : public VehicleFixture {
protected:
    // Root, input and engine only: without a gearbox the engine revs freely.
    void SetUp() override {
        VehicleFixture::SetUp();
        root = Child(nullptr, "Car");
        car = root->AddComponent<TORVA_CarController>();
        input = AddChild<TORVA_Input>(root, "Input");
        input->SetEnabled(false); // the tests write its outputs themselves
        eng = AddChild<TORVA_Engine>(root, "Engine");
    }
    // Fixed fuel and speed: only the physics-step half of the engine runs.
    void Hold(float rpm, float fuel) {
        eng->overrideEngineRPM = true;
        eng->OverrideRPM(rpm);
        eng->fuelInput = fuel;
    }

    engine::SceneObject* root = nullptr;
    TORVA_CarController* car = nullptr;
    TORVA_Input* input = nullptr;
    TORVA_Engine* eng = nullptr;
};

} // namespace

TEST_F(EngineTest, IdleControlFadesOutAThirdAboveIdle) {
    ASSERT_FLOAT_EQ(eng->minEngineRPM, 750.0f);
    struct Case {
        float rpm, throttle, idle, fuel;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f},    {500.0f, 0.0f, 0.5f, 0.5f},  {750.0f, 0.0f, 0.25f, 0.25f},
        {1000.0f, 0.0f, 0.0f, 0.0f}, {1500.0f, 0.3f, 0.0f, 0.3f}, {500.0f, 0.7f, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rpm " << c.rpm << " throttle " << c.throttle);
        eng->engineRPM = c.rpm;
        input->throttleInput = c.throttle;
        FrameWithoutPhysics();
        EXPECT_NEAR(eng->idleInput, c.idle, 1e-6f);
        EXPECT_NEAR(eng->fuelInput, c.fuel, 1e-6f);
    }
    // A stopped engine gets nothing, idle control included.
    eng->engineRunning = false;
    eng->engineRPM = 0.0f;
    input->throttleInput = 1.0f;
    FrameWithoutPhysics();
    EXPECT_EQ(eng->idleInput, 0.0f);
    EXPECT_EQ(eng->fuelInput, 0.0f);
}

TEST_F(EngineTest, FreeEngineIntegratesFuelAndFrictionAndSmoothsWithItsInertia) {
    input->throttleInput = 1.0f;
    Frame(); // the first step ran before any fuel was computed
    float wanted = eng->wantedEngineRPMRaw;
    float rpm = eng->engineRPM;
    float velocity = eng->engineVelocity;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        Frame();
        // Full fuel, no load: +7000/s, friction -0.2 x 7000/s.
        wanted = std::clamp(wanted + kStep * 7000.0f - 0.2f * 7000.0f * kStep, 0.0f, 7000.0f);
        rpm = Smooth(rpm, wanted, velocity, 0.15f, kStep);
        EXPECT_NEAR(eng->wantedEngineRPMRaw, wanted, 0.01f);
        EXPECT_NEAR(eng->engineRPM, rpm, 0.01f);
        EXPECT_LT(eng->engineRPM, eng->wantedEngineRPMRaw); // critically damped: it never overtakes
    }
    // The snapshot carries this frame's engine speed.
    EXPECT_EQ(car->engineRPM, eng->engineRPM);
}

TEST_F(EngineTest, RevLimiterCutsFuelFromTheFrameAfterItReachesTheLimit) {
    input->throttleInput = 1.0f;
    bool sawCut = false;
    bool sawRelease = false;
    float highest = 0.0f;
    for (int i = 0; i < 400 && !sawRelease; ++i) {
        const bool wasCut = eng->cutFuel;
        const float fuelOfThisStep = eng->fuelInput;
        Frame();
        highest = std::max(highest, eng->engineRPM);
        if (!wasCut && eng->cutFuel) {
            SCOPED_TRACE("limiter engaged");
            sawCut = true;
            EXPECT_GE(eng->engineRPM, 0.975f * 7000.0f);
            EXPECT_EQ(fuelOfThisStep, 1.0f); // the step that reached the limit still had fuel
            EXPECT_EQ(eng->fuelInput, 0.0f); // the frame after has none
        }
        if (wasCut && !eng->cutFuel) {
            SCOPED_TRACE("limiter released");
            sawRelease = true;
            EXPECT_LT(eng->engineRPM, 6825.0f);
            EXPECT_EQ(eng->fuelInput, 1.0f);
        }
    }
    EXPECT_TRUE(sawCut);
    EXPECT_TRUE(sawRelease);
    EXPECT_LT(highest, 7000.0f);
}

TEST_F(EngineTest, WithoutTheLimiterFuelStopsAtMaximumSpeed) {
    eng->engineRevLimiter = false;
    eng->engineRPM = 7000.0f;
    input->throttleInput = 1.0f;
    FrameWithoutPhysics();
    EXPECT_EQ(eng->fuelInput, 0.0f);
    EXPECT_FALSE(eng->cutFuel);
}

TEST_F(EngineTest, TurboBoostsWithSpeedAndFuel) {
    eng->turboCharged = true;
    struct Case {
        float rpm, fuel, psi, factor;
    };
    const Case cases[] = {
        {3500.0f, 1.0f, 0.0f, 1.0f},  // half speed: no spool yet
        {5250.0f, 1.0f, 6.0f, 1.375f}, {7000.0f, 1.0f, 12.0f, 1.75f}, {7000.0f, 0.5f, 6.0f, 1.375f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rpm " << c.rpm << " fuel " << c.fuel);
        Hold(c.rpm, c.fuel);
        Frame();
        EXPECT_NEAR(eng->turboChargePsi, c.psi, 1e-4f);
        const float plain = eng->NMCurve.Evaluate(c.rpm) * 300.0f * c.fuel;
        EXPECT_NEAR(eng->producedTorqueAsNM, plain * c.factor, 1e-3f);
    }
    EXPECT_NEAR(eng->NMCurve.Evaluate(7000.0f) * 300.0f * 1.75f, 446.25f, 1e-3f);
}

TEST_F(EngineTest, ClosingTheThrottleOnBoostBlowsOffForOneStep) {
    eng->turboCharged = true;
    Hold(7000.0f, 1.0f);
    Frame();
    ASSERT_NEAR(eng->turboChargePsi, 12.0f, 1e-4f);
    EXPECT_FALSE(eng->turboBlowOut);
    eng->fuelInput = 0.0f;
    Frame();
    EXPECT_TRUE(eng->turboBlowOut);
    Frame();
    EXPECT_FALSE(eng->turboBlowOut); // the boost is no longer falling
    // Switching the turbo off, or the engine, drops the boost at once.
    eng->fuelInput = 1.0f;
    Frame();
    eng->turboCharged = false;
    Frame();
    EXPECT_EQ(eng->turboChargePsi, 0.0f);
}

TEST_F(EngineTest, MultiplyScalesExactlyOneStep) {
    Hold(4500.0f, 1.0f);
    Frame();
    const float normal = eng->producedTorqueAsNM;
    ASSERT_NEAR(normal, 300.0f, 1e-3f);
    eng->Multiply(2.0f);
    Frame();
    EXPECT_EQ(eng->producedTorqueAsNM, 2.0f * normal);
    Frame();
    EXPECT_EQ(eng->producedTorqueAsNM, normal);
}

TEST_F(EngineTest, WheelsThatOutrunTheEngineFadeItsTorque) {
    struct Case {
        float imposed, factor; // rev/min imposed by the wheels at an engine speed of 3000
    };
    const Case cases[] = {{2000.0f, 1.0f}, {3000.0f, 1.0f}, {4750.0f, 0.5f}, {6500.0f, 0.0f}, {9000.0f, 0.0f}};
    Hold(3000.0f, 1.0f);
    Frame();
    const float free = eng->producedTorqueAsNM;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imposed);
        // Read in the physics step, before this frame's snapshot replaces it.
        car->tractionWheelRPM2EngineRPM = c.imposed;
        Frame();
        EXPECT_NEAR(eng->producedTorqueAsNM, free * c.factor, 1e-3f);
    }
}

TEST_F(EngineTest, StartEngineCranksForOneSecondWithoutFuel) {
    eng->engineRunning = false;
    input->throttleInput = 1.0f;
    eng->StartEngine();
    EXPECT_TRUE(eng->engineStarting);
    EXPECT_FALSE(eng->engineRunning);
    Frame(25);
    eng->StartEngine(); // already cranking: the wait is not restarted
    Frame(24);
    EXPECT_TRUE(eng->engineStarting);
    EXPECT_EQ(eng->fuelInput, 0.0f);
    EXPECT_TRUE(car->engineStarting);
    Frame();
    EXPECT_TRUE(eng->engineRunning);
    EXPECT_FALSE(eng->engineStarting);
    Frame();
    EXPECT_EQ(eng->fuelInput, 1.0f);
    // A running engine ignores the request.
    eng->StartEngine();
    EXPECT_FALSE(eng->engineStarting);
}

TEST_F(EngineTest, SwitchingTheComponentOffAndOnReloadsIt) {
    eng->turboCharged = true;
    input->throttleInput = 1.0f;
    Frame(200);
    ASSERT_GT(eng->engineRPM, 3500.0f);
    ASSERT_GT(eng->turboChargePsi, 0.0f);
    eng->SetEnabled(false);
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        eng->engineRunning = running;
        eng->SetEnabled(true);
        EXPECT_EQ(eng->fuelInput, 0.0f);
        EXPECT_EQ(eng->idleInput, 0.0f);
        EXPECT_EQ(eng->turboChargePsi, 0.0f);
        EXPECT_EQ(eng->turboChargePsi_Old, 0.0f);
        EXPECT_EQ(eng->producedTorqueAsNM, 0.0f);
        EXPECT_FALSE(eng->cutFuel);
        EXPECT_EQ(eng->engineRPM, running ? 750.0f : 0.0f);
        EXPECT_EQ(eng->wantedEngineRPMRaw, running ? 750.0f : 0.0f);
        EXPECT_EQ(eng->engineRunning, running);
        eng->SetEnabled(false);
    }
}

namespace {

class ClutchTest : public VehicleFixture {
protected:
    void SetUp() override {
        VehicleFixture::SetUp();
        car = BuildCar({.body = false, .wheels = false});
        car.gearbox->transmissionType = TORVA_Gearbox::TransmissionType::Manual;
        car.rear->isPower = true; // so the throttle the vehicle applies is read from the rear axle
        Frame();
    }
    // Engine speed held from outside; the clutch reads it through the snapshot.
    void EngineAt(float rpm) {
        car.engine->overrideEngineRPM = true;
        car.engine->OverrideRPM(rpm);
    }
    Car car;
};

} // namespace

TEST_F(ClutchTest, AutomaticClutchEngagesAboveEngageSpeedWithThrottleOrRolling) {
    struct Case {
        const char* name;
        float rpm, throttle, speed, raw;
    };
    const Case cases[] = {
        {"idle", 800.0f, 1.0f, 0.0f, 1.0f},          {"at engage speed", 1000.0f, 1.0f, 0.0f, 1.0f},
        {"throttle", 1200.0f, 0.1f, 0.0f, 0.0f},     {"too little throttle", 1200.0f, 0.09f, 0.0f, 1.0f},
        {"coasting fast", 1200.0f, 0.0f, 10.5f, 0.0f}, {"coasting slowly", 1200.0f, 0.0f, 10.0f, 1.0f},
        {"reversing fast", 1200.0f, 0.0f, -11.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineAt(c.rpm);
        car.input->throttleInput = c.throttle;
        car.controller->speed = c.speed; // no body: the snapshot keeps it
        Frame(2);
        EXPECT_EQ(car.clutch->clutchInputRaw, c.raw);
    }
}

TEST_F(ClutchTest, ClutchPositionFollowsTheSmoothingOverFourTimesItsInertia) {
    EngineAt(3000.0f);
    car.input->throttleInput = 1.0f;
    Frame(); // the vehicle's applied throttle arrives one frame late
    float position = car.clutch->clutchInput;
    float velocity = car.clutch->velocity;
    ASSERT_EQ(position, 1.0f);
    bool snapped = false;
    for (int i = 0; i < 200 && !snapped; ++i) {
        SCOPED_TRACE(i);
        Frame(1, 0.016f);
        float expected = Smooth(position, 0.0f, velocity, 0.125f * 4.0f, 0.016f);
        if (expected < 0.05f) {
            expected = 0.0f;
            snapped = true;
        }
        EXPECT_NEAR(car.clutch->clutchInput, expected, 1e-5f);
        position = car.clutch->clutchInput;
    }
    EXPECT_TRUE(snapped);
    EXPECT_EQ(car.clutch->clutchInput, 0.0f);
}

TEST_F(ClutchTest, NearlyDisengagedSnapsToExactlyOne) {
    EngineAt(3000.0f);
    car.clutch->overrideClutch = true;
    car.clutch->OverrideInput(0.96f);
    car.clutch->overrideClutch = false;
    car.input->throttleInput = 0.0f;
    car.controller->speed = 0.0f;
    Frame();
    EXPECT_EQ(car.clutch->clutchInput, 1.0f);
}

TEST_F(ClutchTest, StallingEngineReleasesTheClutchAtOnce) {
    EngineAt(3000.0f);
    car.input->throttleInput = 1.0f;
    Frame(150);
    ASSERT_EQ(car.clutch->clutchInput, 0.0f);
    EngineAt(600.0f); // below engage speed, above half of it: smoothed out
    Frame();
    EXPECT_GT(car.clutch->clutchInput, 0.0f);
    EXPECT_LT(car.clutch->clutchInput, 0.5f);
    EngineAt(499.0f); // below half: out in one frame
    Frame();
    EXPECT_EQ(car.clutch->clutchInput, 1.0f);
}

TEST_F(ClutchTest, ShiftingAndHandbrakingForceTheClutchOut) {
    EngineAt(3000.0f);
    car.input->throttleInput = 1.0f;
    Frame(150);
    ASSERT_EQ(car.clutch->clutchInputRaw, 0.0f);

    car.gearbox->ShiftUp();
    Frame(2); // the snapshot shows the shift, then the clutch reads it
    EXPECT_EQ(car.clutch->clutchInputRaw, 1.0f);
    Frame(60);
    ASSERT_FALSE(car.gearbox->shiftingNow);
    ASSERT_EQ(car.clutch->clutchInputRaw, 0.0f);

    car.input->handbrakeInput = 0.74f;
    Frame(3);
    EXPECT_EQ(car.clutch->clutchInputRaw, 0.0f);
    car.input->handbrakeInput = 0.75f;
    Frame(3);
    EXPECT_EQ(car.clutch->clutchInputRaw, 1.0f);

    car.clutch->forceToNeutralWhileHandbraking = false;
    Frame();
    EXPECT_EQ(car.clutch->clutchInputRaw, 0.0f);
}

TEST_F(ClutchTest, ManualClutchFollowsThePedalAndPassesItsShareOfTorque) {
    car.clutch->automaticClutch = false;
    EngineAt(3000.0f);
    car.engine->fuelInput = 1.0f; // held: the engine keeps sending torque
    car.input->clutchInput = 0.3f;
    Frame(250);
    EXPECT_NEAR(car.clutch->clutchInput, 0.3f, 1e-4f);
    ASSERT_GT(car.clutch->receivedTorqueAsNM, 100.0f);
    EXPECT_NEAR(car.clutch->producedTorqueAsNM, car.clutch->receivedTorqueAsNM * 0.7f, 0.05f);
    // What the clutch passes is what the gearbox receives.
    EXPECT_EQ(car.gearbox->receivedTorqueAsNM, car.clutch->producedTorqueAsNM);
}

TEST_F(ClutchTest, EngagedClutchStallsTheEngineUnlessTheAutomaticClutchLetsGo) {
    // The wheels stand still, so an engaged clutch drags the engine to a stop.
    car.clutch->automaticClutch = false;
    car.input->clutchInput = 0.0f;
    Frame(100);
    EXPECT_LT(car.engine->engineRPM, 100.0f);

    car.engine->SetEnabled(false);
    car.engine->SetEnabled(true); // back at idle
    car.clutch->automaticClutch = true;
    car.input->clutchInput = 0.0f;
    Frame(200);
    EXPECT_GT(car.engine->engineRPM, 750.0f);
    EXPECT_LT(car.engine->engineRPM, 1000.0f);
    EXPECT_EQ(car.clutch->clutchInput, 1.0f);
}

TEST_F(ClutchTest, TimeScaleZeroLeavesTheDrivetrainAsItIs) {
    struct Snapshot {
        float rpm, wanted, engineVelocity, fuel, clutch, clutchVelocity, raw, lastShifted, steer;
        int gear;
        bool operator==(const Snapshot&) const = default;
    };
    auto take = [&] {
        return Snapshot{car.engine->engineRPM,    car.engine->wantedEngineRPMRaw, car.engine->engineVelocity,
                        car.engine->fuelInput,    car.clutch->clutchInput,        car.clutch->velocity,
                        car.clutch->clutchInputRaw, car.gearbox->lastTimeShifted,   car.front->steerAngle,
                        car.gearbox->currentGear};
    };
    auto finite = [](const Snapshot& s) {
        for (float f : {s.rpm, s.wanted, s.engineVelocity, s.fuel, s.clutch, s.clutchVelocity, s.raw, s.lastShifted,
                        s.steer})
            if (!std::isfinite(f)) return false;
        return true;
    };
    // Once at rest (clutch out at idle), once with the clutch on its way in.
    for (int throttleFrames : {0, 8}) {
        SCOPED_TRACE(throttleFrames);
        car.input->throttleInput = throttleFrames ? 1.0f : 0.0f;
        car.input->steerInput = 0.5f;
        Frame(throttleFrames ? throttleFrames : 50);
        engine::Time::SetTimeScale(0.0f);
        Frame(); // the paused frame settles the snapshot copies
        const Snapshot before = take();
        Frame(20);
        EXPECT_TRUE(finite(take()));
        EXPECT_EQ(take(), before);
        engine::Time::SetTimeScale(1.0f);
        Frame(20);
        EXPECT_TRUE(finite(take()));
    }
}
