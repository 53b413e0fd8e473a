// Ray, sphere and overlap queries against layer masks, with and without triggers.
#include "PhysicsFixture.h"

#include <algorithm>
#include <vector>

using namespace engine;

namespace {

// Four colliders stand in one row, so that a ray can be filtered by layer mask and trigger rule
// and the first one left is known. A default box reaches 0.5 m each way from its centre, so the
// near faces seen from the origin are at z 4.5, 9.5 and 14.5, and the sphere spans 19.5 to 20.5.
// Moving a collider here changes the distances the tests expect.
class QueryTest : public PhysicsFixture {
protected:
    // Along +z from the origin: a trigger at 5, a box on layer 9 at 10, a body's two colliders at 15 and 20.
    void SetUp() override {
        PhysicsFixture::SetUp();
        ColliderDesc t;
        t.isTrigger = true;
        trigger = world().CreateCollider(t, At({0, 0, 5}));
        ColliderDesc b;
        b.layer = 9;
        layered = world().CreateCollider(b, At({0, 0, 10}));
        BodyDesc bd;
        bd.useGravity = false;
        body = world().CreateBody(bd, At({0, 0, 15}));
        ColliderDesc c;
        // Poses of colliders on a body are relative to it: 0 puts this box at world z 15, and 5
        // puts the sphere below at z 20.
        front = world().CreateCollider(c, body, At({0, 0, 0}));
        c.shape.type = ShapeType::Sphere;
        back = world().CreateCollider(c, body, At({0, 0, 5}));
    }
    ColliderId trigger, layered, front, back;
    BodyId body;
};

TEST_F(QueryTest, RaycastFindsTheNearestAcceptedColliderWithItsHitData) {
    struct Case {
        const char* name;
        std::uint32_t mask;
        QueryTriggerInteraction triggers;
        ColliderId* expected;
        float distance;
    };
    // Expected distances are centre minus half the box: 5 - 0.5 = 4.5 for the trigger, 9.5 for
    // layer 9, 14.5 for the body's box. The third case has to drop both nearer colliders, the
    // trigger by the trigger rule and the box by the mask, before the body comes first.
    const Case cases[] = {{"triggers hit by default", kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, &trigger, 4.5f},
                          {"triggers ignored", kDefaultRaycastLayers, QueryTriggerInteraction::Ignore, &layered, 9.5f},
                          {"layer 9 masked out", ~(1u << 9), QueryTriggerInteraction::Ignore, &front, 14.5f},
                          {"only layer 9", 1u << 9, QueryTriggerInteraction::Collide, &layered, 9.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryHit hit;
        ASSERT_TRUE(world().Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, c.mask, c.triggers));
        EXPECT_EQ(hit.collider, *c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_TRUE(hit.point == Vector3(0, 0, c.distance));
        EXPECT_TRUE(hit.normal == Vector3(0, 0, -1));
    }
    QueryHit hit;
    ASSERT_TRUE(world().Raycast({0, 0, 30}, {0, 0, -1}, hit, 100.0f, kAllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, back); // the body's own child, not just the body
    EXPECT_EQ(hit.body, body);
    EXPECT_FALSE(world().Raycast({0, 0, 0}, {0, 0, 1}, hit, 4.0f)); // short of everything
    EXPECT_FALSE(world().Raycast({0, 0, 0}, {0, 0, 0}, hit));     // no direction
    EXPECT_FALSE(world().Raycast({0, 0, 0}, {0, 1, 0}, hit));
    // The ray after this passes no trigger rule of its own and follows the world's switch: with it
    // off the trigger at 5 is skipped and the layer 9 box is hit.
    world().SetQueriesHitTriggers(false);
    ASSERT_TRUE(world().Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, layered);
}

TEST_F(QueryTest, RaycastAllReturnsEveryColliderNearestFirst) {
    std::vector<QueryHit> hits;
    // Starting at z -1 puts the near surfaces 5.5, 10.5, 15.5 and 20.5 m away. Asserting the count
    // first keeps the indexing below in range.
    ASSERT_EQ(world().RaycastAll({0, 0, -1}, {0, 0, 1}, hits, 100.0f, kAllLayers, QueryTriggerInteraction::Collide), 4);
    EXPECT_EQ(hits[0].collider, trigger);
    EXPECT_EQ(hits[1].collider, layered);
    EXPECT_EQ(hits[2].collider, front);
    EXPECT_EQ(hits[3].collider, back);
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
    // The vector still holds four hits going in; the returned count must be of this query alone.
    EXPECT_EQ(world().RaycastAll({0, 0, -1}, {0, 0, 1}, hits, 100.0f, 1u << 9), 1);
}

TEST_F(QueryTest, SphereCastTouchesEarlierThanARayAndSkipsWhatItStartsIn) {
    QueryHit hit;
    // Passing 0.8 m beside the layered box: a ray misses, a 1 m sphere does not.
    EXPECT_FALSE(world().Raycast({1.3f, 0, 8}, {0, 0, 1}, hit, 5.0f, 1u << 9));
    // The sphere meets the box's near edge at x 0.5, z 9.5. Sideways it is 0.8 m off, so contact
    // comes when its centre is sqrt(1 - 0.64) = 0.6 m short of the edge, at z 8.9, a travel of 0.9
    // m. The two bounds below bracket that.
    ASSERT_TRUE(world().SphereCast({1.3f, 0, 8}, 1.0f, {0, 0, 1}, hit, 5.0f, 1u << 9));
    EXPECT_EQ(hit.collider, layered);
    EXPECT_GT(hit.distance, 0.0f);
    EXPECT_LT(hit.distance, 1.5f);
    EXPECT_NEAR(hit.point.x, 0.5f, 0.02f);
    // Starting inside the box: not reported; the next collider is.
    ASSERT_TRUE(world().SphereCast({0, 0, 10}, 0.2f, {0, 0, 1}, hit, 20.0f, kAllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, front);
    std::vector<QueryHit> hits;
    EXPECT_EQ(world().SphereCastAll({0, 0, 0}, 0.3f, {0, 0, 1}, hits, 100.0f, kAllLayers, QueryTriggerInteraction::Collide), 4);
}

TEST_F(QueryTest, OverlapsFindWhatTouchesOrIsInside) {
    std::vector<ColliderId> out;
    EXPECT_EQ(world().OverlapSphere({0, 0, 10}, 0.1f, out), 1); // inside the box
    EXPECT_EQ(out[0], layered);
    // The sphere spans z 4.5 to 10.5 and so meets the trigger and the layer 9 box, while the
    // body's box begins at 14.5. The next call differs only in the trigger rule and loses the
    // trigger.
    EXPECT_EQ(world().OverlapSphere({0, 0, 7.5f}, 3.0f, out, kAllLayers, QueryTriggerInteraction::Collide), 2);
    EXPECT_EQ(world().OverlapSphere({0, 0, 7.5f}, 3.0f, out, kAllLayers, QueryTriggerInteraction::Ignore), 1);
    EXPECT_EQ(world().OverlapSphere({0, 0, 7.5f}, 1.0f, out), 0);
    // The second argument holds half extents: 17.5 +/- 3 covers 14.5 to 20.5 and reaches both
    // colliders of the body. Read as a full size it would cover 16 to 19 and find neither.
    EXPECT_EQ(world().OverlapBox({0, 0, 17.5f}, {0.5f, 0.5f, 3.0f}, Quaternion::Identity(), out), 2);
    EXPECT_EQ(out[0], front);
    EXPECT_EQ(out[1], back);
    // Turned 90 degrees the long box reaches neither.
    EXPECT_EQ(world().OverlapBox({0, 0, 17.5f}, {0.5f, 0.5f, 1.5f}, Quaternion::AngleAxis(90, Vector3::Up()), out), 0);
}

// No step runs between a pose change and the query after it, so a new pose must count for queries
// as soon as it is set.
TEST_F(QueryTest, QueriesSeeATeleportAtOnce) {
    // Both of the body's colliders go along, to z 40 and 45. The rays below start at z 12, past
    // the layer 9 box that ends at 10.5, so the first hit is the moved body.
    world().SetBodyPose(body, At({0, 0, 40}));
    QueryHit hit;
    ASSERT_TRUE(world().Raycast({0, 0, 12}, {0, 0, 1}, hit, 100.0f, kAllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, front);
    EXPECT_NEAR(hit.distance, 40.0f - 0.5f - 12.0f, 1e-3f);
    world().SetColliderPose(layered, At({0, 0, 30}));
    ASSERT_TRUE(world().Raycast({0, 0, 12}, {0, 0, 1}, hit, 100.0f, kAllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, layered);
}

TEST_F(QueryTest, RayHitsOnLargeGroundAreExact) {
    const ColliderId floor = CreateFloor(0.0f, 2000.0f);
    for (float x : {0.0f, 13.7f, 451.2f, -803.9f}) {
        QueryHit hit;
        SCOPED_TRACE(x);
        // At z 7 the rays and spheres go down between the fixture's trigger, which ends at 5.5,
        // and its box, which starts at 9.5, so even at x 0 the floor is what they meet.
        ASSERT_TRUE(world().Raycast({x, 5, 7}, Vector3::Down(), hit, 20.0f, kAllLayers, QueryTriggerInteraction::Ignore));
        EXPECT_EQ(hit.collider, floor);
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
        ASSERT_TRUE(world().SphereCast({x, 5, 7}, 0.5f, Vector3::Down(), hit, 20.0f, kAllLayers, QueryTriggerInteraction::Ignore));
        EXPECT_NEAR(hit.distance, 4.5f, 5e-3f);
        EXPECT_NEAR(hit.point.y, 0.0f, 5e-3f);
    }
}


// Bounds and nearest points of single colliders, static and carried.
class ColliderGeometryTest : public PhysicsFixture {};

// Each case but the concave one is checked twice, as a static collider placed by its own pose and
// as one carried by a body, and both have to give the same numbers. Probe points inside a solid
// expect themselves back.
TEST_F(ColliderGeometryTest, BoundsAndClosestPointsFollowEachShapeExactly) {
    auto cube = std::make_shared<MeshData>();
    // The three low bits of i choose the signs of x, y and z, which gives the eight corners; i = 5
    // is (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i) cube->vertices.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    const Quaternion quarter = Quaternion::AngleAxis(90.0f, Vector3::Up());
    const Quaternion eighth = Quaternion::AngleAxis(45.0f, Vector3::Up());
    // Half the diagonal of a unit square, 0.707: how far a unit box reaches along x and z once
    // turned 45 degrees about y.
    const float diag = 0.5f * std::sqrt(2.0f);
    struct Probe {
        Vector3 from, nearest;
    };
    struct Case {
        const char* name;
        ShapeDesc shape;
        Pose pose;
        Vector3 min, max;
        std::vector<Probe> probes;
        float tolerance = 1e-4f;
    };
    std::vector<Case> cases;
    {
        // The quarter turn swaps the x and z sizes: 4 m now lies along x, from 8 to 12, and 2 m
        // along z, from -1 to 1.
        Case c{"box 2 x 1 x 4 turned a quarter", {}, At({10, 0, 0}, quarter), {8, -0.5f, -1}, {12, 0.5f, 1}, {}};
        c.shape.size = {2, 1, 4};
        c.probes = {{{10, 5, 0}, {10, 0.5f, 0}}, {{15, 3, 5}, {12, 0.5f, 1}}, {{10.2f, 0, 0.3f}, {10.2f, 0, 0.3f}}};
        cases.push_back(c);
    }
    {
        Case c{"unit box turned an eighth", {}, At({0, 0, 0}, eighth), {-diag, -0.5f, -diag}, {diag, 0.5f, diag}, {}};
        c.probes = {{{5, 0, 0}, {diag, 0, 0}}};
        cases.push_back(c);
    }
    {
        // The default radius 0.5 times the scale 2 is 1 m, so y runs from 2 to 4.
        Case c{"sphere scaled twice", {}, At({0, 3, 0}), {-1, 2, -1}, {1, 4, 1}, {}};
        c.shape.type = ShapeType::Sphere;
        c.shape.scale = {2, 2, 2};
        c.probes = {{{0, 10, 0}, {0, 4, 0}}, {{0.3f, 3, 0}, {0.3f, 3, 0}}};
        cases.push_back(c);
    }
    {
        Case c{"capsule along z", {}, At({0, 0, 5}), {-0.5f, -0.5f, 3.5f}, {0.5f, 0.5f, 6.5f}, {}};
        c.shape.type = ShapeType::Capsule;
        c.shape.direction = 2;
        // The height counts the round ends: 5 +/- 1.5 is z 3.5 to 6.5. With a radius of 0.5 the
        // straight part runs from 4 to 6, so the probe at 5.5 lands on its side.
        c.shape.height = 3.0f;
        c.probes = {{{2, 0, 5.5f}, {0.5f, 0, 5.5f}}, {{0, 0, 10}, {0, 0, 6.5f}}};
        cases.push_back(c);
    }
    {
        // Turned, so its bounds are not those of its local box; its contact surface is
        // rounded by its margin (2 cm at most).
        Case c{"convex cube turned an eighth", {}, At({0, -5, 0}, eighth), {-diag, -5.5f, -diag}, {diag, -4.5f, diag}, {}, 0.021f};
        c.shape.type = ShapeType::ConvexMesh;
        c.shape.mesh = cube;
        c.probes = {{{0, -5, 3}, {0, -5, diag}}, {{0.1f, -5, 0}, {0.1f, -5, 0}}};
        cases.push_back(c);
    }
    {
        // No inside to a triangle soup: its bounds answer.
        Case c{"concave cube", {}, At({0, 0, -5}), {-0.5f, -0.5f, -5.5f}, {0.5f, 0.5f, -4.5f}, {}};
        c.shape.type = ShapeType::ConcaveMesh;
        // A copy, because the convex case shares `cube` and the indices added here must not reach
        // it.
        auto mesh = std::make_shared<MeshData>(*cube);
        mesh->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        c.shape.mesh = mesh;
        c.probes = {{{3, 3, -5}, {0.5f, 0.5f, -5}}};
        cases.push_back(c);
    }
    auto near = [](const Vector3& a, const Vector3& b, float tol) { return Vector3::Distance(a, b) <= tol; };
    for (const Case& c : cases) {
        for (bool carried : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (carried ? " on a body" : " static"));
            if (carried && c.shape.type == ShapeType::ConcaveMesh) continue; // becomes its hull on a body
            ResetWorld();
            ColliderDesc d;
            d.shape = c.shape;
            ColliderId id;
            if (carried) {
                BodyDesc bd;
                bd.useGravity = false;
                // Made at the origin, then moved there by the body's pose.
                const BodyId b = world().CreateBody(bd, At({0, 0, 0}));
                id = world().CreateCollider(d, b, At({0, 0, 0}));
                // No step follows, so the bounds and nearest points below must already use this
                // pose.
                world().SetBodyPose(b, c.pose);
            } else {
                id = world().CreateCollider(d, c.pose);
            }
            Vector3 mn, mx;
            ASSERT_TRUE(world().GetColliderBounds(id, mn, mx));
            EXPECT_TRUE(near(mn, c.min, 1e-4f)) << mn.x << " " << mn.y << " " << mn.z;
            EXPECT_TRUE(near(mx, c.max, 1e-4f)) << mx.x << " " << mx.y << " " << mx.z;
            for (const Probe& p : c.probes) {
                Vector3 q;
                ASSERT_TRUE(world().ClosestPointOnCollider(id, p.from, q));
                EXPECT_TRUE(near(q, p.nearest, c.tolerance)) << q.x << " " << q.y << " " << q.z;
            }
        }
    }
}

TEST_F(ColliderGeometryTest, BoundsMoveWithTheBodyAndVanishWhenDisabled) {
    CreateFloor(0.0f);
    ColliderId c;
    const BodyId b = CreateBox({0, 3, 0}, {1, 1, 1}, 1.0f, &c);
    Simulate(2.0f);
    Vector3 mn, mx;
    ASSERT_TRUE(world().GetColliderBounds(c, mn, mx));
    EXPECT_NEAR(mn.y, 0.0f, 0.02f); // resting on the floor
    EXPECT_NEAR(mx.y, 1.0f, 0.02f);
    Vector3 q;
    ASSERT_TRUE(world().ClosestPointOnCollider(c, {0, 9, 0}, q));
    // Measured against the body's current height instead of 0.5: the resting height is only good
    // to 2 cm, the nearest point to 1e-4.
    EXPECT_NEAR(q.y, world().GetBodyPose(b).position.y + 0.5f, 1e-4f);
    world().SetColliderEnabled(c, false);
    // A marker value: the failing call below must leave the output untouched.
    q = {7, 7, 7};
    EXPECT_FALSE(world().GetColliderBounds(c, mn, mx));
    EXPECT_FALSE(world().ClosestPointOnCollider(c, {0, 9, 0}, q));
    EXPECT_TRUE(q == Vector3(7, 7, 7));
    world().SetColliderEnabled(c, true);
    // Enabled again, so it is the NaN point that makes this fail and not the collider's state.
    EXPECT_FALSE(world().ClosestPointOnCollider(c, {NAN, 0, 0}, q));
    world().DestroyCollider(c);
    EXPECT_FALSE(world().GetColliderBounds(c, mn, mx));
}

} // namespace

namespace {

// A trigger riding on a body has an object of its own in the world, which the
// step moves with the body; a body without one skips that work. Whatever way the
// trigger came to ride on the body, a query must find it where the body went.
class CarriedTriggerTest : public PhysicsFixture {};

// Each case reaches the same end state by another route. Then the body moves and two overlaps are
// made, one where the trigger should now be and one where it started; the second catches a stale
// object left behind.
TEST_F(CarriedTriggerTest, QueriesFindACarriedTriggerWhereItsBodyWent) {
    const Vector3 offset{0, 2, 0}; // of the trigger above the body's own box
    struct Case {
        const char* name;
        // Leaves `trigger` riding on `body` at `offset`; `other` is a second body far away.
        void (*make)(PhysicsWorld& w, BodyId body, BodyId other, const Vector3& offset, ColliderId& trigger);
    };
    const Case cases[] = {
        {"made a trigger on the body",
         [](PhysicsWorld& w, BodyId body, BodyId, const Vector3& o, ColliderId& t) {
             ColliderDesc d;
             d.isTrigger = true;
             t = w.CreateCollider(d, body, At(o));
         }},
        {"made solid, then made a trigger",
         [](PhysicsWorld& w, BodyId body, BodyId, const Vector3& o, ColliderId& t) {
             t = w.CreateCollider(ColliderDesc{}, body, At(o));
             w.Step(0.02f);
             w.SetColliderTrigger(t, true);
         }},
        {"a trigger made solid and a trigger again",
         [](PhysicsWorld& w, BodyId body, BodyId, const Vector3& o, ColliderId& t) {
             ColliderDesc d;
             d.isTrigger = true;
             t = w.CreateCollider(d, body, At(o));
             w.SetColliderTrigger(t, false);
             w.Step(0.02f);
             w.SetColliderTrigger(t, true);
         }},
        {"disabled and enabled again",
         [](PhysicsWorld& w, BodyId body, BodyId, const Vector3& o, ColliderId& t) {
             ColliderDesc d;
             d.isTrigger = true;
             t = w.CreateCollider(d, body, At(o));
             w.SetColliderEnabled(t, false);
             w.Step(0.02f);
             w.SetColliderEnabled(t, true);
         }},
        {"static, then attached",
         [](PhysicsWorld& w, BodyId body, BodyId, const Vector3& o, ColliderId& t) {
             ColliderDesc d;
             d.isTrigger = true;
             // Starts 50 m off, far from both places probed later, so it can only be found there
             // by following the body.
             t = w.CreateCollider(d, At({50, 0, 0}));
             w.Step(0.02f);
             w.AttachCollider(t, body, At(o));
         }},
        {"moved over from another body",
         [](PhysicsWorld& w, BodyId body, BodyId other, const Vector3& o, ColliderId& t) {
             ColliderDesc d;
             d.isTrigger = true;
             t = w.CreateCollider(d, other, At(o));
             w.Step(0.02f);
             w.AttachCollider(t, body, At(o));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        BodyDesc bd;
        bd.useGravity = false;
        // The other body first, so the slot of a destroyed one is reused below.
        const BodyId other = world().CreateBody(bd, At({0, 0, 100}));
        world().CreateCollider(ColliderDesc{}, other, At({0, 0, 0}));
        const BodyId gone = world().CreateBody(bd, At({0, 0, -100}));
        ColliderDesc gd;
        gd.isTrigger = true;
        // The body destroyed next carries a trigger too, so the tested body takes over a slot that
        // had one riding on it.
        world().CreateCollider(gd, gone, At(offset));
        world().DestroyBody(gone);
        const BodyId body = world().CreateBody(bd, At({0, 0, 0}));
        world().CreateCollider(ColliderDesc{}, body, At({0, 0, 0}));
        ColliderId trigger;
        c.make(world(), body, other, offset, trigger);
        const Vector3 start = world().GetBodyPose(body).position;
        world().SetVelocity(body, {10, 0, 0});
        // Ten steps of 0.02 s at 10 m/s carry the body about 2 m.
        Step(10);
        const Vector3 now = world().GetBodyPose(body).position;
        // The trigger is 0.5 m from centre to side and the probe 0.1 m, so a move of more than 0.6
        // m keeps the two places apart.
        ASSERT_GT(now.x - start.x, 1.5f); // it moved well away from where it was
        std::vector<ColliderId> found;
        world().OverlapSphere(now + offset, 0.1f, found, kAllLayers, QueryTriggerInteraction::Collide);
        EXPECT_NE(std::find(found.begin(), found.end(), trigger), found.end()) << "not where the body went";
        found.clear();
        world().OverlapSphere(start + offset, 0.1f, found, kAllLayers, QueryTriggerInteraction::Collide);
        EXPECT_EQ(std::find(found.begin(), found.end(), trigger), found.end()) << "left where the body was";
    }
}

} // namespace
