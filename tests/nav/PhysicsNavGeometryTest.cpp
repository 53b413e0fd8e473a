// Baking from a physics world's static colliders.
#include "NavTestScenes.h"

#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshPath.h"
#include "platform/nav/PhysicsNavGeometry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/TerrainData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace engine;
using navtest::Obstacle;

namespace {

ColliderDesc BoxDesc(const Vector3& size, int layer = 0) {
    ColliderDesc d;
    d.shape.type = ShapeType::Box;
    d.shape.size = size;
    d.layer = layer;
    return d;
}

ColliderId StaticBox(PhysicsWorld& w, const Obstacle& o, int layer = 0) {
    return w.CreateCollider(BoxDesc(o.size, layer), {o.footprintCenter + Vector3(0, o.size.y * 0.5f, 0), o.Rotation()});
}

class PhysicsNavGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearTail();
        world.CreateCollider(BoxDesc({40, 1, 40}), {{0, -0.5f, 0}, {}});
    }
    void TearDown() override { Log::SetEcho(true); }

    std::shared_ptr<NavMesh> Bake(std::uint32_t mask = kAllLayers) {
        PhysicsNavGeometry provider(world);
        NavGeometry g;
        provider.CollectNavGeometry(mask, g);
        return NavMeshBuilder::Bake(g, NavMeshBuildSettings{});
    }

    PhysicsWorld world;
};

TEST_F(PhysicsNavGeometryTest, OnlyStaticCollidersOnTheChosenLayersBlockTheWay) {
    const Obstacle wall{{0, 0, 5}, {2, 2, 8}};
    StaticBox(world, wall);
    // Across the line z = -10, things that must not block it.
    const Obstacle onBody{{-6, 0, -10}, {1, 1, 1}}, onKinematic{{-2, 0, -10}, {1, 1, 1}}, trigger{{2, 0, -10}, {1, 2, 1}},
        otherLayer{{6, 0, -10}, {1, 2, 1}};
    BodyDesc dynamic;
    world.CreateCollider(BoxDesc(onBody.size), world.CreateBody(dynamic, {{-6, 0.5f, -10}, {}}), {});
    BodyDesc kinematic;
    kinematic.isKinematic = true;
    world.CreateCollider(BoxDesc(onKinematic.size), world.CreateBody(kinematic, {{-2, 0.5f, -10}, {}}), {});
    ColliderDesc t = BoxDesc(trigger.size);
    t.isTrigger = true;
    world.CreateCollider(t, {{2, 1, -10}, {}});
    StaticBox(world, otherLayer, 9);

    const std::shared_ptr<NavMesh> mesh = Bake(~(1u << 9));
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({-8, 0, 5}, {8, 0, 5}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_GT(path.corners.size(), 2u);
    EXPECT_GE(navtest::Clearance(path, wall), NavMeshBuildSettings{}.agentRadius - 0.15f);

    ASSERT_TRUE(mesh->CalculatePath({-15, 0, -10}, {15, 0, -10}, path));
    EXPECT_EQ(path.corners.size(), 2u) << "straight through what moves, what only triggers and what is not baked";

    // With the layer included, its box blocks too.
    ASSERT_TRUE(Bake()->CalculatePath({-15, 0, -10}, {15, 0, -10}, path));
    EXPECT_GT(path.corners.size(), 2u);
    EXPECT_GE(navtest::Clearance(path, otherLayer), NavMeshBuildSettings{}.agentRadius - 0.15f);
}

struct RampCase {
    const char* name;
    Vector3 scale;
    Vector3 center;
};

TEST_F(PhysicsNavGeometryTest, MeshCollidersKeepTheirUpperSideUpWhateverTheirScale) {
    // A ramp 4 m long rising 1 m along +x, 4 m wide, drawn clockwise from above.
    auto ramp = std::make_shared<MeshData>();
    ramp->vertices = {{0, 0, -2}, {0, 0, 2}, {4, 1, 2}, {4, 1, -2}};
    ramp->indices = {0, 1, 2, 0, 2, 3};
    const RampCase cases[] = {
        {"as modelled", {1, 1, 1}, {0, 0, 0}},
        {"stretched", {2, 1, 1.5f}, {0, 0, 0}},
        {"mirrored", {-1, 1, 1}, {0, 0, 0}},
        {"offset", {1, 1, 1}, {1, 0.5f, 0}},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        ColliderDesc d;
        d.shape.type = ShapeType::ConcaveMesh;
        d.shape.mesh = ramp;
        d.shape.scale = c.scale;
        d.shape.center = c.center;
        const Vector3 at(0, 2, 0); // in the air: only the ramp itself is walkable
        w.CreateCollider(d, {at, {}});
        PhysicsNavGeometry provider(w);
        NavGeometry g;
        provider.CollectNavGeometry(kAllLayers, g);
        const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(g, NavMeshBuildSettings{});
        ASSERT_FALSE(mesh->IsEmpty());
        // The middle of the ramp, where the physics world has it.
        const Vector3 mid = at + Vector3::Scale(c.center, c.scale) + Vector3::Scale({2, 0.5f, 0}, c.scale);
        NavMeshHit hit;
        ASSERT_TRUE(mesh->SamplePosition(mid + Vector3(0, 0.3f, 0), 1.0f, hit));
        EXPECT_NEAR(hit.position.x, mid.x, 0.05f);
        EXPECT_NEAR(hit.position.y, mid.y, 0.2f);
    }
}

TEST_F(PhysicsNavGeometryTest, TerrainsBakeAtTheirHeights) {
    PhysicsWorld w;
    auto terrain = std::make_shared<TerrainData>();
    const int res = 33;
    std::vector<float> heights(static_cast<std::size_t>(res * res));
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x)
            heights[static_cast<std::size_t>(z * res + x)] = 0.5f + 0.25f * std::sin(x * 0.2f) * std::cos(z * 0.15f);
    ASSERT_TRUE(terrain->SetHeights(res, heights));
    ASSERT_TRUE(terrain->SetSize({64, 4, 64}));
    ColliderDesc d;
    d.shape.type = ShapeType::Terrain;
    d.shape.terrain = terrain;
    const Vector3 corner(-32, 1, -32);
    w.CreateCollider(d, {corner, {}});
    PhysicsNavGeometry provider(w);
    NavGeometry g;
    provider.CollectNavGeometry(kAllLayers, g);
    EXPECT_EQ(g.TriangleCount(), static_cast<std::size_t>(2 * (res - 1) * (res - 1)));
    const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(g, NavMeshBuildSettings{});
    for (const Vector3 local : {Vector3(10, 0, 10), Vector3(32, 0, 20), Vector3(50, 0, 45)}) {
        const Vector3 p = corner + local;
        const float ground = corner.y + terrain->SampleHeight(local.x, local.z);
        NavMeshHit hit;
        ASSERT_TRUE(mesh->SamplePosition({p.x, ground + 0.5f, p.z}, 1.0f, hit));
        EXPECT_NEAR(hit.position.y, ground, 0.25f) << local.x << ", " << local.z;
    }
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({-20, 2, -20}, {20, 2, 20}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
}

TEST_F(PhysicsNavGeometryTest, SpheresBlockAsTheirBoundingBoxes) {
    ColliderDesc s;
    s.shape.type = ShapeType::Sphere;
    s.shape.radius = 1.5f;
    world.CreateCollider(s, {{0, 1.5f, 0}, {}});
    const std::shared_ptr<NavMesh> mesh = Bake();
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({-8, 0, 0}, {8, 0, 0}, path));
    EXPECT_GE(navtest::Clearance(path, Obstacle{{0, 0, 0}, {3, 3, 3}}), NavMeshBuildSettings{}.agentRadius - 0.15f);
}

} // namespace
