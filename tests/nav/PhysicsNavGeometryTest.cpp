// Baking from the scene's static colliders.
#include "NavTestScenes.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshPath.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/PhysicsNavGeometry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace engine;
using navtest::Obstacle;

namespace {

// Builds colliders in a scene, gathers them as navigation geometry and bakes a mesh, then checks
// by paths and sampled points which colliders got in and where. Most tests go through the
// fixture's Bake, which reads the colliders as they stand without running a frame; the last one
// lets a surface do it. Clearance is measured against the obstacle a collider was built from, with
// a slack of 0.15 below the agent's radius.
class PhysicsNavGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearTail();
        // One unit high with its footprint at y = -1, so its top, the walking surface, lies at y =
        // 0.
        Box("Ground", {{0, -1, 0}, {40, 1, 40}});
    }
    void TearDown() override { Log::SetEcho(true); }

    // A box collider on its own object, standing on the footprint.
    BoxCollider* Box(const char* name, const Obstacle& o, int layer = 0) {
        SceneObject* obj = SceneObject::Create(name);
        obj->SetLayer(layer);
        obj->transform().SetPosition(o.footprintCenter + Vector3(0, o.size.y * 0.5f, 0));
        obj->transform().SetRotation(o.Rotation());
        BoxCollider* c = obj->AddComponent<BoxCollider>();
        c->SetSize(o.size);
        return c;
    }
    // Collects and bakes straight away, without a surface or an engine frame. The default mask has
    // all bits set and so takes in each layer.
    std::shared_ptr<NavMesh> Bake(std::uint32_t mask = 0xFFFFFFFFu) {
        NavGeometry g;
        PhysicsNavGeometry().CollectNavGeometry(mask, g);
        return NavMeshBuilder::Bake(g, NavMeshBuildSettings{});
    }

    Engine engine;
};

TEST_F(PhysicsNavGeometryTest, OnlyStaticCollidersOnTheChosenLayersBlockTheWay) {
    // Covers z from 1 to 9, so the first path, along z = 5, meets the middle of it.
    const Obstacle wall{{0, 0, 5}, {2, 2, 8}};
    Box("Wall", wall);
    // Across the line z = -10, things that must not block it.
    const Obstacle moving{{-8, 0, -10}, {1, 1, 1}}, kinematic{{-4, 0, -10}, {1, 1, 1}}, child{{0, 0, -10}, {1, 1, 1}},
        trigger{{4, 0, -10}, {1, 2, 1}}, otherLayer{{8, 0, -10}, {1, 2, 1}}, switchedOff{{12, 0, -10}, {1, 2, 1}};
    for (const Obstacle* o : {&moving, &kinematic}) {
        SceneObject* obj = SceneObject::Create("Body");
        obj->transform().SetPosition(o->footprintCenter + Vector3(0, 0.5f, 0));
        Rigidbody* rb = obj->AddComponent<Rigidbody>();
        // The loop makes two bodies alike and tells them apart by address: the first is dynamic,
        // the second kinematic.
        rb->SetIsKinematic(o == &kinematic);
        obj->AddComponent<BoxCollider>();
    }
    {
        // The collider sits on a child with no Rigidbody of its own; the body is on the parent.
        // The cart at y = 3 and the part 2.5 below it put the box's centre at 0.5, on the line to
        // be crossed.
        SceneObject* cart = SceneObject::Create("Cart");
        cart->transform().SetPosition(child.footprintCenter + Vector3(0, 3, 0));
        cart->AddComponent<Rigidbody>()->SetIsKinematic(true);
        SceneObject* part = SceneObject::Create("Part");
        part->transform().SetParent(&cart->transform(), false);
        part->transform().SetLocalPosition({0, -2.5f, 0});
        part->AddComponent<BoxCollider>();
    }
    Box("Trigger", trigger)->SetIsTrigger(true);
    Box("Elsewhere", otherLayer, 9);
    Box("Off", switchedOff)->SetEnabled(false);

    // All layers but 9, which leaves out the box named Elsewhere.
    const std::shared_ptr<NavMesh> mesh = Bake(~(1u << 9));
    ASSERT_FALSE(mesh->IsEmpty());
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({-8, 0, 5}, {8, 0, 5}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_GT(path.corners.size(), 2u);
    EXPECT_GE(navtest::Clearance(path, wall), NavMeshBuildSettings{}.agentRadius - 0.15f);

    ASSERT_TRUE(mesh->CalculatePath({-15, 0, -10}, {15, 0, -10}, path));
    // Two corners are just the start and the end, so a single obstacle baked by mistake would show
    // as a bend.
    EXPECT_EQ(path.corners.size(), 2u) << "straight through what moves, triggers, is off or is not baked";

    // With the layer included, its box blocks too.
    ASSERT_TRUE(Bake()->CalculatePath({-15, 0, -10}, {15, 0, -10}, path));
    EXPECT_GT(path.corners.size(), 2u);
    EXPECT_GE(navtest::Clearance(path, otherLayer), NavMeshBuildSettings{}.agentRadius - 0.15f);
}

TEST_F(PhysicsNavGeometryTest, AColliderMovedByCodeBeforeTheBakeIsBakedWhereItIsNow) {
    BoxCollider* box = Box("Crate", {{-10, 0, -10}, {4, 2, 4}});
    box->transform().SetPosition({0, 1, 0}); // no physics step since
    NavMeshPath path;
    // The line at z = 0.1 runs through the crate's new place, x from -2 to 2. Had it been baked at
    // (-10, -10), the path would go straight and the clearance would be 0.
    ASSERT_TRUE(Bake()->CalculatePath({-8, 0, 0.1f}, {8, 0, 0.1f}, path));
    EXPECT_GE(navtest::Clearance(path, {{0, 0, 0}, {4, 2, 4}}), NavMeshBuildSettings{}.agentRadius - 0.15f);
}

struct RampCase {
    const char* name;
    Vector3 scale;
};

TEST_F(PhysicsNavGeometryTest, MeshCollidersKeepTheirUpperSideUpWhateverTheirScale) {
    // A ramp 4 m long rising 1 m along +x, 4 m wide, drawn clockwise from above.
    auto ramp = std::make_shared<MeshData>();
    ramp->vertices = {{0, 0, -2}, {0, 0, 2}, {4, 1, 2}, {4, 1, -2}};
    ramp->indices = {0, 1, 2, 0, 2, 3};
    // A negative scale on one axis reverses the winding of the triangles. Without allowing for
    // that, the mirrored ramp would be baked with its walkable side facing down.
    const RampCase cases[] = {{"as modelled", {1, 1, 1}}, {"stretched", {2, 1, 1.5f}}, {"mirrored", {-1, 1, 1}}};
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* obj = SceneObject::Create("Ramp");
        const Vector3 at(0, 5, 0); // above the ground: only the ramp is walkable up there
        obj->transform().SetPosition(at);
        obj->transform().SetLocalScale(c.scale);
        obj->AddComponent<MeshCollider>()->SetMesh(ramp);
        const std::shared_ptr<NavMesh> mesh = Bake();
        // The ramp's middle is (2, 0.5, 0) before scaling. Stretched it comes to (4, 5.5, 0) in
        // the world, mirrored to (-2, 5.5, 0).
        const Vector3 mid = at + Vector3::Scale({2, 0.5f, 0}, c.scale);
        NavMeshHit hit;
        ASSERT_TRUE(mesh->SamplePosition(mid + Vector3(0, 0.3f, 0), 1.0f, hit));
        EXPECT_NEAR(hit.position.x, mid.x, 0.05f);
        EXPECT_NEAR(hit.position.y, mid.y, 0.2f);
        Destroy(obj);
        // Lets the old ramp go, so the next bake does not find two of them at the same place.
        engine.Frame(0.02f);
    }
}

TEST_F(PhysicsNavGeometryTest, TerrainsBakeAtTheirHeights) {
    SceneObject* obj = SceneObject::Create("Terrain");
    const Vector3 corner(-32, 1, -32);
    obj->transform().SetPosition(corner);
    Terrain* terrain = obj->AddComponent<Terrain>();
    auto data = std::make_shared<TerrainData>();
    // 33 samples a side make 32 cells, each 2 units wide over the terrain's 64.
    const int res = 33;
    std::vector<float> heights(static_cast<std::size_t>(res * res));
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x)
            heights[static_cast<std::size_t>(z * res + x)] = 0.5f + 0.25f * std::sin(x * 0.2f) * std::cos(z * 0.15f);
    ASSERT_TRUE(data->SetHeights(res, heights));
    ASSERT_TRUE(data->SetSize({64, 4, 64}));
    terrain->SetTerrainData(data);
    obj->AddComponent<TerrainCollider>();

    NavGeometry g;
    PhysicsNavGeometry().CollectNavGeometry(1u << 0, g);
    // Two triangles for each of the 32 x 32 cells, 2048, plus 12 for the ground box: 2060.
    EXPECT_EQ(g.TriangleCount(), static_cast<std::size_t>(2 * (res - 1) * (res - 1) + 12));
    const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(g, NavMeshBuildSettings{});
    for (const Vector3 local : {Vector3(10, 0, 10), Vector3(32, 0, 20), Vector3(50, 0, 45)}) {
        const Vector3 p = corner + local;
        // Compared directly with heights on the mesh, so it has to be a world height that includes
        // the terrain's own y of 1.
        const float ground = terrain->SampleHeight(p);
        NavMeshHit hit;
        ASSERT_TRUE(mesh->SamplePosition({p.x, ground + 0.5f, p.z}, 1.0f, hit));
        EXPECT_NEAR(hit.position.y, ground, 0.25f) << local.x << ", " << local.z;
    }
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({-20, 2, -20}, {20, 2, 20}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
}

TEST_F(PhysicsNavGeometryTest, SpheresBlockAsTheirBoundingBoxes) {
    SceneObject* ball = SceneObject::Create("Ball");
    ball->transform().SetPosition({0, 1.5f, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(1.5f);
    NavMeshPath path;
    ASSERT_TRUE(Bake()->CalculatePath({-8, 0, 0}, {8, 0, 0}, path));
    // The square round the ball is the stricter measure: its corners lie 2.12 from the centre,
    // while the ball reaches 1.5.
    EXPECT_GE(navtest::Clearance(path, Obstacle{{0, 0, 0}, {3, 3, 3}}), NavMeshBuildSettings{}.agentRadius - 0.15f);
}

TEST_F(PhysicsNavGeometryTest, ASurfaceBakesTheSceneCollidersByItself) {
    const Obstacle wall{{0, 0, 0}, {2, 2, 12}};
    Box("Wall", wall);
    NavMeshSurface* surface = SceneObject::Create("Navigation")->AddComponent<NavMeshSurface>();
    surface->useCache = false;
    NavMeshAgent* agent = SceneObject::Create("Agent")->AddComponent<NavMeshAgent>();
    agent->updatePosition = false;
    agent->transform().SetPosition({-8, 0, 0});
    // One frame bakes the surface, and the agent can then plan on its mesh.
    engine.Frame(0.02f);
    ASSERT_TRUE(surface->navMesh());
    ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_GE(navtest::Clearance(agent->path(), wall), NavMeshBuildSettings{}.agentRadius - 0.15f);

    // The fixture registers no other provider, so nothing is collected. Bake still returns true,
    // and the result is an empty mesh rather than none.
    surface->useStaticColliders = false;
    ASSERT_TRUE(surface->Bake());
    EXPECT_TRUE(surface->navMesh()->IsEmpty()) << "no provider but the colliders";
}

} // namespace
