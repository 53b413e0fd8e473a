// The four-wheel rig in a real Bullet world: what players notice first about
// vehicle physics — creep at rest, sliding when parked, braking, wheels sinking,
// tunnelling, and breakage at low physics rates.
#include "PhysicsFixture.h"

#include "platform/math/Mathf.h"

#include <cstring>
#include <vector>

using namespace engine;

namespace {

// Drives a simulated four-wheel rig over floors, slopes and ramps, and compares its pose, speed
// and wheel contacts with hand-derived limits. Tests build the ground, spawn the rig, let it
// settle, and only then measure, because the drop onto the suspension would otherwise count as
// movement. The world and the step length dt are shared through the fixture, so loops that repeat
// a scenario call ResetWorld() first, and the parameterised tests set dt before anything is
// simulated.
class WheelRigTest : public PhysicsFixture {
protected:
    // The caller owns the rig. Looping tests declare it inside the iteration, so it is destroyed
    // before the next ResetWorld().
    std::unique_ptr<FourWheelRig> SpawnRig(const Vector3& at, const FourWheelRigSettings& s = {},
                                           const Quaternion& q = Quaternion::Identity()) {
        return std::make_unique<FourWheelRig>(world(), At(at, q), s);
    }
    // How far the lowest point of any wheel (as drawn) is below the ground under it.
    float WorstSinking(const FourWheelRig& rig, std::uint32_t groundMask) {
        // If no ray finds ground this value is returned unchanged, which passes as "not sunk";
        // callers need a separate check that the wheels really touch.
        float worst = -1e9f;
        for (int i = 0; i < 4; ++i) {
            Vector3 p;
            Quaternion q;
            world().GetWheelWorldPose(rig.wheel(i), p, q);
            QueryHit h;
            // Starting 10 m above the wheel centre still finds the surface when the wheel is
            // already below it. The ray passes through the car on its way down, so the mask has to
            // leave out the car's own layer. With ground at 0, a centre at 0.33 and a radius of
            // 0.34, the result is 0.01 m of sinking.
            if (world().Raycast(p + Vector3(0, 10, 0), Vector3::Down(), h, 30.0f, groundMask))
                worst = std::max(worst, h.point.y - (p.y - rig.settings().wheelRadius));
        }
        return worst;
    }
};

TEST_F(WheelRigTest, SettlesOnFlatGroundAndThenStaysWithinAMillimetreForAMinute) {
    // The second run has a zero threshold, so stillness there has to come from the suspension and
    // tyres rather than from a sleeping body.
    for (float sleep : {0.005f, 0.0f}) {
        SCOPED_TRACE(sleep > 0.0f ? "allowed to sleep" : "kept awake");
        ResetWorld();
        CreateFloor(0.0f);
        FourWheelRigSettings s;
        s.sleepThreshold = sleep;
        auto rig = SpawnRig({0, 0.6f, 0}, s);
        Simulate(5.0f);
        EXPECT_EQ(rig->GroundedWheels(), 4);
        // Sprung weight is carried at the target position: the rig sits at its rest height.
        EXPECT_NEAR(rig->Position().y, rig->RestHeight(), 0.005f);
        const Vector3 settled = rig->Position();
        float worstJitter = 0.0f;
        // Distance is taken from one fixed position, not from step to step, so a slow drift adds
        // up over the minute and is caught.
        SimulateWhile(60.0f, [&](int) { worstJitter = std::max(worstJitter, Vector3::Distance(rig->Position(), settled)); });
        EXPECT_LT(worstJitter, 0.001f);
        WheelGroundHit hit;
        ASSERT_TRUE(world().GetWheelGroundHit(rig->wheel(0), hit));
        EXPECT_EQ(hit.forwardSlip, 0.0f); // no phantom slip at rest (no skid sound)
        EXPECT_EQ(hit.sidewaysSlip, 0.0f);
    }
}

TEST_F(WheelRigTest, BrakedOnAFifteenPercentSlopeHoldsAndRollsDownWhenReleased) {
    const float grade = 0.15f;
    CreateSlope(grade);
    FourWheelRigSettings s;
    s.sleepThreshold = 0.0f; // the grip must hold on its own, not by the body sleeping
    // A grade of 0.15 is about 8.5 degrees. The negative angle about the right axis lifts the
    // nose, so +z points uphill and rolling back lowers z.
    const Quaternion uphill = Quaternion::AngleAxis(-std::atan(grade) * Mathf::Rad2Deg, Vector3::Right());
    // The offset is rotated as well, which puts the rig 0.5 m from the surface along its normal
    // with all four wheels equally far from it.
    auto rig = SpawnRig(uphill * Vector3(0, 0.5f, 0), s, uphill);
    rig->SetBrakeTorque(2500.0f);
    Simulate(3.0f);
    const Vector3 parked = rig->Position();
    float worstCreep = 0.0f;
    SimulateWhile(60.0f, [&](int) { worstCreep = std::max(worstCreep, Vector3::Distance(rig->Position(), parked)); });
    EXPECT_LT(worstCreep, 0.01f);

    rig->SetBrakeTorque(0.0f);
    Simulate(3.0f);
    EXPECT_LT(rig->ForwardSpeed(), -1.0f); // rolling backwards, downhill
    EXPECT_LT(rig->Position().z, parked.z - 1.0f);
}

TEST_F(WheelRigTest, BrakingFromHundredJustBelowLockStopsWithinThePeakGripDistance) {
    const float g = 9.81f, mu = 1.0f, v0 = 100.0f / 3.6f;
    // Stopping distance at full grip, v²/(2·mu·g): 27.8 m/s gives about 39.3 m.
    const float ideal = v0 * v0 / (2.0f * mu * g);
    for (float share : {0.9f, 0.95f}) {
        SCOPED_TRACE(share);
        ResetWorld();
        CreateFloor(0.0f);
        auto rig = SpawnRig({0, 0.45f, 0});
        Simulate(1.0f);
        // Only the body receives this speed; the wheels have to be spun up by the road, so start
        // and speed are read after the short run that follows.
        world().SetVelocity(rig->body(), {0, 0, v0});
        Simulate(0.2f); // tyres up to speed
        const float start = rig->Position().z;
        const float speed = rig->ForwardSpeed();
        // Per-axle torque just below what each axle's tyres can carry at that deceleration.
        const FourWheelRigSettings& s = rig->settings();
        const float a = share * mu * g, h = rig->RestHeight(), m = s.mass;
        // Braking moves m·a·h/wheelBase of load from the rear axle to the front, and the outer 0.5
        // splits each axle between two wheels. The shift cancels over the whole car, so the four
        // brake forces add up to share·mu·m·g, which is the deceleration assumed in a.
        const float front = 0.5f * (0.5f * m * g + m * a * h / s.wheelBase);
        const float rear = 0.5f * (0.5f * m * g - m * a * h / s.wheelBase);
        rig->SetBrakeTorque(share * mu * front * s.wheelRadius, share * mu * rear * s.wheelRadius);
        int steps = 0;
        // The step limit ends the loop if the rig never comes to rest.
        while (rig->ForwardSpeed() > 0.01f && steps < 5000) {
            world().Step(dt);
            ++steps;
        }
        // Distance grows with the square of speed, so the ideal is rescaled to the speed measured
        // at the start. Braking at a 0.9 share needs about 1.11 times this, inside the 1.2 limit.
        const float expected = ideal * (speed * speed) / (v0 * v0);
        const float distance = rig->Position().z - start;
        EXPECT_GT(distance, 0.8f * expected);
        EXPECT_LT(distance, 1.2f * expected);
    }
}

// Adds the step length as a parameter. Each test copies GetParam() into dt first, otherwise it
// would run at the fixture's own step.
class WheelRigStepTest : public WheelRigTest, public ::testing::WithParamInterface<float> {};

TEST_P(WheelRigStepTest, NoWheelSinksThroughTheGroundOverARampAt250) {
    dt = GetParam();
    CreateFloor(0.0f, 2000.0f);
    ColliderDesc ramp;
    ramp.shape.type = ShapeType::Box;
    ramp.shape.size = {8.0f, 1.0f, 15.0f};
    const Quaternion q = Quaternion::AngleAxis(-10.0f, Vector3::Right());
    // The offset from box centre to near top edge is rotated with the box, so that edge sits level
    // with the floor at z = 100. The far end is then about 2.6 m high near z = 115.
    world().CreateCollider(ramp, At(Vector3(0, 0, 100) + q * Vector3(0, -0.5f, 7.5f), q));
    FourWheelRigSettings s;
    // Gives the body a layer of its own, which the mask passed to WorstSinking() excludes.
    s.bodyLayer = 8;
    auto rig = SpawnRig({0, 0.44f, 0}, s);
    Simulate(1.0f);
    world().SetVelocity(rig->body(), {0, 0, 250.0f / 3.6f});
    float worst = 0.0f;
    bool finite = true;
    SimulateWhile(8.0f, [&](int) {
        worst = std::max(worst, WorstSinking(*rig, ~(1u << 8)));
        // Tracked separately because std::max(worst, NaN) keeps worst, so a broken pose would not
        // show up in the sinking figure.
        finite = finite && rig->Position().IsFinite();
    });
    ASSERT_TRUE(finite);
    EXPECT_LT(worst, 0.01f);
    EXPECT_GT(rig->Position().z, 300.0f); // it went over, flew and drove on
    EXPECT_EQ(rig->GroundedWheels(), 4);
    EXPECT_NEAR(rig->Position().y, rig->RestHeight(), 0.05f);
}

TEST_P(WheelRigStepTest, ABodyAt200DoesNotPassThroughAThinWall) {
    dt = GetParam();
    ColliderDesc wall;
    wall.shape.type = ShapeType::Box;
    wall.shape.size = {10.0f, 10.0f, 0.2f};
    world().CreateCollider(wall, At({0, 0, 20}));
    BodyDesc b;
    b.mass = 1400.0f;
    // There is no floor in this scene; without gravity the body flies level into the wall.
    b.useGravity = false;
    const BodyId car = world().CreateBody(b, At({0, 0, 0}));
    ColliderDesc box;
    box.shape.size = {1.8f, 1.2f, 4.2f};
    world().CreateCollider(box, car, At({0, 0, 0}));
    // At 0.033 s a step covers about 1.8 m, far more than the 0.2 m wall, so a check of end
    // positions alone could miss it.
    world().SetVelocity(car, {0, 0, 200.0f / 3.6f});
    Simulate(1.5f);
    // 2.1 is half the box length: the nose must not get past the middle of the wall.
    EXPECT_LT(world().GetBodyPose(car).position.z + 2.1f, 20.0f);
}

TEST_P(WheelRigStepTest, DrivesTurnsAndStopsTheSameWayAtThisStep) {
    dt = GetParam();
    CreateFloor(0.0f);
    auto rig = SpawnRig({0, 0.5f, 0});
    Simulate(3.0f);
    EXPECT_NEAR(rig->Position().y, rig->RestHeight(), 0.005f);
    // Torque is per wheel, so 400 on four wheels makes the 1600 used below.
    rig->SetMotorTorque(400.0f);
    Simulate(5.0f);
    // 1600 N*m through 0.34 m tyres on 1400 kg: about 3.3 m/s^2 for 5 s.
    EXPECT_NEAR(rig->ForwardSpeed(), 16.0f, 2.0f);
    rig->SetMotorTorque(0.0f);
    rig->SetSteerAngle(15.0f);
    // Read after the straight run, so only the two seconds of steering count towards the turn.
    const Quaternion before = world().GetBodyPose(rig->body()).rotation;
    Simulate(2.0f);
    const float turned = Quaternion::Angle(before, world().GetBodyPose(rig->body()).rotation);
    EXPECT_GT(turned, 30.0f);
    rig->SetSteerAngle(0.0f);
    rig->SetBrakeTorque(1500.0f);
    Simulate(6.0f);
    EXPECT_LT(std::fabs(rig->ForwardSpeed()), 0.01f);
    EXPECT_EQ(rig->GroundedWheels(), 4);
    EXPECT_TRUE(rig->Position().IsFinite());
}

// Roughly 30, 50 and 100 steps per second; every WheelRigStepTest case runs at each of them.
INSTANTIATE_TEST_SUITE_P(Steps, WheelRigStepTest, ::testing::Values(0.033f, 0.02f, 0.01f));

TEST_F(WheelRigTest, IdenticalInputsGiveBitIdenticalRuns) {
    // Rebuilds the whole scene in the same order on each call, so nothing but leftover state or
    // unstable ordering could make two traces differ.
    auto run = [&](std::vector<float>& trace) {
        ResetWorld();
        CreateFloor(0.0f);
        ColliderDesc bump;
        bump.shape.size = {4.0f, 0.1f, 0.5f};
        world().CreateCollider(bump, At({0, 0.05f, 12}));
        auto rig = SpawnRig({0, 0.6f, 0});
        const BodyId box = CreateBox({1.0f, 3.0f, 20.0f}, {0.5f, 0.5f, 0.5f}, 30.0f);
        for (int i = 0; i < 600; ++i) {
            // Steps 0-199 drive, 251-349 steer while coasting, and 401 onwards brake, with plain
            // coasting in between.
            rig->SetMotorTorque(i < 200 ? 500.0f : 0.0f);
            rig->SetSteerAngle(i > 250 && i < 350 ? 12.0f : 0.0f);
            rig->SetBrakeTorque(i > 400 ? 2000.0f : 0.0f);
            world().Step(dt);
            for (BodyId b : {rig->body(), box}) {
                const Pose p = world().GetBodyPose(b);
                const Vector3 v = world().GetVelocity(b);
                trace.insert(trace.end(), {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z,
                                           p.rotation.w, v.x, v.y, v.z});
            }
            trace.push_back(world().GetWheelRpm(rig->wheel(0)));
        }
    };
    std::vector<float> a, b;
    run(a);
    run(b);
    ASSERT_EQ(a.size(), b.size());
    // Compares bits, not values: 0.0 and -0.0 count as different. The size check above must come
    // first, since the length is taken from a alone.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

} // namespace
