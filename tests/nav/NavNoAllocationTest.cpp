// Once warmed up, agents steering every frame and every physics step allocate nothing.
#include "NavTestScenes.h"
#include "support/AllocationCounter.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshDebugView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

// Bakes one mesh, then drives four carried agents and four walkers over it and counts heap
// allocations. The frame lambda moves the cars, sets the destinations, runs an engine frame and
// collects the debug lines. It first runs uncounted so that buffers can grow to their working
// size, then again inside the counting scope, where the total must be zero.
TEST(NavNoAllocation, CarriedAndWalkingAgentsAllocateNothingPerFrame) {
    Engine engine;
    NavGeometry g = navtest::Ground(60, 60);
    for (int i = 0; i < 4; ++i) g.AddBox({-15.0f + 10.0f * static_cast<float>(i), 1, 0}, {3, 2, 8});
    const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(g, NavMeshBuildSettings{});
    ASSERT_TRUE(mesh);

    // Carried agents on cars that circle, chasing a moving target; and walkers.
    std::vector<SceneObject*> cars;
    std::vector<NavMeshAgent*> carried, walkers;
    for (int i = 0; i < 4; ++i) {
        SceneObject* car = SceneObject::Create("Car");
        SceneObject* nav = SceneObject::Create("Navigator");
        nav->transform().SetParent(&car->transform(), false);
        nav->transform().SetLocalPosition({0, 0, 1.4f});
        NavMeshAgent* a = nav->AddComponent<NavMeshAgent>();
        // The mesh is given directly, so no surface is needed in the scene.
        a->SetNavMesh(mesh);
        a->updatePosition = false;
        a->updateRotation = false;
        a->avoidancePriority = 0;
        cars.push_back(car);
        carried.push_back(a);
        NavMeshAgent* w = SceneObject::Create("Walker")->AddComponent<NavMeshAgent>();
        w->SetNavMesh(mesh);
        w->transform().SetPosition({-25.0f, 0, -20.0f + 12.0f * static_cast<float>(i)});
        walkers.push_back(w);
    }
    NavMeshDebugView view;
    std::vector<NavDebugLine> lines;
    // Room for 8192 lines up front, so filling the list does not make it grow while allocations
    // are counted.
    lines.reserve(8192);

    auto frame = [&](int f) {
        const float t = static_cast<float>(f) / 60.0f;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            // The cars circle at 0.4 radians a second, about a quarter turn apart.
            const float a = t * 0.4f + static_cast<float>(i) * 1.57f;
            cars[i]->transform().SetPosition({18.0f * std::cos(a), 0, 18.0f * std::sin(a)});
            // Yaw is minus the angle, in degrees, so each car faces along its circle: at a = 0 it
            // stands at (18, 0, 0) and looks along +z.
            cars[i]->transform().SetEulerAngles({0, -a * 57.29578f, 0});
            carried[i]->SetDestination({20.0f * std::cos(a + 1.0f), 0, 20.0f * std::sin(a + 1.0f)});
            (void)carried[i]->desiredVelocity();
            (void)carried[i]->isOnNavMesh();
            (void)carried[i]->path().Length();
        }
        // The target changes sides at frames 300 and 600. Both fall inside the counted stretch, so
        // planning a new long path is measured too.
        for (std::size_t i = 0; i < walkers.size(); ++i)
            walkers[i]->SetDestination({(f / 300) % 2 ? -25.0f : 25.0f, 0, -20.0f + 12.0f * static_cast<float>(i)});
        engine.Frame(1.0f / 60.0f);
        view.Collect(lines);
    };
    for (int f = 0; f < 240; ++f) frame(f);
    testsupport::AllocationScope scope;
    for (int f = 240; f < 720; ++f) frame(f);
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
