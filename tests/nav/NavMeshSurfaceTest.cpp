// Surfaces bake the scene's mesh when it starts; agents find it there.
#include "NavTestScenes.h"

#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSerializer.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/nav/NavGeometryProvider.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavTypes.h"
#include "platform/tasks/TaskSystem.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;
using navtest::Obstacle;

namespace {

// Runs whole scenes through the engine and checks how surfaces bake and how agents pick the mesh
// up. The fixture registers one geometry provider, so what a surface bakes is whatever a test has
// put into the ground geometry by then. A surface bakes in the first frame after it is added,
// which is why tests set its fields before running frames. Agents are given no mesh here: they
// look for one among the scene's surfaces. Provider list, log, asset roots and task system are
// shared by the process, so tests that change them put them back.
constexpr float kFrame = 1.0f / 60.0f;

// Hands out a copy of whatever geometry the test has built. The layer mask is recorded but not
// applied, so a surface's mask can be checked without affecting what it bakes.
class TestGeometry : public NavGeometryProvider {
public:
    void CollectNavGeometry(std::uint32_t layerMask, NavGeometry& out) override {
        lastMask = layerMask;
        out.Append(geometry);
    }
    NavGeometry geometry;
    std::uint32_t lastMask = 0;
};

// Drives a car the way the AI driver does: a navigator child at the front
// axle, its desired velocity turned into steering each physics step, the
// waypoint set as destination each step. The car moves itself (kinematically here).
class TestDriver : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "TestDriver"; }
    Vector3 waypoint;
    // Read once, in Start, so it has to be set before the first frame runs; changing it later does
    // nothing.
    bool navigatorMoves = false;
    NavMeshAgent* navigator = nullptr;
    // Starts far above any real distance, so the first physics step replaces it.
    float closestToBox = 1e30f;
    int stepsOffMesh = 0;
    Obstacle box;

    void Start() override {
        SceneObject* child = SceneObject::Create("Navigator");
        child->transform().SetParent(&transform(), false);
        navigator = child->AddComponent<NavMeshAgent>();
        navigator->radius = 1;
        navigator->speed = 2;
        navigator->angularSpeed = 250;
        navigator->acceleration = 20;
        navigator->height = 1;
        navigator->avoidancePriority = 0;
        navigator->updatePosition = navigatorMoves;
        navigator->updateRotation = navigatorMoves;
    }
    // Puts the navigator back 1.4 ahead of the car's origin each frame. When it is left to move
    // itself, this undoes its own movement, so it cannot run away from the car.
    void Update() override { navigator->transform().SetLocalPosition({0, 0, 1.4f}); }
    void FixedUpdate() override {
        // In the car's own axes x is sideways, so its sign says which way to turn. The factor 1.25
        // reaches full lock at a sideways speed of 0.8; at 0.4 the steer is 0.5.
        const Vector3 local = transform().InverseTransformDirection(navigator->desiredVelocity());
        const float steer = Mathf::Clamp(local.x * 1.25f, -1.0f, 1.0f);
        // Set after the steering has been read, so each step steers by the velocity that was
        // wanted before this call.
        navigator->SetDestination(waypoint);
        if (!navigator->isOnNavMesh()) ++stepsOffMesh;
        const float dt = Time::deltaTime();
        // Full lock turns 90 degrees a second. At the constant speed of 4 that is a circle of
        // radius 4 / 1.571, about 2.5, the tightest bend the car can take.
        transform().Rotate({0, steer * 90.0f * dt, 0});
        // The car never brakes, not even at the waypoint, so how long a test runs decides where it
        // ends up.
        transform().Translate({0, 0, 4.0f * dt});
        closestToBox = std::min(closestToBox, box.Distance2D(transform().position()));
    }
};

class NavSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearTail();
        ground.geometry = navtest::Ground(40, 40);
        box.AddTo(ground.geometry);
        NavMeshSurface::AddGeometryProvider(&ground);
        // One directory per test, named after it, so tests running side by side do not meet.
        // Removing it first clears what an interrupted run left behind.
        dir = fs::temp_directory_path() /
              ("torva-navsurface-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
    }
    void TearDown() override {
        // The provider was registered by address and the list outlives the fixture, so it must be
        // taken out before the ground member is destroyed.
        NavMeshSurface::RemoveGeometryProvider(&ground);
        fs::remove_all(dir);
        Log::SetEcho(true);
    }
    NavMeshSurface* AddSurface(const char* name = "Navigation") {
        NavMeshSurface* s = SceneObject::Create(name)->AddComponent<NavMeshSurface>();
        // Keeps a test from reading or writing a mesh file unless it asks for one by switching
        // this back on before the first frame.
        s->useCache = false;
        return s;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    Engine engine;
    TestGeometry ground;
    // Covers -3 to 3 in x and z, across the straight line between the points most tests travel.
    Obstacle box{{0, 0, 0}, {6, 2, 6}};
    fs::path dir;
};

struct DriveCase {
    const char* name;
    bool navigatorMoves;
};

TEST_F(NavSurfaceTest, ACarCarryingItsNavigatorDrivesRoundTheBoxToItsWaypoint) {
    // Both cases run in the same engine, so each pass must leave the scene as it found it.
    const DriveCase cases[] = {{"navigator carried", false}, {"navigator left to move itself", true}};
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshSurface* surface = AddSurface();
        surface->layerMask = 1 << 3;
        surface->settings.agentRadius = 1.5f; // a car's half width and some
        surface->settings.cellSize = 0.3f;
        SceneObject* car = SceneObject::Create("Car");
        // Slightly to the +z side of the box's centre, which makes the way round that side the
        // shorter one. The yaw of 90 below points the car along +x, at the waypoint.
        car->transform().SetPosition({-14, 0, 0.5f});
        car->transform().SetEulerAngles({0, 90, 0});
        TestDriver* driver = car->AddComponent<TestDriver>();
        driver->waypoint = {14, 0, 0};
        driver->navigatorMoves = c.navigatorMoves;
        driver->box = box;
        EXPECT_FALSE(surface->navMesh()) << "nothing is baked before the scene starts";

        Frames(2); // the second frame has the first physics step
        ASSERT_TRUE(surface->navMesh());
        EXPECT_EQ(ground.lastMask, 1u << 3);
        EXPECT_EQ(NavMeshSurface::ActiveMesh(), surface->navMesh());
        EXPECT_EQ(driver->navigator->navMesh(), surface->navMesh());
        EXPECT_EQ(driver->navigator->pathStatus(), NavMeshPathStatus::PathComplete);

        // Eight seconds at speed 4 is 32 units of travel. The straight line is 28 and the way
        // round the box about 30, so the car should be near the waypoint when the time is up.
        Frames(60 * 8);
        EXPECT_EQ(driver->stepsOffMesh, 0);
        // The car follows its front axle, so it cuts inside the navigator's path.
        EXPECT_GT(driver->closestToBox, 0.3f) << "it steered round the box";
        EXPECT_LT(navtest::Horizontal(car->transform().position(), driver->waypoint), 4.0f);
        EXPECT_EQ(Log::WarningCount() + Log::ErrorCount(), 0u);
        Destroy(car);
        Destroy(&surface->sceneObject());
        // Lets the destroyed car and surface go before the next pass adds its own.
        Frames(1);
    }
}

TEST_F(NavSurfaceTest, ASceneWithNothingWalkableWarnsOnceAndAgentsFindNoPath) {
    ground.geometry.Clear();
    // Four thin walls and no ground: the tops, 0.3 wide, are the only faces that point up, and
    // they are too narrow for an agent to stand on.
    for (int i = 0; i < 4; ++i) ground.geometry.AddBox({static_cast<float>(i) * 4.0f, 1.5f, 0}, {0.3f, 3, 12});
    AddSurface();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 3; ++i) agents.push_back(SceneObject::Create("Agent")->AddComponent<NavMeshAgent>());
    for (int f = 0; f < 30; ++f) {
        engine.Frame(kFrame);
        for (NavMeshAgent* a : agents) {
            // Ninety calls in all, three agents over thirty frames, and none may add to the single
            // warning counted below.
            EXPECT_FALSE(a->SetDestination({5, 0, 3}));
            EXPECT_FALSE(a->hasPath());
            EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathInvalid);
            EXPECT_FALSE(a->isOnNavMesh());
            EXPECT_TRUE(a->desiredVelocity().ExactlyEquals(Vector3::Zero()));
        }
    }
    EXPECT_EQ(Log::WarningCount(), 1u);
    EXPECT_EQ(Log::ErrorCount(), 0u);
    EXPECT_TRUE(Log::TailContains("no walkable geometry"));
}

TEST_F(NavSurfaceTest, ABackgroundBakeLandsAtTheFixedPointAndAgentsPickItUp) {
    TaskSystem& tasks = TaskSystem::Instance();
    // The task system is shared by the process, so its mode is remembered here and restored at the
    // end.
    const bool wasDeterministic = tasks.IsDeterministic();
    tasks.SetDeterministic(true);
    NavMeshSurface* surface = AddSurface();
    surface->bakeInBackground = true;
    NavMeshAgent* agent = SceneObject::Create("Agent")->AddComponent<NavMeshAgent>();
    agent->transform().SetPosition({-10, 0, 0});

    // The frame starts the bake but does not land it: the result waits for the continuations to be
    // run by hand below.
    Frames(1);
    EXPECT_TRUE(surface->isBaking());
    EXPECT_FALSE(surface->navMesh());
    EXPECT_FALSE(agent->SetDestination({10, 0, 0}));
    EXPECT_EQ(Log::WarningCount(), 0u) << "no mesh yet is not the agent's fault";

    tasks.RunMainThreadContinuations();
    EXPECT_FALSE(surface->isBaking());
    EXPECT_FLOAT_EQ(surface->bakeProgress(), 1.0f);
    ASSERT_TRUE(surface->navMesh());
    EXPECT_EQ(surface->meshVersion(), 1u);
    EXPECT_TRUE(agent->SetDestination({10, 0, 0}));
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);

    // A bake whose surface goes away before it lands is dropped.
    surface->BakeAsync();
    Destroy(&surface->sceneObject());
    Frames(1);
    // The bake's continuation comes up here, after its surface has gone, and must not install a
    // mesh.
    tasks.RunMainThreadContinuations();
    EXPECT_FALSE(NavMeshSurface::ActiveMesh());
    EXPECT_FALSE(agent->isOnNavMesh());
    tasks.SetDeterministic(wasDeterministic);
}

TEST_F(NavSurfaceTest, ARebakeReplacesTheMeshAndAgentsPlanAgainToTheSameDestination) {
    NavMeshSurface* surface = AddSurface();
    NavMeshAgent* agent = SceneObject::Create("Agent")->AddComponent<NavMeshAgent>();
    // The agent stays where it was put, so the path still begins at (-10, 8) when the mesh is
    // replaced.
    agent->updatePosition = false;
    agent->transform().SetPosition({-10, 0, 8});
    Frames(1);
    ASSERT_TRUE(agent->SetDestination({10, 0, 8}));
    EXPECT_EQ(agent->path().corners.size(), 2u) << "a straight line north of the box";

    // Spans z from 2 to 18, so it cuts the line at z = 8 and overlaps the box, which ends at z =
    // 3. No gap is left between the two.
    const Obstacle wall{{0, 0, 10}, {1, 3, 16}};
    wall.AddTo(ground.geometry);
    // Bake works at once, with no frame in between, and the checks below see a path the agent has
    // planned again without another SetDestination.
    ASSERT_TRUE(surface->Bake());
    EXPECT_EQ(surface->meshVersion(), 2u);
    EXPECT_EQ(agent->navMesh(), surface->navMesh());
    ASSERT_TRUE(agent->hasPath());
    EXPECT_LT(navtest::Horizontal(agent->path().corners.back(), {10, 0, 8}), 0.01f);
    EXPECT_GT(agent->path().corners.size(), 2u);
    // The path is the line of the agent's centre, so it should keep a radius away, less a slack of
    // 0.15. With a radius of 0.5 the limit would be 0.35.
    EXPECT_GE(navtest::Clearance(agent->path(), wall), NavMeshBuildSettings{}.agentRadius - 0.15f);
    EXPECT_GE(navtest::Clearance(agent->path(), box), NavMeshBuildSettings{}.agentRadius - 0.15f);
}

TEST_F(NavSurfaceTest, AgentsUseTheFirstEnabledSurfaceThatHasAMesh) {
    NavMeshSurface* first = AddSurface("First");
    NavMeshSurface* second = AddSurface("Second");
    Frames(1);
    ASSERT_TRUE(first->navMesh() && second->navMesh());
    NavMeshAgent* agent = SceneObject::Create("Agent")->AddComponent<NavMeshAgent>();
    EXPECT_EQ(agent->navMesh(), first->navMesh());
    // No frame runs between these switches, so the agent's choice of surface has to follow them
    // immediately.
    first->SetEnabled(false);
    EXPECT_EQ(agent->navMesh(), second->navMesh());
    second->SetEnabled(false);
    EXPECT_FALSE(agent->navMesh());
    EXPECT_FALSE(agent->isOnNavMesh());
    first->SetEnabled(true);
    EXPECT_EQ(agent->navMesh(), first->navMesh());
}

TEST_F(NavSurfaceTest, TheCacheBesideTheSceneFileIsWrittenOnceAndReadAfter) {
    // Asset roots are global; they are saved here and put back at the end for the tests that
    // follow.
    const std::vector<fs::path> roots = Assets::Roots();
    fs::create_directories(dir / "scenes");
    // The scene file itself is empty. It is there so that the cache path can be worked out from
    // where the scene named Town lies.
    std::ofstream(dir / "scenes" / "Town.json") << R"({"type": "Scene", "objects": []})";
    Assets::SetRoots({dir});
    engine.scene().SetIdentity("Town", -1);

    NavMeshSurface* surface = AddSurface();
    surface->useCache = true;
    EXPECT_EQ(surface->CacheFilePath(), dir / "scenes" / "Town.navmesh");
    Frames(1);
    ASSERT_TRUE(surface->navMesh());
    EXPECT_FALSE(surface->meshFromCache());
    EXPECT_TRUE(fs::exists(dir / "scenes" / "Town.navmesh"));

    // Same scene and same geometry, so this surface resolves to the file the first one wrote and
    // can load it instead of baking.
    NavMeshSurface* again = AddSurface("Again");
    again->useCache = true;
    Frames(1);
    ASSERT_TRUE(again->navMesh());
    EXPECT_TRUE(again->meshFromCache());
    EXPECT_EQ(again->navMesh()->polygonCount(), surface->navMesh()->polygonCount());

    // A cache file given by name is taken relative to the asset root and replaces the path derived
    // from the scene.
    surface->cacheFile = "elsewhere/Town.navmesh";
    EXPECT_EQ(surface->CacheFilePath(), dir / "elsewhere" / "Town.navmesh");
    surface->useCache = false;
    EXPECT_TRUE(surface->CacheFilePath().empty());
    EXPECT_EQ(Log::WarningCount() + Log::ErrorCount(), 0u);
    Assets::SetRoots(roots);
}

TEST_F(NavSurfaceTest, SceneFilesNameTheSurfaceAndTheAgentWithTheirFields) {
    // Makes the component names in the JSON known before the scene that uses them is built.
    RegisterNavTypes();
    const auto scene = nlohmann::ordered_json::parse(R"({"type": "Scene", "objects": [
        {"name": "Navigation", "components": [{"type": "NavMeshSurface", "useCache": false, "layerMask": 5,
            "settings": {"agentRadius": 1.0, "agentMaxClimb": 0.3, "cellSize": 0.2}}]},
        {"name": "Walker", "transform": {"position": {"x": -10, "y": 0, "z": 0}},
         "components": [{"type": "NavMeshAgent", "speed": 2, "radius": 1, "avoidancePriority": 0,
            "obstacleAvoidanceType": 1, "updatePosition": false, "stoppingDistance": 1.5}]}]})");
    ASSERT_EQ(SceneSerializer::BuildScene(engine.scene(), scene, "test scene"), 2);
    EXPECT_EQ(Log::ErrorCount(), 0u);
    NavMeshSurface* surface = engine.scene().FindFirstActive<NavMeshSurface>();
    NavMeshAgent* agent = engine.scene().FindFirstActive<NavMeshAgent>();
    ASSERT_TRUE(surface && agent);
    EXPECT_FALSE(surface->useCache);
    EXPECT_EQ(surface->layerMask, 5);
    EXPECT_FLOAT_EQ(surface->settings.agentRadius, 1.0f);
    EXPECT_FLOAT_EQ(surface->settings.agentMaxClimb, 0.3f);
    EXPECT_FLOAT_EQ(surface->settings.cellSize, 0.2f);
    EXPECT_FLOAT_EQ(agent->speed, 2.0f);
    EXPECT_FLOAT_EQ(agent->radius, 1.0f);
    EXPECT_EQ(agent->avoidancePriority, 0);
    EXPECT_EQ(agent->obstacleAvoidanceType, ObstacleAvoidanceType::LowQualityObstacleAvoidance);
    EXPECT_FALSE(agent->updatePosition);
    // Not mentioned in the JSON, so this is the default surviving the load.
    EXPECT_TRUE(agent->updateRotation);
    EXPECT_FLOAT_EQ(agent->stoppingDistance, 1.5f);

    Frames(1);
    ASSERT_TRUE(surface->navMesh());
    // The settings read from the file are the ones the bake used, not just values stored on the
    // component.
    EXPECT_FLOAT_EQ(surface->navMesh()->settings().agentRadius, 1.0f);
    EXPECT_TRUE(agent->SetDestination({10, 0, 0}));
    const auto written = SceneSerializer::Write(agent->sceneObject());
    // The JSON library compares numbers by value, so a speed written as 2.0 still equals the
    // integer 2.
    EXPECT_EQ(written["components"][0]["speed"], 2);
}

} // namespace
