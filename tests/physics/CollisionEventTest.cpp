// Trigger and collision pairs diffed into enter, stay and exit, with contacts,
// relative velocity and impulse.
#include "PhysicsFixture.h"

using namespace engine;

namespace {

// Steps a physics world and checks the contact events each step leaves behind. A pair gives Enter
// on the step it begins, Stay while it lasts and Exit on the step after it ends, for solid
// contacts and triggers alike. The events describe the latest step, so tests read them after each
// step or keep a copy. Within a pair, collider A is the one in the lower slot, which makes the
// order of creation part of what the tests expect.
class CollisionEventTest : public PhysicsFixture {
protected:
    // Returns the events by value, so the caller's list stays as it was when the world steps
    // again.
    std::vector<ContactEvent> Step1() {
        world().Step(dt);
        return world().ContactEvents();
    }
    static int Count(const std::vector<ContactEvent>& e, ContactPhase phase, bool trigger) {
        int n = 0;
        for (const ContactEvent& x : e) n += x.phase == phase && x.isTrigger == trigger;
        return n;
    }
};

TEST_F(CollisionEventTest, ALandingBoxEntersStaysAndExitsWithItsContacts) {
    const ColliderId floor = CreateFloor(0.0f);
    ColliderId boxCollider;
    const BodyId box = CreateBox({0, 2.0f, 0}, {1, 1, 1}, 4.0f, &boxCollider);
    std::vector<ContactEvent> events;
    int steps = 0;
    float impactSpeed = 0.0f;
    // The speed is read before each step because the step that reports Enter has already stopped
    // the box. The cap of 200 steps ends the loop if it never lands.
    while (Count(events, ContactPhase::Enter, false) == 0 && steps++ < 200) {
        impactSpeed = -world().GetVelocity(box).y;
        events = Step1();
    }
    ASSERT_EQ(events.size(), 1u);
    const ContactEvent& e = events[0];
    EXPECT_EQ(e.phase, ContactPhase::Enter);
    EXPECT_FALSE(e.isTrigger);
    // A is the lower slot: the floor was made first.
    EXPECT_EQ(e.colliderA, floor);
    EXPECT_EQ(e.colliderB, boxCollider);
    EXPECT_EQ(e.bodyB, box);
    EXPECT_TRUE(e.bodyA.IsNone());
    ASSERT_GE(e.pointCount, 1u);
    for (std::uint32_t i = 0; i < e.pointCount; ++i) {
        // An event holds no points itself: firstPoint and pointCount mark its stretch of the
        // world's shared list.
        const WorldContact& c = world().ContactPoints()[e.firstPoint + i];
        EXPECT_TRUE(c.normal == Vector3(0, -1, 0)); // from the box towards the floor
        EXPECT_NEAR(c.point.y, 0.0f, 0.05f);
    }
    // Velocity of the box relative to the floor, before the step resolved it.
    EXPECT_NEAR(e.relativeVelocity.y, -impactSpeed, 0.5f);
    // The floor pushed the box up: on the floor the impulse points down, about m * v.
    EXPECT_LT(e.impulse.y, 0.0f);
    // Stopping a mass of 4 takes an impulse of 4 times its speed. At a speed of 5 that is 20, and
    // anything from 10 to 30 passes.
    EXPECT_NEAR(-e.impulse.y, 4.0f * impactSpeed, 4.0f * impactSpeed * 0.5f);

    events = Step1();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, ContactPhase::Stay);
    // Lifts the box clear in one go. The next step reports the Exit, without points, and the one
    // after that reports nothing.
    world().SetBodyPose(box, At({0, 5, 0}));
    events = Step1();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, ContactPhase::Exit);
    EXPECT_EQ(events[0].pointCount, 0u);
    EXPECT_TRUE(Step1().empty());
}

TEST_F(CollisionEventTest, TriggersReportEnterStayExitWithoutBlocking) {
    ColliderDesc t;
    t.isTrigger = true;
    t.shape.size = {4, 1, 4};
    // Fills y from 4.5 to 5.5. The box starts above it at y = 7 with no floor below, so it passes
    // right through.
    const ColliderId zone = world().CreateCollider(t, At({0, 5, 0}));
    ColliderId boxCollider;
    const BodyId box = CreateBox({0, 7, 0}, {0.5f, 0.5f, 0.5f}, 1.0f, &boxCollider);
    int enter = 0, stay = 0, exit = 0;
    SimulateWhile(1.5f, [&](int) {
        for (const ContactEvent& e : world().ContactEvents()) {
            EXPECT_TRUE(e.isTrigger);
            EXPECT_EQ(e.colliderA, zone);
            EXPECT_EQ(e.colliderB, boxCollider);
            enter += e.phase == ContactPhase::Enter;
            stay += e.phase == ContactPhase::Stay;
            exit += e.phase == ContactPhase::Exit;
        }
    });
    EXPECT_EQ(enter, 1);
    // Falling through takes several steps, and each one between Enter and Exit counts as a Stay.
    EXPECT_GT(stay, 1);
    EXPECT_EQ(exit, 1);
    EXPECT_LT(world().GetBodyPose(box).position.y, 3.0f); // fell through
}

TEST_F(CollisionEventTest, TriggersOnABodyAndKinematicTriggersMeetStaticGeometry) {
    CreateFloor(0.0f);
    BodyDesc kd;
    kd.isKinematic = true;
    const BodyId mover = world().CreateBody(kd, At({0, 3, 0}));
    ColliderDesc t;
    t.isTrigger = true;
    const ColliderId sensor = world().CreateCollider(t, mover, At({0, 0, 0}));
    int enters = 0;
    for (int i = 0; i < 60; ++i) {
        // Sinks 0.05 a step, from y = 3 to 0.05 at the last one. The sensor goes on overlapping
        // the floor after it first touches, yet that must count as one Enter.
        world().MoveBody(mover, At({0, 3.0f - 0.05f * static_cast<float>(i), 0}));
        world().Step(dt);
        for (const ContactEvent& e : world().ContactEvents())
            if (e.phase == ContactPhase::Enter && (e.colliderA == sensor || e.colliderB == sensor)) ++enters;
    }
    EXPECT_EQ(enters, 1);
}

TEST_F(CollisionEventTest, EachChildOfACompoundBodyIsItsOwnPair) {
    const ColliderId floor = CreateFloor(0.0f);
    BodyDesc bd;
    const BodyId b = world().CreateBody(bd, At({0, 1, 0}));
    ColliderDesc c;
    c.shape.size = {0.5f, 0.5f, 0.5f};
    const ColliderId left = world().CreateCollider(c, b, At({-1, 0, 0}));
    const ColliderId right = world().CreateCollider(c, b, At({1, 0, 0}));
    ColliderDesc top;
    top.shape.size = {3, 0.2f, 0.5f};
    // The bar's underside is 0.25 above the body's origin and the feet reach 0.25 below it, so the
    // bar hangs half a unit clear of the floor and must not appear among the touching colliders.
    const ColliderId bar = world().CreateCollider(top, b, At({0, 0.35f, 0}));
    Simulate(2.0f);
    std::vector<ColliderId> touching;
    for (const ContactEvent& e : world().ContactEvents()) {
        EXPECT_EQ(e.colliderA, floor);
        touching.push_back(e.colliderB);
    }
    ASSERT_EQ(touching.size(), 2u);
    // The feet are reported in the order they were created.
    EXPECT_EQ(touching[0], left);
    EXPECT_EQ(touching[1], right);
    (void)bar;
}

TEST_F(CollisionEventTest, DestroyingOneSideEndsThePairWithAnExit) {
    CreateFloor(0.0f);
    ColliderId boxCollider;
    const BodyId box = CreateBox({0, 0.5f, 0}, {1, 1, 1}, 1.0f, &boxCollider);
    Simulate(0.5f);
    ASSERT_EQ(world().ContactEvents().size(), 1u);
    world().DestroyBody(box);
    world().DestroyCollider(boxCollider);
    // The Exit comes one step after the destruction and still carries the dead collider's id, so
    // whoever handles it must check that the id is alive before using it.
    const auto events = Step1();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, ContactPhase::Exit);
    EXPECT_FALSE(world().IsAlive(events[0].colliderB));
}

// Static colliders move only when told to; after a long rest (when the broad
// phase no longer expects them to move) a body must meet one where it now is.
TEST_F(CollisionEventTest, AStaticColliderMovedAfterARestIsMetWhereItNowIs) {
    struct Case {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to; the world and the
        // floor therefore come in as arguments.
        void (*lower)(PhysicsWorld&, ColliderId floor, const Pose& to);
    };
    const Case cases[] = {
        {"moved", [](PhysicsWorld& w, ColliderId f, const Pose& to) { w.SetColliderPose(f, to); }},
        {"disabled, moved, enabled",
         [](PhysicsWorld& w, ColliderId f, const Pose& to) {
             w.SetColliderEnabled(f, false);
             w.SetColliderPose(f, to);
             w.SetColliderEnabled(f, true);
         }},
        {"moved, resized",
         [](PhysicsWorld& w, ColliderId f, const Pose& to) {
             w.SetColliderPose(f, to);
             // Copies the shape before changing it. Only the width along x doubles, so the floor's
             // top stays at the same height.
             ShapeDesc wider = *w.GetColliderShape(f);
             wider.size.x *= 2.0f;
             w.SetColliderShape(f, wider);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so no floor or resting state is carried over from the one
        // before.
        ResetWorld();
        const ColliderId floor = CreateFloor(0.0f, 20.0f);
        const BodyId box = CreateBox({0, 0.5f, 0});
        // Long enough for the box to settle, so that the floor is moved under a body already at
        // rest.
        Simulate(2.0f);
        ASSERT_NEAR(world().GetBodyPose(box).position.y, 0.5f, 0.02f);
        c.lower(world(), floor, At({0, -2.5f, 0})); // top at -2
        Simulate(2.0f);
        // The floor's top is now at -2 and the box's centre half a unit above it. A box that still
        // rested on the old place would stay at 0.5.
        EXPECT_NEAR(world().GetBodyPose(box).position.y, -1.5f, 0.02f);
        ASSERT_EQ(world().ContactEvents().size(), 1u);
        EXPECT_EQ(world().ContactEvents()[0].colliderA, floor);
        QueryHit hit;
        // Cast 5 units to the side of the box in x and z, so it checks that queries see the moved
        // floor too.
        ASSERT_TRUE(world().Raycast({5, 5, 5}, Vector3::Down(), hit, 20.0f, kAllLayers, QueryTriggerInteraction::Ignore));
        EXPECT_EQ(hit.collider, floor);
        EXPECT_NEAR(hit.point.y, -2.0f, 1e-3f);
    }
}

TEST_F(CollisionEventTest, AStaticTriggerMovedOverARestingBodyEntersAndMovedAwayExits) {
    CreateFloor(0.0f);
    ColliderId boxCollider;
    CreateBox({0, 0.5f, 0}, {1, 1, 1}, 1.0f, &boxCollider);
    ColliderDesc t;
    t.isTrigger = true;
    t.shape.size = {3, 3, 3};
    // Starts 30 units away, well clear of the box, so the first two seconds must bring no trigger
    // events.
    const ColliderId zone = world().CreateCollider(t, At({30, 1, 0}));
    Simulate(2.0f);
    for (const ContactEvent& e : world().ContactEvents()) EXPECT_FALSE(e.isTrigger);
    // Advances the world by one step and keeps the phases of the trigger events. The box was
    // created before the zone and so is side A, even though the zone is what moves.
    auto triggerPhases = [&](std::vector<ContactPhase>& phases) {
        phases.clear();
        for (const ContactEvent& e : Step1())
            if (e.isTrigger) {
                EXPECT_EQ(e.colliderA, boxCollider);
                EXPECT_EQ(e.colliderB, zone);
                phases.push_back(e.phase);
            }
    };
    std::vector<ContactPhase> phases;
    // Nothing pushes the resting box here: the Enter has to come from moving the static trigger
    // alone.
    world().SetColliderPose(zone, At({0, 1, 0}));
    triggerPhases(phases);
    EXPECT_EQ(phases, std::vector<ContactPhase>{ContactPhase::Enter});
    // A second of rest inside the zone must not end the pair or silence its Stay.
    Simulate(1.0f);
    triggerPhases(phases);
    EXPECT_EQ(phases, std::vector<ContactPhase>{ContactPhase::Stay});
    world().SetColliderPose(zone, At({-30, 1, 0}));
    triggerPhases(phases);
    EXPECT_EQ(phases, std::vector<ContactPhase>{ContactPhase::Exit});
}

} // namespace
