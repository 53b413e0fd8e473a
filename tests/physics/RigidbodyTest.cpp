// Bodies in a real Bullet world: force modes, drag, kinematic moves, frozen axes,
// centre of mass, sleeping and bad input.
#include "PhysicsFixture.h"

#include "platform/math/Mathf.h"

using namespace engine;

namespace {

// Many tests here act on a FloatingBox: a 1 m cube at y 10 with gravity and angular drag off, so
// that a velocity read after a step comes from the call under test and can be held against a plain
// formula. Forces are queued and take effect in the next step, while velocities and poses set by
// hand can be read back at once.
class RigidbodyTest : public PhysicsFixture {
protected:
    BodyId FloatingBox(float mass = 2.0f) {
        const BodyId b = CreateBox({0, 10, 0}, {1, 1, 1}, mass);
        world().SetUseGravity(b, false);
        world().SetAngularDrag(b, 0.0f);
        return b;
    }
};

TEST_F(RigidbodyTest, FallsUnderGravityAndRestsOnTheFloor) {
    CreateFloor(0.0f);
    const BodyId b = CreateBox({0, 5.5f, 0});
    Simulate(0.5f);
    // The underside starts 5 m up and has fallen only about 1.2 m, so the box is still in free
    // fall; 0.2 m/s allows for about one step of gravity.
    EXPECT_NEAR(world().GetVelocity(b).y, -9.81f * 0.5f, 0.2f);
    Simulate(3.0f);
    EXPECT_NEAR(world().GetBodyPose(b).position.y, 0.5f, 0.02f);
    EXPECT_NEAR(world().GetVelocity(b).Magnitude(), 0.0f, 0.01f);
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityByTheirOwnRule) {
    struct Case {
        const char* name;
        ForceMode mode;
        float expectedDv; // m/s after one step, for 10 units on a 2 kg body
    };
    // For 10 units, 2 kg and a 0.02 s step: 0.1, 0.2, 5 and 10 m/s. Mass divides only in the first
    // and third, and the step time enters only the first two.
    const Case cases[] = {{"force", ForceMode::Force, 10.0f / 2.0f * 0.02f},
                          {"acceleration", ForceMode::Acceleration, 10.0f * 0.02f},
                          {"impulse", ForceMode::Impulse, 10.0f / 2.0f},
                          {"velocity change", ForceMode::VelocityChange, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        const BodyId b = FloatingBox();
        world().AddForce(b, {10, 0, 0}, c.mode);
        EXPECT_EQ(world().GetVelocity(b).x, 0.0f); // queued until the step
        Step(1);
        EXPECT_NEAR(world().GetVelocity(b).x, c.expectedDv, 1e-4f);
        Step(1); // applied once
        EXPECT_NEAR(world().GetVelocity(b).x, c.expectedDv, 1e-4f);
    }
}

TEST_F(RigidbodyTest, ForceOffTheCentreSpinsAndPointVelocityFollowsTheSpin) {
    const BodyId b = FloatingBox(1.0f);
    // The push is 1 m from the centre along x. An impulse of 1 on 1 kg gives 1 m/s along z
    // whatever the arm, and the arm adds the spin.
    world().AddForceAtPosition(b, {0, 0, 1}, {1, 10, 0}, ForceMode::Impulse);
    Step(1);
    const Vector3 w = world().GetAngularVelocity(b);
    EXPECT_NEAR(world().GetVelocity(b).z, 1.0f, 1e-4f);
    EXPECT_GT(std::fabs(w.y), 0.5f); // an arm along x and a push along z turn it about y
    // Read after the step, which has already moved the body off its start.
    const Vector3 com = world().GetWorldCenterOfMass(b);
    const Vector3 p = com + Vector3(0, 0, 0.5f);
    EXPECT_TRUE(world().GetPointVelocity(b, p) == world().GetVelocity(b) + Vector3::Cross(w, p - com));
}

TEST_F(RigidbodyTest, DragAndAngularDragSlowAndMaxAngularVelocityCaps) {
    const BodyId b = FloatingBox();
    world().SetDrag(b, 2.0f);
    world().SetVelocity(b, {10, 0, 0});
    Simulate(1.0f);
    // Each of the 50 steps divides the speed by 1 + 2 * 0.02 = 1.04, which leaves 1.41 m/s. A
    // smooth exponential would give 1.35 and fail the 0.01 tolerance.
    EXPECT_NEAR(world().GetVelocity(b).x, 10.0f * std::pow(1.0f / (1.0f + 2.0f * dt), 50.0f), 0.01f);
    world().SetMaxAngularVelocity(b, 3.0f);
    world().SetAngularVelocity(b, {0, 50, 0});
    // The cap applies as the velocity is set, with no step in between; the torque after it shows
    // the cap holding in a step too.
    EXPECT_NEAR(world().GetAngularVelocity(b).Magnitude(), 3.0f, 1e-4f);
    world().AddTorque(b, {0, 1000, 0}, ForceMode::VelocityChange);
    Step(1);
    EXPECT_LE(world().GetAngularVelocity(b).Magnitude(), 3.0f + 1e-4f);
}

TEST_F(RigidbodyTest, KinematicMovesPushDynamicsAndIgnoreForces) {
    CreateFloor(0.0f);
    BodyDesc d;
    d.isKinematic = true;
    const BodyId pusher = world().CreateBody(d, At({-2, 0.5f, 0}));
    ColliderDesc c;
    world().CreateCollider(c, pusher, At({0, 0, 0}));
    const BodyId box = CreateBox({0, 0.5f, 0});
    Simulate(0.5f);
    world().AddForce(pusher, {0, 1000, 0});
    for (int i = 0; i < 100; ++i) {
        // A new target before each step moves the pusher 3 cm at a time, 1.5 m/s. The last, i =
        // 99, is -2 + 2.97 = 0.97, where its front face stands at 1.47 and the box has to be
        // beyond it.
        world().MoveBody(pusher, At({-2.0f + 0.03f * static_cast<float>(i), 0.5f, 0}));
        world().Step(dt);
    }
    EXPECT_NEAR(world().GetBodyPose(pusher).position.x, 0.97f, 1e-4f);
    EXPECT_NEAR(world().GetBodyPose(pusher).position.y, 0.5f, 1e-5f);
    EXPECT_GT(world().GetBodyPose(box).position.x, 1.5f); // pushed out of the way
}

TEST_F(RigidbodyTest, FrozenAxesStayPut) {
    const BodyId b = FloatingBox();
    world().SetConstraints(b, FreezePositionY | FreezeRotation);
    world().AddForce(b, {1, 1, 1}, ForceMode::VelocityChange);
    world().AddTorque(b, {5, 5, 5}, ForceMode::VelocityChange);
    Simulate(1.0f);
    const Pose p = world().GetBodyPose(b);
    // The velocity change gave 1 m/s along x, hence 1 m after a second, while frozen y must not
    // drift at all.
    EXPECT_FLOAT_EQ(p.position.y, 10.0f);
    EXPECT_NEAR(p.position.x, 1.0f, 0.01f);
    EXPECT_TRUE(p.rotation == Quaternion::Identity());
}

TEST_F(RigidbodyTest, CentreOfMassIsSettableAndKeepsTheObjectWhereItIs) {
    const BodyId b = FloatingBox(1.0f);
    EXPECT_TRUE(world().GetCenterOfMass(b) == Vector3::Zero());
    world().SetCenterOfMass(b, {0.4f, 0, 0});
    EXPECT_TRUE(world().GetBodyPose(b).position == Vector3(0, 10, 0));
    EXPECT_TRUE(world().GetWorldCenterOfMass(b) == Vector3(0.4f, 10, 0));
    // Spinning now turns about the new centre: the object's origin circles it.
    world().SetAngularVelocity(b, {0, 2, 0});
    Simulate(0.5f);
    // At 2 rad/s for 0.5 s the origin swings one radian round the centre of mass at its fixed 0.4
    // m, and the centre itself stays still.
    EXPECT_NEAR(Vector3::Distance(world().GetBodyPose(b).position, world().GetWorldCenterOfMass(b)), 0.4f, 1e-3f);
    EXPECT_TRUE(world().GetWorldCenterOfMass(b) == Vector3(0.4f, 10, 0));
    world().ResetCenterOfMass(b);
    EXPECT_TRUE(world().GetCenterOfMass(b) == Vector3::Zero());
}

TEST_F(RigidbodyTest, AnInertiaTensorSetByHandHoldsUntilReset) {
    const BodyId b = FloatingBox(6.0f); // a 1 m cube of 6 kg: 1 kg m^2 about each axis
    const Vector3 computed = world().GetInertiaTensor(b);
    EXPECT_NEAR(computed.y, 1.0f, 1e-4f);
    // Twice as hard to turn about y: a torque impulse spins it half as fast.
    world().SetInertiaTensor(b, {1, 2, 1});
    world().AddTorque(b, {0, 1, 0}, ForceMode::Impulse);
    Step(1);
    EXPECT_NEAR(world().GetAngularVelocity(b).y, 0.5f, 1e-3f);
    // Kept through a new mass and a new collider; bad moments are refused.
    world().SetMass(b, 12.0f);
    ColliderDesc extra;
    world().CreateCollider(extra, b, At({0, 2, 0}));
    EXPECT_TRUE(world().GetInertiaTensor(b) == Vector3(1, 2, 1));
    Log::ClearTail();
    world().SetInertiaTensor(b, {1, 0, 1});
    world().SetInertiaTensor(b, {1, NAN, 1});
    EXPECT_EQ(Log::ErrorCount(), 2u);
    EXPECT_TRUE(world().GetInertiaTensor(b) == Vector3(1, 2, 1));
    // Reset: what the two cubes of 12 kg give now, far more about x and z than before.
    world().ResetInertiaTensor(b);
    const Vector3 now = world().GetInertiaTensor(b);
    // The 12 kg are shared by two equal cubes, both on the y axis: 1 + 1 = 2 about y. About x each
    // adds 6 * 1^2 for its distance, 14 in total.
    EXPECT_NEAR(now.y, 2.0f, 1e-3f);
    EXPECT_NEAR(now.x, 2.0f + 12.0f * 1.0f, 1e-2f); // two 6 kg cubes, each 1 m from the centre
    // Clears the spin left from the first impulse, so the 0.5 below comes from the new one alone.
    world().SetAngularVelocity(b, Vector3::Zero());
    world().AddTorque(b, {0, 1, 0}, ForceMode::Impulse);
    Step(1);
    EXPECT_NEAR(world().GetAngularVelocity(b).y, 0.5f, 1e-3f);
}

TEST_F(RigidbodyTest, RestingBodiesSleepAndWakeOnForce) {
    CreateFloor(0.0f);
    const BodyId b = CreateBox({0, 0.5f, 0});
    Simulate(4.0f);
    EXPECT_TRUE(world().IsSleeping(b));
    world().AddForce(b, {0, 200, 0});
    // Waking happens in the call, before a step runs; the force itself still waits for the step.
    EXPECT_FALSE(world().IsSleeping(b));
    Step(1);
    EXPECT_GT(world().GetVelocity(b).y, 0.0f);
    world().Sleep(b);
    EXPECT_TRUE(world().IsSleeping(b));
    world().WakeUp(b);
    EXPECT_FALSE(world().IsSleeping(b));
}

TEST_F(RigidbodyTest, InterpolationDrawsBetweenTheLastTwoSteps) {
    const BodyId b = FloatingBox();
    world().SetInterpolation(b, RigidbodyInterpolation::Interpolate);
    world().SetVelocity(b, {1, 0, 0});
    Step(2);
    const float last = world().GetBodyPose(b).position.x;
    // At 1 m/s the last two poses are 0.02 m apart, so a factor of 0.5 draws 0.01 m behind the
    // last one, and 0.01 m ahead of it when extrapolating.
    EXPECT_NEAR(world().GetRenderPose(b, 0.5f).position.x, last - 0.5f * dt, 1e-5f);
    world().SetInterpolation(b, RigidbodyInterpolation::Extrapolate);
    EXPECT_NEAR(world().GetRenderPose(b, 0.5f).position.x, last + 0.5f * dt, 1e-5f);
    world().SetInterpolation(b, RigidbodyInterpolation::None);
    EXPECT_EQ(world().GetRenderPose(b, 0.5f).position.x, last);
}

TEST_F(RigidbodyTest, BadInputGetsOneErrorAndNeverPoisonsTheWorld) {
    CreateFloor(0.0f);
    for (float mass : {0.0f, -5.0f, NAN, INFINITY}) {
        SCOPED_TRACE(mass);
        Log::ClearTail();
        BodyDesc d;
        d.mass = mass;
        const BodyId b = world().CreateBody(d, At({0, 2, 0}));
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_TRUE(Log::TailContains("mass"));
        // A refused mass still yields a body, with some finite positive mass in its place.
        EXPECT_GT(world().GetMass(b), 0.0f);
        EXPECT_TRUE(std::isfinite(world().GetMass(b)));
        world().DestroyBody(b);
    }
    const BodyId b = CreateBox({0, 2, 0});
    Log::ClearTail();
    for (int i = 0; i < 10; ++i) {
        world().AddForce(b, {NAN, 0, 0});
        world().AddTorque(b, {0, INFINITY, 0});
        world().AddForceAtPosition(b, {1, 0, 0}, {NAN, 0, 0});
        world().SetVelocity(b, {NAN, 1, 1});
        Step(1);
    }
    // Forty bad calls went in, four in each round.
    EXPECT_EQ(Log::ErrorCount(), 1u); // once per body, not once per call
    EXPECT_TRUE(world().GetBodyPose(b).position.IsFinite());
    EXPECT_TRUE(world().GetVelocity(b).IsFinite());
    Log::ClearTail();
    world().SetBodyPose(b, At({NAN, 0, 0}));
    world().SetCenterOfMass(b, {0, INFINITY, 0});
    world().SetGravity({0, NAN, 0});
    // The limit of one error per body does not cover these: b has used its own up above, yet its
    // pose and centre of mass still report.
    EXPECT_EQ(Log::ErrorCount(), 3u);
    Step(5);
    EXPECT_TRUE(world().GetBodyPose(b).position.IsFinite());
}

TEST_F(RigidbodyTest, DeadHandlesAreHarmless) {
    const BodyId b = CreateBox({0, 2, 0});
    world().DestroyBody(b);
    EXPECT_FALSE(world().IsAlive(b));
    world().AddForce(b, {1, 0, 0});
    world().SetMass(b, 3.0f);
    EXPECT_EQ(world().GetMass(b), 0.0f);
    const BodyId reused = CreateBox({0, 2, 0});
    // The slot is the same, so the index alone cannot tell the two handles apart.
    EXPECT_EQ(reused.index, b.index);
    EXPECT_FALSE(world().IsAlive(b)); // the old handle does not alias the new body
    EXPECT_TRUE(world().IsAlive(reused));
}

} // namespace
