// A warmed-up physics step allocates nothing: bodies, colliders, a trigger, a
// joint, contacts, the four-wheel rig on mesh ground, and a car speeding up.
#include "PhysicsFixture.h"

#include "support/AllocationCounter.h"

using namespace engine;

namespace {

// The world is stepped 300 times before the AllocationScope opens, so whatever grows on first use
// has grown by then; the next 100 steps must leave both counters where they were.
// BackendAllocations takes no world and keeps a running total, which is why a reading from before
// the loop is subtracted.
TEST(NoAllocationTest, AWarmStepOfABusyWorldAllocatesNothing) {
    Log::SetEcho(false);
    PhysicsWorld world;
    auto grid = std::make_shared<MeshData>();
    const int n = 40;
    // 41 x 41 vertices one metre apart, from -20 to 20 on both axes. The heights step through 0 to
    // 0.2 m, for example x = 1, z = 0 gives 7 % 5 = 2 and so 0.1 m, which keeps the ground from
    // being flat under the wheels.
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            grid->vertices.push_back({static_cast<float>(x - n / 2), 0.05f * static_cast<float>((x * 7 + z * 3) % 5), static_cast<float>(z - n / 2)});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // A row holds n + 1 vertices, not n. For x = 0, z = 1, a is 41 and the cell's
            // triangles are 41, 82, 42 and 42, 82, 83; by the right-hand rule both face up.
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
        // A leaning stack: each box is 1.1 m above the last and 0.3 m further along x. The lowest
        // two start with their centres inside the trigger, which spans y -1 to 3, so it has
        // overlaps to track.
        boxes.push_back(world.CreateBody(b, Pose{{6.0f + 0.3f * static_cast<float>(i), 1.0f + 1.1f * static_cast<float>(i), 0}, Quaternion::Identity()}));
        ColliderDesc c;
        world.CreateCollider(c, boxes.back(), Pose{});
    }
    world.CreateFixedJoint(boxes[5], boxes[4]);
    rig.SetMotorTorque(80.0f);
    rig.SetSteerAngle(10.0f);
    for (int i = 0; i < 300; ++i) world.Step(0.02f);
    // With no contacts the zero counts below would say nothing about contact handling.
    ASSERT_FALSE(world.ContactEvents().empty());
    testsupport::AllocationScope scope;
    const std::uint64_t backend = PhysicsWorld::BackendAllocations();
    for (int i = 0; i < 100; ++i) {
        world.AddForce(boxes[0], {1, 0, 0});
        world.Step(0.02f);
    }
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_EQ(PhysicsWorld::BackendAllocations() - backend, 0u);
}

// The first step fast enough to look ahead of each wheel (half a radius per step,
// about 30 km/h here) is well after start-up: it must not allocate either.
TEST(NoAllocationTest, ACarSpeedingUpFromRestAllocatesNothing) {
    Log::SetEcho(false);
    struct Ground {
        const char* what;
        ShapeType type;
    };
    const Ground grounds[] = {{"box", ShapeType::Box}, {"plane", ShapeType::Plane}, {"mesh", ShapeType::ConcaveMesh}};
    for (const Ground& g : grounds) {
        SCOPED_TRACE(g.what);
        PhysicsWorld world;
        ColliderDesc ground;
        ground.shape.type = g.type;
        Pose at{};
        // The box is 1 m thick and centred at -0.5, so its top is at y = 0, level with the mesh
        // strip.
        if (g.type == ShapeType::Box) {
            ground.shape.size = {2000, 1, 2000};
            at.position = {0, -0.5f, 0};
        } else if (g.type == ShapeType::ConcaveMesh) {
            // Long strips, so the run stays on the triangles read at rest.
            auto strip = std::make_shared<MeshData>();
            // Three columns 10 m apart and 61 rows 5 m apart, z from -20 to 280. Up to 300 steps
            // of 0.02 s below 12 m/s cover less than 72 m, so the strip does not run out along +z.
            for (int z = 0; z <= 60; ++z)
                for (int x = -1; x <= 1; ++x) strip->vertices.push_back({10.0f * static_cast<float>(x), 0.0f, 5.0f * static_cast<float>(z - 4)});
            for (int z = 0; z < 60; ++z)
                for (int x = 0; x < 2; ++x) {
                    const int a = z * 3 + x;
                    strip->indices.insert(strip->indices.end(), {a, a + 3, a + 1, a + 1, a + 3, a + 4});
                }
            ground.shape.mesh = strip;
        }
        world.CreateCollider(ground, at);
        FourWheelRigSettings s;
        s.sleepThreshold = 0.0f;
        FourWheelRig rig(world, Pose{{0, 0.8f, 0}, Quaternion::Identity()}, s);
        for (int i = 0; i < 50; ++i) world.Step(0.02f); // settled, standing still
        // If the car were already rolling fast, its first look-ahead could fall before the scope
        // opens and go uncounted.
        ASSERT_LT(std::fabs(rig.ForwardSpeed()), 0.5f);
        testsupport::AllocationScope scope;
        const std::uint64_t backend = PhysicsWorld::BackendAllocations();
        rig.SetMotorTorque(900.0f);
        // 12 m/s is about 43 km/h, past the 30 km/h where looking ahead begins. The step limit
        // ends the loop if the car never gets there, and the speed check after it then fails.
        for (int i = 0; i < 300 && rig.ForwardSpeed() < 12.0f; ++i) world.Step(0.02f);
        EXPECT_GT(rig.ForwardSpeed(), 12.0f);
        EXPECT_EQ(scope.Allocations(), 0u);
        EXPECT_EQ(PhysicsWorld::BackendAllocations() - backend, 0u);
    }
}

// The 50 warm-up steps run with the hinge limited only. The first switch to Locked comes at i =
// 10, inside the scope, so changing a live joint's motions is measured cold.
TEST(NoAllocationTest, JointsThatBounceProjectHoldAndChangeMotionsAllocateNothing) {
    Log::SetEcho(false);
    PhysicsWorld world;
    BodyDesc bd;
    bd.sleepThreshold = 0.0f;
    bd.useGravity = false;
    const BodyId car = world.CreateBody(bd, Pose{{0, 2, 0}, Quaternion::Identity()});
    const BodyId door = world.CreateBody(bd, Pose{{1, 2, 0}, Quaternion::Identity()});
    ColliderDesc c;
    world.CreateCollider(c, car, Pose{});
    world.CreateCollider(c, door, Pose{});
    ConfigurableJointDesc d;
    d.body = door;
    d.connectedBody = car;
    d.connectedMassScale = 0.0f;
    d.projection = true;
    // Tolerances of 0 make projection act on every error, however small, so its path runs in the
    // measured steps too.
    d.projectionDistance = 0.0f;
    d.projectionAngle = 0.0f;
    // The door's centre is at x = 1, which puts the hinge at x = 0.5, halfway between the two
    // bodies.
    d.anchor = {-0.5f, 0, 0};
    d.axis = {0, 1, 0};
    d.secondaryAxis = {1, 0, 0};
    d.xMotion = d.yMotion = d.zMotion = JointMotion::Locked;
    d.angularYMotion = d.angularZMotion = JointMotion::Locked;
    d.angularXMotion = JointMotion::Limited;
    d.lowAngularXLimit = {-60.0f, 0.5f, 0.0f};
    // The rest angle of 0 is itself the upper limit, so the door can swing one way only and meets
    // a limit with bounce on both sides.
    d.highAngularXLimit = {0.0f, 0.5f, 0.0f};
    const JointId j = world.CreateJoint(d);
    for (int i = 0; i < 50; ++i) world.Step(0.02f);
    testsupport::AllocationScope scope;
    const std::uint64_t backend = PhysicsWorld::BackendAllocations();
    for (int i = 0; i < 100; ++i) {
        if (i % 10 == 0) {
            // Swinging free, then locked again, as a damaged door is.
            d.angularXMotion = (i / 10) % 2 ? JointMotion::Locked : JointMotion::Limited;
            world.SetJointDesc(j, d);
            world.AddTorque(door, {0, 30, 0}, ForceMode::Impulse);
        }
        world.AddForce(car, {0, 0, 50});
        world.Step(0.02f);
    }
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_EQ(PhysicsWorld::BackendAllocations() - backend, 0u);
    // Bad joint values are logged as errors, so a count of 0 also shows that the descriptions were
    // taken as given.
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

} // namespace
