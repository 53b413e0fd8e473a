// Configurable and fixed joints: per-axis freedom, limits, anchors, run-time
// reconnection, world-space axes and breaking.
#include "PhysicsFixture.h"

#include "platform/math/Mathf.h"


using namespace engine;

namespace {

class JointTest : public PhysicsFixture {
protected:
    BodyId Box(const Vector3& at, float mass = 1.0f) { return CreateBox(at, {0.5f, 0.5f, 0.5f}, mass); }
    static ConfigurableJointDesc Locked(BodyId body) {
        ConfigurableJointDesc d;
        d.body = body;
        d.xMotion = d.yMotion = d.zMotion = JointMotion::Locked;
        d.angularXMotion = d.angularYMotion = d.angularZMotion = JointMotion::Locked;
        return d;
    }
};

TEST_F(JointTest, AFixedJointHoldsABoxToTheWorldAndToAnotherBody) {
    const BodyId hung = Box({0, 5, 0});
    world().CreateFixedJoint(hung, BodyId{});
    const BodyId carried = Box({1, 5, 0});
    world().CreateFixedJoint(carried, hung);
    Simulate(2.0f);
    EXPECT_TRUE(world().GetBodyPose(hung).position == Vector3(0, 5, 0));
    EXPECT_NEAR(Vector3::Distance(world().GetBodyPose(carried).position, Vector3(1, 5, 0)), 0.0f, 0.005f);
}

TEST_F(JointTest, AHingeSwingsAboutItsAxisAndKeepsItsAnchor) {
    // A pendulum: anchored 1 m above the box, free only about the world z axis.
    const BodyId bob = Box({1, 5, 0});
    ConfigurableJointDesc d = Locked(bob);
    d.anchor = {-1, 0, 0};
    d.axis = {0, 0, 1};
    d.angularXMotion = JointMotion::Free;
    const JointId j = world().CreateJoint(d);
    ASSERT_TRUE(world().IsAlive(j));
    float lowest = 10.0f;
    SimulateWhile(2.0f, [&](int) {
        const Vector3 p = world().GetBodyPose(bob).position;
        EXPECT_NEAR(Vector3::Distance(p, Vector3(0, 5, 0)), 1.0f, 0.02f);
        EXPECT_NEAR(p.z, 0.0f, 1e-3f);
        lowest = std::min(lowest, p.y);
    });
    EXPECT_LT(lowest, 4.05f); // swung through the bottom
}

TEST_F(JointTest, LimitedAxesStopAtTheirLimits) {
    struct Case {
        const char* name;
        bool angular;
        float limit;
    };
    for (const Case c : {Case{"linear y within 0.3 m", false, 0.3f}, Case{"angular x within 20 degrees", true, 20.0f}}) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        const BodyId b = Box({0, 5, 0});
        ConfigurableJointDesc d = Locked(b);
        if (c.angular) {
            d.anchor = {0, 0.5f, 0};
            d.axis = {0, 0, 1};
            d.angularXMotion = JointMotion::Limited;
            d.lowAngularXLimit.limit = -c.limit;
            d.highAngularXLimit.limit = c.limit;
        } else {
            d.yMotion = JointMotion::Limited;
            d.linearLimit.limit = c.limit;
        }
        world().CreateJoint(d);
        world().AddForceAtPosition(b, {20, 0, 0}, {0, 4.5f, 0}, ForceMode::Impulse);
        float worst = 0.0f;
        SimulateWhile(2.0f, [&](int) {
            const Pose p = world().GetBodyPose(b);
            worst = std::max(worst, c.angular ? Quaternion::Angle(Quaternion::Identity(), p.rotation) : 5.0f - p.position.y);
        });
        EXPECT_GT(worst, 0.5f * c.limit); // it did move
        EXPECT_LT(worst, c.limit * 1.1f + 0.01f);
    }
}

TEST_F(JointTest, BreaksPastItsForceAndReportsIt) {
    const BodyId light = Box({0, 5, 0}, 1.0f);
    ConfigurableJointDesc d = Locked(light);
    d.breakForce = 50.0f; // 10 N of weight holds
    const JointId j = world().CreateJoint(d);
    Simulate(1.0f);
    EXPECT_FALSE(world().IsJointBroken(j));
    EXPECT_NEAR(world().GetJointForce(j).y, 9.81f, 0.5f);
    world().SetMass(light, 10.0f); // 98 N: too much
    bool reported = false;
    SimulateWhile(0.5f, [&](int) {
        for (JointId b : world().BrokenJoints()) reported = reported || b == j;
    });
    EXPECT_TRUE(reported);
    EXPECT_TRUE(world().IsJointBroken(j));
    EXPECT_LT(world().GetBodyPose(light).position.y, 4.5f); // falling
}

TEST_F(JointTest, TheConnectedBodyCanChangeWhileRunning) {
    const BodyId a = Box({0, 5, 0});
    const BodyId anchorA = Box({0, 6, 0});
    const BodyId anchorB = Box({3, 6, 0});
    world().CreateFixedJoint(anchorA, BodyId{});
    world().CreateFixedJoint(anchorB, BodyId{});
    ConfigurableJointDesc d = Locked(a);
    d.connectedBody = anchorA;
    const JointId j = world().CreateJoint(d);
    Simulate(0.5f);
    EXPECT_NEAR(world().GetBodyPose(a).position.y, 5.0f, 0.01f);
    // Moved under the other anchor, then connected to it there.
    world().SetBodyPose(a, At({3, 5, 0}));
    world().SetJointConnectedBody(j, anchorB);
    EXPECT_EQ(world().GetJointDesc(j)->connectedBody, anchorB);
    Simulate(0.5f);
    EXPECT_NEAR(Vector3::Distance(world().GetBodyPose(a).position, Vector3(3, 5, 0)), 0.0f, 0.01f); // held by the new one
    world().DestroyBody(anchorB); // left hanging on the world where it is
    Simulate(0.5f);
    EXPECT_TRUE(world().IsAlive(j));
    EXPECT_NEAR(world().GetBodyPose(a).position.y, 5.0f, 0.02f);
}

TEST_F(JointTest, WorldSpaceAxesIgnoreTheBodysTurn) {
    const Quaternion turned = Quaternion::AngleAxis(90.0f, Vector3::Up());
    for (bool worldSpace : {false, true}) {
        SCOPED_TRACE(worldSpace);
        ResetWorld();
        BodyDesc bd;
        const BodyId b = world().CreateBody(bd, At({0, 5, 0}, turned));
        ColliderDesc c;
        world().CreateCollider(c, b, At({0, 0, 0}));
        ConfigurableJointDesc d = Locked(b);
        d.axis = {1, 0, 0};
        d.configuredInWorldSpace = worldSpace;
        d.xMotion = JointMotion::Free; // slides along the joint's x only
        world().CreateJoint(d);
        world().SetUseGravity(b, false);
        world().AddForce(b, {3, 0, 3}, ForceMode::VelocityChange);
        Simulate(1.0f);
        const Vector3 p = world().GetBodyPose(b).position;
        // Local x turned 90 degrees about y is world -z; the world-space axis stays world x.
        if (worldSpace) {
            EXPECT_NEAR(p.z, 0.0f, 0.01f);
            EXPECT_GT(p.x, 1.0f);
        } else {
            EXPECT_NEAR(p.x, 0.0f, 0.01f);
            EXPECT_GT(std::fabs(p.z), 1.0f);
        }
    }
}

TEST_F(JointTest, BadSetUpsAreRefused) {
    const BodyId b = Box({0, 5, 0});
    Log::ClearTail();
    EXPECT_TRUE(world().CreateJoint(ConfigurableJointDesc{}).IsNone());
    ConfigurableJointDesc self = Locked(b);
    self.connectedBody = b;
    EXPECT_TRUE(world().CreateJoint(self).IsNone());
    ConfigurableJointDesc nan = Locked(b);
    nan.anchor = {NAN, 0, 0};
    nan.axis = {0, 0, 0};
    nan.breakForce = -1.0f;
    const JointId j = world().CreateJoint(nan);
    EXPECT_TRUE(world().IsAlive(j));
    EXPECT_EQ(Log::ErrorCount(), 5u); // no body, self, anchor, axis, break force
    Simulate(0.5f);
    EXPECT_TRUE(world().GetBodyPose(b).position.IsFinite());
}


TEST_F(JointTest, AnchorsWithoutAutoConfigurationPullTheBodyOntoTheGivenPoint) {
    struct Case {
        const char* name;
        bool toBody, autoConfigure;
        Vector3 connectedAnchor, expected; // expected: where the box ends up
    };
    // The hinge body sits at (2, 7, 0); the box's anchor is its top face centre.
    for (const Case c : {Case{"to a body's origin", true, false, {0, 0, 0}, {2, 6.5f, 0}},
                         Case{"to a point beside a body", true, false, {0, -1, 1}, {2, 5.5f, 1}},
                         Case{"to a world point", false, false, {3, 4, 0}, {3, 3.5f, 0}},
                         Case{"derived where it is", true, true, {9, 9, 9}, {0, 5, 0}}}) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        const BodyId box = Box({0, 5, 0});
        const BodyId hinge = Box({2, 7, 0});
        world().SetKinematic(hinge, true);
        ConfigurableJointDesc d = Locked(box);
        d.connectedBody = c.toBody ? hinge : BodyId{};
        d.anchor = {0, 0.5f, 0};
        d.autoConfigureConnectedAnchor = c.autoConfigure;
        d.connectedAnchor = c.connectedAnchor;
        const JointId j = world().CreateJoint(d);
        if (!c.autoConfigure) {
            EXPECT_TRUE(world().GetJointDesc(j)->connectedAnchor == c.connectedAnchor);
        }
        Simulate(3.0f);
        EXPECT_NEAR(Vector3::Distance(world().GetBodyPose(box).position, c.expected), 0.0f, 0.01f);
    }
}

TEST_F(JointTest, TheSecondaryAxisSetsTheJointsOtherTwoAxes) {
    // Only the joint's z turn is free; z = axis x secondary axis.
    struct Case {
        const char* name;
        Vector3 secondary, spinAxis;
    };
    for (const Case c : {Case{"secondary y: z is world z", {0, 1, 0}, {0, 0, 1}},
                         Case{"secondary z: z is world -y", {0, 0, 1}, {0, 1, 0}}}) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        const BodyId b = Box({0, 5, 0});
        world().SetUseGravity(b, false);
        ConfigurableJointDesc d = Locked(b);
        d.axis = {1, 0, 0};
        d.secondaryAxis = c.secondary;
        d.angularZMotion = JointMotion::Free;
        world().CreateJoint(d);
        world().AddTorque(b, {1, 1, 1}, ForceMode::VelocityChange);
        Simulate(0.5f);
        const Vector3 w = world().GetAngularVelocity(b);
        EXPECT_GT(w.Magnitude(), 0.3f);
        EXPECT_NEAR(std::fabs(Vector3::Dot(w.Normalized(), c.spinAxis)), 1.0f, 1e-3f);
    }
}

TEST_F(JointTest, NewLimitsKeepTheRestPoseAndNewBodiesTakeAnother) {
    // A door on a vertical hinge, swung open, then locked: it shuts again.
    const BodyId door = Box({1, 5, 0});
    world().SetUseGravity(door, false);
    ConfigurableJointDesc d = Locked(door);
    d.anchor = {-1, 0, 0};
    d.axis = {0, 1, 0};
    d.secondaryAxis = {1, 0, 0};
    d.angularXMotion = JointMotion::Free;
    const JointId j = world().CreateJoint(d);
    world().AddForceAtPosition(door, {0, 0, 5}, {2, 5, 0}, ForceMode::Impulse);
    Simulate(0.3f);
    EXPECT_GT(Quaternion::Angle(Quaternion::Identity(), world().GetBodyPose(door).rotation), 20.0f);
    d.angularXMotion = JointMotion::Locked;
    world().SetJointDesc(j, d);
    Simulate(1.0f);
    EXPECT_LT(Quaternion::Angle(Quaternion::Identity(), world().GetBodyPose(door).rotation), 0.5f);
    EXPECT_NEAR(Vector3::Distance(world().GetBodyPose(door).position, Vector3(1, 5, 0)), 0.0f, 0.01f);
    // Reconnected (to the world, turned a quarter): that pose is the new rest.
    const Quaternion quarter = Quaternion::AngleAxis(90, Vector3::Up());
    world().SetBodyPose(door, At({0, 5, -1}, quarter));
    world().SetJointConnectedBody(j, BodyId{});
    Simulate(1.0f);
    EXPECT_LT(Quaternion::Angle(quarter, world().GetBodyPose(door).rotation), 0.5f);
    EXPECT_NEAR(Vector3::Distance(world().GetBodyPose(door).position, Vector3(0, 5, -1)), 0.0f, 0.01f);
}


TEST_F(JointTest, AMassScaleOfZeroLetsOnlyTheOtherBodyMove) {
    // A 10 kg part locked onto a 100 kg floating body, overlapping it.
    struct Case {
        const char* name;
        float massScale, connectedMassScale;
        bool carMoves, partMoves; // when the part is kicked
    };
    for (const Case c : {Case{"both count", 1, 1, true, true}, Case{"car held", 1, 0, false, false},
                         Case{"part held", 0, 1, true, true}}) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        ColliderId hull, skin;
        const BodyId car = CreateBox({0, 5, 0}, {2, 1, 4}, 100.0f, &hull);
        const BodyId part = CreateBox({0.9f, 5, 0}, {0.4f, 0.8f, 1}, 10.0f, &skin);
        world().SetUseGravity(car, false);
        world().SetUseGravity(part, false);
        ConfigurableJointDesc d = Locked(part);
        d.connectedBody = car;
        d.massScale = c.massScale;
        d.connectedMassScale = c.connectedMassScale;
        world().CreateJoint(d);
        int contacts = 0;
        Step(5);
        world().AddForce(part, {0, 0, 200}, ForceMode::Impulse); // would move the pair at 1.8 m/s
        SimulateWhile(0.5f, [&](int) {
            for (const ContactEvent& e : world().ContactEvents())
                contacts += (e.colliderA == hull && e.colliderB == skin) || (e.colliderA == skin && e.colliderB == hull);
        });
        EXPECT_EQ(contacts, 0); // the joint keeps the pair apart whatever stands in for a side
        EXPECT_EQ(world().GetBodyPose(car).position.z > 0.2f, c.carMoves);
        EXPECT_EQ(world().GetBodyPose(part).position.z > 0.2f, c.partMoves);
        // Kicking the car instead.
        const Vector3 partVelocity = world().GetVelocity(part);
        world().AddForce(car, {0, 0, -1000}, ForceMode::Impulse);
        Simulate(1.0f);
        // Either the joint moves the part after the car, or (the part held) the car back to the part.
        const Pose carPose = world().GetBodyPose(car);
        const Vector3 gap = Quaternion::Inverse(carPose.rotation) * (world().GetBodyPose(part).position - carPose.position);
        EXPECT_NEAR(Vector3::Distance(gap, Vector3(0.9f, 0, 0)), 0.0f, 0.02f);
        // A held part does not feel the car's kick at all.
        EXPECT_EQ(Vector3::Distance(world().GetVelocity(part), partVelocity) < 0.05f, c.massScale == 0.0f);
    }
}


TEST_F(JointTest, ProjectionPutsTheBodyBackWhenItsErrorPassesTheTolerance) {
    struct Case {
        const char* name;
        bool projection;
        float distance, angle; // tolerances
        Vector3 offset;        // teleported this far off the joint
        float turn;            // and turned this many degrees about y
        float maxOffAfter, maxTurnAfter;
    };
    for (const Case c : {Case{"off by a metre, projected", true, 0.1f, 5.0f, {0, 1, 0}, 0.0f, 1e-3f, 0.01f},
                         Case{"turned 60 degrees, projected", true, 0.1f, 5.0f, {0, 0, 0}, 60.0f, 1e-3f, 0.01f},
                         Case{"tolerances of 0 snap every error", true, 0.0f, 0.0f, {0.3f, 0, 0.2f}, 20.0f, 1e-3f, 0.01f},
                         Case{"off by a metre, left to the solver", false, 0.1f, 5.0f, {0, 1, 0}, 0.0f, 10.0f, 180.0f}}) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        const BodyId car = Box({0, 5, 0}, 100.0f);
        world().SetKinematic(car, true);
        const BodyId part = Box({1, 5, 0}, 10.0f);
        ConfigurableJointDesc d = Locked(part);
        d.connectedBody = car;
        d.projection = c.projection;
        d.projectionDistance = c.distance;
        d.projectionAngle = c.angle;
        world().CreateJoint(d);
        Step(2);
        world().SetBodyPose(part, At(Vector3(1, 5, 0) + c.offset, Quaternion::AngleAxis(c.turn, Vector3::Up())));
        Step(1);
        const Pose p = world().GetBodyPose(part);
        const float off = Vector3::Distance(p.position, Vector3(1, 5, 0));
        const float turn = Quaternion::Angle(Quaternion::Identity(), p.rotation);
        EXPECT_LE(off, c.maxOffAfter);
        EXPECT_LE(turn, c.maxTurnAfter);
        if (!c.projection) {
            EXPECT_GT(off, 0.05f); // one step of the solver alone does not close a metre
        }
    }
}

TEST_F(JointTest, ProjectionLeavesSmallErrorsAndFreeAxesAlone) {
    // Free along x, limited to 0.2 m along y: only the y error past the limit is taken back.
    const BodyId b = Box({0, 5, 0});
    world().SetUseGravity(b, false);
    ConfigurableJointDesc d = Locked(b);
    d.xMotion = JointMotion::Free;
    d.yMotion = JointMotion::Limited;
    d.linearLimit.limit = 0.2f;
    d.projection = true;
    d.projectionDistance = 0.05f;
    const JointId j = world().CreateJoint(d);
    Step(1);
    world().SetBodyPose(b, At({3, 6, 0}));
    Step(1);
    Vector3 p = world().GetBodyPose(b).position;
    EXPECT_NEAR(p.x, 3.0f, 1e-3f);
    EXPECT_NEAR(p.y, 5.2f, 1e-3f);
    // Within the tolerance: the solver alone works on it, no snap.
    d.projectionDistance = 1.0f;
    world().SetJointDesc(j, d);
    world().SetBodyPose(b, At({3, 5.8f, 0}));
    Step(1);
    p = world().GetBodyPose(b).position;
    EXPECT_GT(p.y, 5.2f + 1e-3f);
}

TEST_F(JointTest, LimitsBounceByTheirBouncinessPerSide) {
    // Sliding into a 0.2 m limit at 2 m/s, or turning into an angular x limit.
    struct Case {
        const char* name;
        bool angular;
        float low, high; // bounciness of each side (angular); low is the linear one
        float push;      // speed towards the limit; < 0 towards the low side
        float expected;  // share of the speed it comes back with
    };
    for (const Case c : {Case{"linear, dead", false, 0.0f, 0.0f, 2.0f, 0.0f}, Case{"linear, half", false, 0.5f, 0.0f, 2.0f, 0.5f},
                         Case{"linear, full", false, 1.0f, 0.0f, 2.0f, 1.0f},
                         Case{"linear, arriving within one step", false, 0.75f, 0.0f, 20.0f, 0.75f},
                         Case{"angular high side", true, 0.0f, 0.8f, 3.0f, 0.8f},
                         Case{"angular low side", true, 0.0f, 0.8f, -3.0f, 0.0f}}) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        const BodyId b = Box({0, 5, 0});
        world().SetUseGravity(b, false);
        world().SetAngularDrag(b, 0.0f);
        ConfigurableJointDesc d = Locked(b);
        if (c.angular) {
            d.axis = {0, 0, 1};
            d.angularXMotion = JointMotion::Limited;
            d.lowAngularXLimit = {-20.0f, c.low, 0.0f};
            d.highAngularXLimit = {20.0f, c.high, 0.0f};
        } else {
            d.xMotion = JointMotion::Limited;
            d.linearLimit = {0.2f, c.low, 0.0f};
        }
        world().CreateJoint(d);
        if (c.angular)
            world().SetAngularVelocity(b, {0, 0, c.push});
        else
            world().SetVelocity(b, {c.push, 0, 0});
        float back = 0.0f; // fastest speed away from the limit afterwards
        SimulateWhile(0.4f, [&](int) {
            const float v = c.angular ? world().GetAngularVelocity(b).z : world().GetVelocity(b).x;
            back = std::max(back, -v * (c.push > 0 ? 1.0f : -1.0f));
        });
        EXPECT_NEAR(back / std::fabs(c.push), c.expected, 0.15f) << back;
    }
}

} // namespace
