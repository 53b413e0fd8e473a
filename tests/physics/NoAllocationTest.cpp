// A warmed-up physics step allocates nothing: bodies, colliders, a trigger, a
// joint, contacts and the four-wheel rig on mesh ground.
#include "PhysicsFixture.h"

#include "support/AllocationCounter.h"

using namespace engine;

namespace {

TEST(NoAllocationTest, AWarmStepOfABusyWorldAllocatesNothing) {
    Log::SetEcho(false);
    PhysicsWorld world;
    auto grid = std::make_shared<MeshData>();
    const int n = 40;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            grid->vertices.push_back({static_cast<float>(x - n / 2), 0.05f * static_cast<float>((x * 7 + z * 3) % 5), static_cast<float>(z - n / 2)});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const int a = z * (n + 1) + x;
            grid->indices.insert(grid->indices.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
        }
    ColliderDesc ground;
    ground.shape.type = ShapeType::ConcaveMesh;
    ground.shape.mesh = grid;
    world.CreateCollider(ground, Pose{});
    ColliderDesc zone;
    zone.isTrigger = true;
    zone.shape.size = {4, 4, 4};
    world.CreateCollider(zone, Pose{{6, 1, 0}, Quaternion::Identity()});
    FourWheelRigSettings s;
    s.sleepThreshold = 0.0f;
    FourWheelRig rig(world, Pose{{0, 0.8f, 0}, Quaternion::Identity()}, s);
    std::vector<BodyId> boxes;
    for (int i = 0; i < 6; ++i) {
        BodyDesc b;
        b.sleepThreshold = 0.0f;
        boxes.push_back(world.CreateBody(b, Pose{{6.0f + 0.3f * static_cast<float>(i), 1.0f + 1.1f * static_cast<float>(i), 0}, Quaternion::Identity()}));
        ColliderDesc c;
        world.CreateCollider(c, boxes.back(), Pose{});
    }
    world.CreateFixedJoint(boxes[5], boxes[4]);
    rig.SetMotorTorque(80.0f);
    rig.SetSteerAngle(10.0f);
    for (int i = 0; i < 300; ++i) world.Step(0.02f);
    ASSERT_FALSE(world.ContactEvents().empty());
    testsupport::AllocationScope scope;
    for (int i = 0; i < 100; ++i) {
        world.AddForce(boxes[0], {1, 0, 0});
        world.Step(0.02f);
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
