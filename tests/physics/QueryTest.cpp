// Ray, sphere and overlap queries against layer masks, with and without triggers.
#include "PhysicsFixture.h"

using namespace engine;

namespace {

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
    world().SetQueriesHitTriggers(false);
    ASSERT_TRUE(world().Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, layered);
}

TEST_F(QueryTest, RaycastAllReturnsEveryColliderNearestFirst) {
    std::vector<QueryHit> hits;
    ASSERT_EQ(world().RaycastAll({0, 0, -1}, {0, 0, 1}, hits, 100.0f, kAllLayers, QueryTriggerInteraction::Collide), 4);
    EXPECT_EQ(hits[0].collider, trigger);
    EXPECT_EQ(hits[1].collider, layered);
    EXPECT_EQ(hits[2].collider, front);
    EXPECT_EQ(hits[3].collider, back);
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
    EXPECT_EQ(world().RaycastAll({0, 0, -1}, {0, 0, 1}, hits, 100.0f, 1u << 9), 1);
}

TEST_F(QueryTest, SphereCastTouchesEarlierThanARayAndSkipsWhatItStartsIn) {
    QueryHit hit;
    // Passing 0.8 m beside the layered box: a ray misses, a 1 m sphere does not.
    EXPECT_FALSE(world().Raycast({1.3f, 0, 8}, {0, 0, 1}, hit, 5.0f, 1u << 9));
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
    EXPECT_EQ(world().OverlapSphere({0, 0, 7.5f}, 3.0f, out, kAllLayers, QueryTriggerInteraction::Collide), 2);
    EXPECT_EQ(world().OverlapSphere({0, 0, 7.5f}, 3.0f, out, kAllLayers, QueryTriggerInteraction::Ignore), 1);
    EXPECT_EQ(world().OverlapSphere({0, 0, 7.5f}, 1.0f, out), 0);
    EXPECT_EQ(world().OverlapBox({0, 0, 17.5f}, {0.5f, 0.5f, 3.0f}, Quaternion::Identity(), out), 2);
    EXPECT_EQ(out[0], front);
    EXPECT_EQ(out[1], back);
    // Turned 90 degrees the long box reaches neither.
    EXPECT_EQ(world().OverlapBox({0, 0, 17.5f}, {0.5f, 0.5f, 1.5f}, Quaternion::AngleAxis(90, Vector3::Up()), out), 0);
}

TEST_F(QueryTest, QueriesSeeATeleportAtOnce) {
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
        ASSERT_TRUE(world().Raycast({x, 5, 7}, Vector3::Down(), hit, 20.0f, kAllLayers, QueryTriggerInteraction::Ignore));
        EXPECT_EQ(hit.collider, floor);
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
        ASSERT_TRUE(world().SphereCast({x, 5, 7}, 0.5f, Vector3::Down(), hit, 20.0f, kAllLayers, QueryTriggerInteraction::Ignore));
        EXPECT_NEAR(hit.distance, 4.5f, 5e-3f);
        EXPECT_NEAR(hit.point.y, 0.0f, 5e-3f);
    }
}

} // namespace
