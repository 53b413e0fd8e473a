// The differential's split and the axles' steering, braking, motor torque and
// anti-roll bar, on real wheels of a real body.
#include "VehicleFixture.h"

#include <cmath>

namespace {

using Type = TORVA_Differential::DifferentialType;

class DifferentialTest : public VehicleFixture {
protected:
    // A body floating in the air (no gravity, no floor) with one axle whose
    // wheels spin freely; the axle itself is off, so only the test turns them.
    void SetUp() override {
        VehicleFixture::SetUp();
        car = BuildCar({.body = true, .wheels = true, .input = false});
        car.body->SetUseGravity(false);
        // Only the differential under test: no gearbox torque arrives.
        car.gearbox->outputEvent.receivers().clear();
        car.rear->SetEnabled(false);
        car.differential->ReceiveOutput(TORVA_Output{100.0f});
        Frame();
    }
    // Spins the left and/or right rear wheel for a while; a wheel not spun is
    // held still by its brake.
    void Spin(bool left, bool right, int frames = 25) {
        for (int i = 0; i < frames; ++i) {
            for (int side = 0; side < 2; ++side) {
                TORVA_WheelCollider* w = car.wheels[2 + side];
                if (side == 0 ? left : right) {
                    w->AddMotorTorque(side == 0 ? 40.0f : 20.0f);
                } else {
                    w->AddBrakeTorque(5000.0f);
                }
            }
            Frame();
        }
    }
    float Produced() const { return 100.0f * 3.73f; }
    Car car;
};

} // namespace

TEST_F(DifferentialTest, WheelsAtRestSplitByType) {
    struct Case {
        Type type;
        float left, right; // shares of the produced torque
    };
    const Case cases[] = {{Type::Open, 0.5f, 0.5f},
                          {Type::Limited, 0.5f, 0.5f},
                          {Type::FullLocked, 0.0f, 1.0f}, // equal rates count as the left turning faster
                          {Type::Direct, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        car.differential->differentialType = c.type;
        Frame();
        EXPECT_EQ(car.differential->leftWheelRPM, 0.0f);
        EXPECT_EQ(car.differential->wheelSlipRatio, 0.0f); // not 0/0
        EXPECT_FLOAT_EQ(car.differential->producedTorqueAsNM, Produced());
        EXPECT_NEAR(car.differential->outputLeft, c.left * Produced(), 1e-3f);
        EXPECT_NEAR(car.differential->outputRight, c.right * Produced(), 1e-3f);
        EXPECT_EQ(car.rear->producedMotorTorqueNM_Left, car.differential->outputLeft);
        EXPECT_EQ(car.rear->producedMotorTorqueNM_Right, car.differential->outputRight);
        EXPECT_TRUE(car.rear->isPower);
    }
}

TEST_F(DifferentialTest, TheFasterWheelGivesTorqueToTheSlowerByType) {
    // One wheel spinning, the other held: the rotation difference is total.
    struct Case {
        Type type;
        float fasterShare, slowerShare;
    };
    const Case cases[] = {{Type::Open, -0.5f, 1.5f},
                          {Type::Limited, 0.3f, 0.7f}, // 80 % of the transfer suppressed
                          {Type::FullLocked, 0.0f, 1.0f},
                          {Type::Direct, 0.5f, 0.5f}};
    for (bool leftSpins : {true, false}) {
        Spin(leftSpins, !leftSpins);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "left spins " << leftSpins << " type " << static_cast<int>(c.type));
            car.differential->differentialType = c.type;
            Spin(leftSpins, !leftSpins, 1);
            const TORVA_Differential& d = *car.differential;
            ASSERT_GT(leftSpins ? d.leftWheelRPM : d.rightWheelRPM, 10.0f);
            ASSERT_EQ(leftSpins ? d.rightWheelRPM : d.leftWheelRPM, 0.0f);
            const float faster = leftSpins ? d.outputLeft : d.outputRight;
            const float slower = leftSpins ? d.outputRight : d.outputLeft;
            EXPECT_NEAR(faster, c.fasterShare * Produced(), 1e-3f);
            EXPECT_NEAR(slower, c.slowerShare * Produced(), 1e-3f);
        }
    }
}

TEST_F(DifferentialTest, SlipRatioIsTheRelativeDifferenceOfTheAbsoluteRates) {
    car.differential->differentialType = Type::Open;
    // Both wheels turning, the left one harder and backwards.
    for (int i = 0; i < 30; ++i) {
        car.wheels[2]->AddMotorTorque(-60.0f);
        car.wheels[3]->AddMotorTorque(15.0f);
        Frame();
    }
    const TORVA_Differential& d = *car.differential;
    const float left = std::fabs(car.physicalWheels[2]->rpm());
    const float right = std::fabs(car.physicalWheels[3]->rpm());
    ASSERT_GT(left, right);
    ASSERT_GT(right, 1.0f);
    EXPECT_NEAR(d.leftWheelRPM, left, left * 0.05f); // read a step earlier
    const float r = (d.leftWheelRPM - d.rightWheelRPM) / (d.leftWheelRPM + d.rightWheelRPM);
    EXPECT_NEAR(d.wheelSlipRatio, r, 1e-6f);
    EXPECT_NEAR(d.leftWheelSlipRatio, r, 1e-6f);
    EXPECT_NEAR(d.rightWheelSlipRatio, -r, 1e-6f);
    EXPECT_NEAR(d.outputLeft + d.outputRight, Produced(), 1e-3f); // the split keeps the total

    car.differential->differentialType = Type::Limited;
    car.differential->limitedSlipRatio = 50.0f;
    Frame();
    EXPECT_NEAR(d.wheelSlipRatio, 0.5f * (d.leftWheelRPM - d.rightWheelRPM) / (d.leftWheelRPM + d.rightWheelRPM),
                1e-6f);
}

TEST_F(DifferentialTest, SwitchedOffWheelsCountAsStillAndOverridesTakeOver) {
    Spin(true, false);
    car.wheels[2]->SetEnabled(false);
    Frame();
    EXPECT_EQ(car.differential->leftWheelRPM, 0.0f);

    car.differential->overrideDifferential = true;
    car.rear->isPower = false;
    car.differential->ReceiveOutput(TORVA_Output{900.0f}); // ignored while overridden
    car.differential->OverrideDifferential(120.0f, 80.0f);
    Frame();
    EXPECT_EQ(car.differential->receivedTorqueAsNM, 100.0f);
    EXPECT_EQ(car.differential->producedTorqueAsNM, 200.0f);
    EXPECT_TRUE(car.rear->isPower);
    EXPECT_EQ(car.rear->producedMotorTorqueNM_Left, 120.0f);
    EXPECT_EQ(car.rear->producedMotorTorqueNM_Right, 80.0f);

    car.differential->overrideDifferential = false;
    car.differential->connectedAxle = nullptr; // nothing to drive: nothing happens
    car.differential->ReceiveOutput(TORVA_Output{50.0f});
    Frame();
    EXPECT_EQ(car.differential->producedTorqueAsNM, 200.0f);
}

namespace {

class AxleTest : public VehicleFixture {
protected:
    void SetUp() override {
        VehicleFixture::SetUp();
        Floor();
        car = BuildCar();
        car.gearbox->outputEvent.receivers().clear(); // the axles' own torque only
        Frame(50); // settle on the floor
    }
    float Brake(int wheel) const { return car.physicalWheels[wheel]->brakeTorque(); }
    Car car;
};

} // namespace

TEST_F(AxleTest, SteeringMovesAtItsRateAndReachesTheTargetExactly) {
    car.input->steerInput = 1.0f;
    int steps = 0;
    float previous = car.front->steerAngle;
    while (car.front->steerAngle < 40.0f && steps < 100) {
        Frame();
        if (car.front->steerAngle == previous) continue; // the input is still on its way
        ++steps;
        EXPECT_LE(car.front->steerAngle - previous, 3.0f + 1e-4f);
        previous = car.front->steerAngle;
    }
    EXPECT_EQ(steps, 14); // 13 steps of 3 degrees, then the last 1 degree
    EXPECT_EQ(car.front->steerAngle, 40.0f);
    // The wheels share the angle out by Ackermann factors; the left wheel is
    // on the outside of a right turn.
    const float outside = 3.14159265f / 180.0f * 2.55f * 20.695452f;
    EXPECT_NEAR(car.physicalWheels[0]->steerAngle(), 40.0f * outside, 1e-3f);
    EXPECT_EQ(car.physicalWheels[2]->steerAngle(), 0.0f); // the rear axle does not steer

    // A counter-steering rear axle at half the angle, and a slower rate.
    car.rear->isSteer = true;
    car.rear->steerMultiplier = -0.5f;
    car.front->steerSpeed = 0.5f;
    car.input->steerInput = 0.0f;
    Frame(3);
    EXPECT_NEAR(car.front->steerAngle, 40.0f - 1.5f * 2.0f, 1e-3f);
    EXPECT_NEAR(car.physicalWheels[3]->steerAngle(), -0.5f * car.rear->steerAngle * outside, 1e-3f);
}

TEST_F(AxleTest, BrakeIsSharedByTheWheelsAndScaledPerAxle) {
    car.input->brakeInput = 0.5f;
    Frame(3);
    EXPECT_FLOAT_EQ(car.front->producedBrakeTorqueNM, 1750.0f);
    EXPECT_FLOAT_EQ(Brake(0), 875.0f);
    EXPECT_FLOAT_EQ(Brake(1), 875.0f);
    EXPECT_FLOAT_EQ(Brake(2), 1750.0f * 0.65f * 0.5f);
    car.input->brakeInput = 0.0f;
    Frame(3);
    EXPECT_EQ(Brake(0), 0.0f);
}

TEST_F(AxleTest, HandbrakeActsFromOneFifthOfTheLever) {
    struct Case {
        float lever, perRearWheel;
    };
    for (const Case c : {Case{0.19f, 0.0f}, Case{0.2f, 0.2f * 3500.0f * 0.5f}, Case{1.0f, 1750.0f}}) {
        SCOPED_TRACE(c.lever);
        car.input->handbrakeInput = c.lever;
        Frame(3);
        EXPECT_NEAR(Brake(2), c.perRearWheel, 1e-2f);
        EXPECT_NEAR(Brake(3), c.perRearWheel, 1e-2f);
        EXPECT_EQ(Brake(0), 0.0f); // the front axle has no handbrake
    }
}

TEST_F(AxleTest, ParkHoldsEveryBrakedAxleWhateverThePedal) {
    car.gearbox->transmissionType = TORVA_Gearbox::TransmissionType::Automatic_DNRP;
    car.gearbox->automaticGearSelector = TORVA_Gearbox::SemiAutomaticDNRPGear::P;
    car.input->brakeInput = 0.0f;
    Frame(3);
    for (int w = 0; w < 4; ++w) EXPECT_FLOAT_EQ(Brake(w), 1750.0f) << w;
    // With the handbrake pulled too, the rear wheels get both at full.
    car.input->handbrakeInput = 0.3f;
    Frame(3);
    EXPECT_FLOAT_EQ(Brake(2), 3500.0f);
    EXPECT_FLOAT_EQ(Brake(0), 1750.0f);
}

TEST_F(AxleTest, MotorTorqueFollowsTheLastDeliveryWithoutCompounding) {
    car.rear->powerMultiplier = 0.5f;
    car.differential->overrideDifferential = true;
    car.differential->OverrideDifferential(100.0f, 60.0f);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        Frame();
        // Delivered once, sent every step at the axle's multiplier.
        EXPECT_FLOAT_EQ(car.physicalWheels[2]->motorTorque(), 50.0f);
        EXPECT_FLOAT_EQ(car.physicalWheels[3]->motorTorque(), 30.0f);
    }
    EXPECT_EQ(car.rear->producedMotorTorqueNM_Left, 100.0f);
    EXPECT_EQ(car.physicalWheels[0]->motorTorque(), 0.0f); // the front axle is not driven
}

TEST_F(AxleTest, GroundedFollowsTheWheels) {
    EXPECT_TRUE(car.front->isGrounded);
    EXPECT_TRUE(car.controller->IsGrounded());
    car.root->transform().SetPosition({0.0f, 5.0f, 0.0f});
    car.body->SetVelocity({});
    Frame(2);
    EXPECT_FALSE(car.front->isGrounded);
    EXPECT_FALSE(car.rear->isGrounded);
    EXPECT_FALSE(car.controller->IsGrounded());
}

TEST_F(AxleTest, AntiRollBarResistsBodyRoll) {
    // A steady sideways push high on the body rolls it; measure how far.
    auto rollUnderPush = [&](float antiroll) {
        car.front->antirollForce = antiroll;
        car.rear->antirollForce = antiroll;
        car.root->transform().SetPositionAndRotation({0.0f, 0.6f, 0.0f}, engine::Quaternion::Identity());
        car.body->SetVelocity({});
        car.body->SetAngularVelocity({});
        Frame(50);
        float roll = 0.0f;
        for (int i = 0; i < 50; ++i) {
            const engine::Vector3 top = car.root->transform().TransformPoint({0.0f, 1.2f, 0.0f});
            car.body->AddForceAtPosition(car.root->transform().right() * 3000.0f, top);
            Frame();
            roll = std::max(roll, std::fabs(car.root->transform().right().y));
        }
        return roll;
    };
    const float free = rollUnderPush(0.0f);
    const float stiff = rollUnderPush(60000.0f);
    EXPECT_GT(free, 0.01f);
    EXPECT_LT(stiff, free * 0.8f);
    EXPECT_TRUE(std::isfinite(car.root->transform().position().y));
}

TEST_F(AxleTest, SuspensionThatCannotTravelIsRefusedAndTheBarStaysFinite) {
    for (int w = 0; w < 4; ++w) car.physicalWheels[w]->SetSuspensionDistance(0.0f);
    EXPECT_GE(engine::Log::ErrorCount(), 4u);
    for (int w = 0; w < 4; ++w) EXPECT_GT(car.physicalWheels[w]->suspensionDistance(), 0.0f);
    car.front->antirollForce = 1e6f;
    car.rear->antirollForce = 1e6f;
    Frame(50);
    const engine::Vector3 p = car.root->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT(car.body->velocity().Magnitude(), 5.0f);
}
