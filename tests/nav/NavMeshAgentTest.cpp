// The path agent in a running scene, on meshes baked for real.
#include "NavTestScenes.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace engine;
using navtest::Obstacle;

namespace {

// A fixed step, so 60 frames are one second in every test here.
constexpr float kFrame = 1.0f / 60.0f;

// Ground 20 m square with a 4 m box in the middle.
class NavAgentTest : public ::testing::Test {
protected:
    // The obstacles have to be in the geometry before the bake, as the mesh is built from it once.
    // If the bake fails, the fatal assertion keeps the test body from running, so the tests use
    // the mesh without checking it.
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearTail();
        NavGeometry g = navtest::Ground(20, 20);
        box.AddTo(g);
        roof.AddTo(g);
        mesh = NavMeshBuilder::Bake(g, settings);
        ASSERT_TRUE(mesh);
    }
    void TearDown() override { Log::SetEcho(true); }

    // With moves set to false the agent only plans and gives a desired velocity, and the test
    // places the object itself. With true the agent drives its own transform.
    NavMeshAgent* Spawn(const Vector3& at, bool moves, const char* name = "Agent") {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetPosition(at);
        NavMeshAgent* a = o->AddComponent<NavMeshAgent>();
        a->SetNavMesh(mesh);
        a->updatePosition = moves;
        a->updateRotation = moves;
        return a;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }

    Engine engine;
    NavMeshBuildSettings settings;
    Obstacle box{{0, 0, 0}, {4, 2, 4}};
    Obstacle roof{{0, 0, -7}, {4, 3, 3}}; // a walkable top no one can climb to
    std::shared_ptr<NavMesh> mesh;
    // The box spans -2 to 2 on x and z and so blocks the straight line between these points. The
    // 0.1 in z puts both slightly to one side, so the two ways round differ in length.
    const Vector3 west{-7, 0, 0.1f}, east{7, 0, 0.1f};
};

TEST_F(NavAgentTest, DesiredVelocityPointsAlongThePathAtTheAgentsSpeed) {
    NavMeshAgent* agent = Spawn(west, false);
    ASSERT_TRUE(agent->SetDestination(east));
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_TRUE(agent->hasPath());
    const NavMeshPath& path = agent->path();
    // Going round the box takes at least the start, two turns and the end.
    ASSERT_GE(path.corners.size(), 4u);
    EXPECT_LT(navtest::Horizontal(path.corners.front(), west), 0.01f);
    EXPECT_LT(navtest::Horizontal(path.corners.back(), east), 0.01f);
    EXPECT_NEAR(agent->remainingDistance(), path.Length(), 1e-4f);
    // The straight distance is 14, so a path that goes round the box must be longer.
    EXPECT_GT(agent->remainingDistance(), 14.0f);
    // The first corner is the agent's own position, which makes the second one the point to steer
    // for.
    EXPECT_TRUE(agent->steeringTarget().ExactlyEquals(path.corners[1]));

    const Vector3 v = agent->desiredVelocity();
    EXPECT_NEAR(v.Magnitude(), agent->speed, 1e-3f);
    const Vector3 along = (path.corners[1] - path.corners[0]).Normalized();
    // A dot product of 0.999 allows about 2.6 degrees between the two directions.
    EXPECT_GT(Vector3::Dot(v.Normalized(), along), 0.999f);
}

TEST_F(NavAgentTest, AParentCarriesTheAgentAndItsDesiredVelocityFollows) {
    // A car with its navigator at the front axle, driven by something else.
    SceneObject* car = SceneObject::Create("Car");
    car->transform().SetPosition(west - Vector3(1.5f, 0, 0));
    car->transform().SetEulerAngles({0, 90, 0}); // facing +x
    SceneObject* nav = SceneObject::Create("Navigator");
    nav->transform().SetParent(&car->transform(), false);
    // The car stands 1.5 behind the start and faces +x, so this offset puts the navigator over the
    // start point, 0.4 above the ground.
    nav->transform().SetLocalPosition({0, 0.4f, 1.5f});
    NavMeshAgent* agent = nav->AddComponent<NavMeshAgent>();
    agent->SetNavMesh(mesh);
    agent->updatePosition = false;
    agent->updateRotation = false;
    ASSERT_TRUE(agent->SetDestination(east));
    // This has to be a copy: the agent's own path changes as the car carries it along.
    const std::vector<Vector3> planned = agent->path().corners;

    // Drive the car along the planned corners, reading the agent between frames as a physics step would.
    for (std::size_t leg = 1; leg + 1 < planned.size(); ++leg) {
        SCOPED_TRACE("leg " + std::to_string(leg));
        // Stopping at 90% of the leg keeps the navigator short of the corner, so that corner is
        // still ahead of it.
        const Vector3 nose = Vector3::Lerp(planned[leg - 1], planned[leg], 0.9f);
        // Solves for the car's position from the navigator's: taking off the 1.5 forward and the
        // 0.4 up puts the child exactly at the nose point.
        car->transform().SetPosition(nose - car->transform().forward() * 1.5f - Vector3(0, 0.4f, 0));
        const Vector3 at = nav->transform().position();
        // No frame has run since the car was moved, so the agent has to bring its position and
        // path up to date when it is asked.
        EXPECT_TRUE(agent->isOnNavMesh());
        EXPECT_LT(navtest::Horizontal(agent->nextPosition(), at), 0.05f);
        EXPECT_LT(navtest::Horizontal(agent->path().corners.front(), at), 0.05f);
        const Vector3 toCorner = (agent->steeringTarget() - agent->nextPosition()).Normalized();
        EXPECT_GT(Vector3::Dot(agent->desiredVelocity().Normalized(), toCorner), 0.999f);
        EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
        EXPECT_LT(navtest::Horizontal(agent->path().corners.back(), east), 0.01f);
    }

    // Frames pass: the agent never moves its carrier, and measures the carrier's speed.
    const Vector3 before = nav->transform().position();
    Frames(3);
    EXPECT_TRUE(nav->transform().position().ExactlyEquals(before));
    // Translate works along the car's own axes, so 0.05 on local z becomes 0.05 on world x. Over
    // 1/60 s that is 3 m/s.
    car->transform().Translate({0, 0, 0.05f}); // 3 m/s forward over one frame
    Frames(1);
    EXPECT_TRUE(nav->transform().position().ExactlyEquals(before + Vector3(0.05f, 0, 0)));
    EXPECT_NEAR(agent->velocity().x, 3.0f, 0.01f);
}

// The same walk is made with and without a stopping distance; the agent should come to rest that
// far from the goal.
struct ArriveCase {
    const char* name;
    float stoppingDistance;
};

TEST_F(NavAgentTest, AnAgentThatMovesItselfGoesRoundTheBoxAndStopsAtTheEnd) {
    const ArriveCase cases[] = {{"to the point", 0.0f}, {"two metres short", 2.0f}};
    for (const ArriveCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent* agent = Spawn(west, true);
        agent->stoppingDistance = c.stoppingDistance;
        ASSERT_TRUE(agent->SetDestination(east));
        float clearance = 1e30f;
        int frames = 0;
        // The limit is ten seconds; reaching it means the agent never came to rest.
        for (; frames < 600; ++frames) {
            engine.Frame(kFrame);
            clearance = std::min(clearance, box.Distance2D(agent->transform().position()));
            EXPECT_LE(agent->velocity().Magnitude(), agent->speed + 1e-3f);
            // The agent starts at rest, so zero speed in the first frames doesn't count as
            // arrival.
            if (frames > 10 && agent->velocity().SqrMagnitude() == 0.0f) break;
        }
        EXPECT_LT(frames, 600) << "it stops";
        // The closest approach over the whole walk may cut into the agent's radius by at most
        // 0.15.
        EXPECT_GE(clearance, settings.agentRadius - 0.15f);
        EXPECT_NEAR(agent->remainingDistance(), c.stoppingDistance, 0.05f);
        EXPECT_NEAR(navtest::Horizontal(agent->transform().position(), east), c.stoppingDistance, 0.05f);
        EXPECT_TRUE(agent->desiredVelocity().ExactlyEquals(Vector3::Zero()));
        // Arriving does not drop the path; only the desired velocity becomes zero.
        EXPECT_TRUE(agent->hasPath());
        // It turned to face where it was going.
        const Vector3 lastLeg = east - agent->path().corners.front();
        // The first corner follows the agent. At the point itself the last leg has shrunk to
        // almost nothing and has no usable direction, so facing is checked only when the agent
        // stops short.
        if (c.stoppingDistance > 0.0f) {
            EXPECT_GT(Vector3::Dot(agent->transform().forward(), lastLeg.Normalized()), 0.9f);
        }
        Destroy(&agent->sceneObject());
        // A frame runs after Destroy, before the next case spawns an agent at the same place.
        Frames(1);
    }
}

TEST_F(NavAgentTest, AnUnreachableDestinationGivesAPartialPathTheAgentFollowsToItsEnd) {
    NavMeshAgent* agent = Spawn({0, 0, 6}, true);
    // The goal is on top of the roof, 3 m up. The call still returns true, because a path that
    // ends short of the goal counts as found.
    ASSERT_TRUE(agent->SetDestination(roof.footprintCenter + Vector3(0, 3, 0)));
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathPartial);
    EXPECT_TRUE(agent->hasPath());
    const Vector3 end = agent->path().corners.back();
    // The path ends down on the ground, not on the roof.
    EXPECT_LT(end.y, 0.5f);
    Frames(600);
    EXPECT_LT(navtest::Horizontal(agent->transform().position(), end), 0.05f);
    // Reaching the end of a partial path does not make it complete.
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathPartial);
    // The end lies right beside the roof's wall, as near to the goal as the ground allows.
    EXPECT_LT(roof.Distance2D(agent->transform().position()), settings.agentRadius + 0.3f);
}

// A starting place and whether an agent put there should count as being on the mesh.
struct PlaceCase {
    const char* name;
    Vector3 at;
    bool onMesh;
};

TEST_F(NavAgentTest, AnAgentOffTheMeshReportsItAndFindsNoPath) {
    const PlaceCase cases[] = {
        {"in the open", {-6, 0, -3}, true},
        {"held a metre up", {-6, 1, -3}, true},
        {"in the margin beside the box", {-2.2f, 0, 0}, true},
        {"on the roof", {0, 3, -7}, true},
        {"beside the ground", {13, 0, 0}, false},
        {"high above it", {-6, 5, -3}, false},
        {"under it", {-6, -3, -3}, false},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearTail();
        NavMeshAgent* agent = Spawn(c.at, false);
        EXPECT_EQ(agent->isOnNavMesh(), c.onMesh);
        // The roof start gets a goal on the roof, so that both ends are on one surface. The start
        // at height 5 gets it as well, which makes no difference to the failure expected there.
        const Vector3 goal = c.at.y > 2.5f ? Vector3(0.5f, 3, -7) : Vector3(-6, 0, 6);
        EXPECT_EQ(agent->SetDestination(goal), c.onMesh);
        EXPECT_EQ(agent->hasPath(), c.onMesh);
        if (!c.onMesh) {
            EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathInvalid);
            EXPECT_TRUE(agent->path().corners.empty());
            EXPECT_TRUE(agent->desiredVelocity().ExactlyEquals(Vector3::Zero()));
            EXPECT_EQ(agent->remainingDistance(), 0.0f);
            // A repeated request has to fail again, but without adding a second warning.
            EXPECT_FALSE(agent->SetDestination(goal)) << "asked again";
            EXPECT_EQ(Log::WarningCount(), 1u) << "one line, however often it is asked";
            EXPECT_TRUE(Log::TailContains("not on the navigation mesh"));
            // Put it on the mesh: it knows without waiting for a frame.
            agent->transform().SetPosition({-6, 0, -3});
            EXPECT_TRUE(agent->isOnNavMesh());
            // The same goal now works. For the case that started high up the goal is on the roof,
            // so true may mean a partial path here.
            EXPECT_TRUE(agent->SetDestination(goal));
        } else {
            EXPECT_EQ(Log::WarningCount(), 0u);
        }
        Destroy(&agent->sceneObject());
        Frames(1);
    }
}

TEST_F(NavAgentTest, CarriedOffTheMeshTheAgentStopsSteeringAndResumesWhenBack) {
    NavMeshAgent* agent = Spawn(west, false);
    ASSERT_TRUE(agent->SetDestination(east));
    // The ground ends at z = 10, so this is 4 m beyond its edge.
    agent->transform().SetPosition({-7, 0, 14});
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->desiredVelocity().ExactlyEquals(Vector3::Zero()));
    EXPECT_TRUE(agent->hasPath()) << "the path is kept";
    EXPECT_LT(navtest::Horizontal(agent->path().corners.front(), west), 0.05f) << "from where it left the mesh";
    // Frames spent off the mesh must not lose the path.
    Frames(2);
    // The agent comes back at a different place, and no new SetDestination call is made. The path
    // has to start from here and still end at the old goal.
    agent->transform().SetPosition({-7, 0, 6});
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_GT(agent->desiredVelocity().Magnitude(), 1.0f);
    EXPECT_LT(navtest::Horizontal(agent->path().corners.front(), {-7, 0, 6}), 0.05f);
    EXPECT_LT(navtest::Horizontal(agent->path().corners.back(), east), 0.01f);
}

TEST_F(NavAgentTest, ResetPathWarpAndAMovingDestination) {
    NavMeshAgent* agent = Spawn(west, false);
    ASSERT_TRUE(agent->SetDestination(east));
    // Clears the path and the destination, so later frames have nothing to plan again from.
    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(agent->desiredVelocity().ExactlyEquals(Vector3::Zero()));
    Frames(1);
    EXPECT_FALSE(agent->hasPath()) << "a frame does not bring it back";

    ASSERT_TRUE(agent->SetDestination(east));
    // A warp to a point without mesh returns false and the agent then counts as off the mesh, yet
    // the destination survives for the next warp.
    EXPECT_FALSE(agent->Warp({30, 0, 0}));
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->Warp({-6, 0, 7}));
    EXPECT_TRUE(agent->transform().position().ExactlyEquals(Vector3(-6, 0, 7)));
    EXPECT_LT(navtest::Horizontal(agent->path().corners.front(), {-6, 0, 7}), 0.01f);
    EXPECT_LT(navtest::Horizontal(agent->path().corners.back(), east), 0.01f) << "the destination is kept";

    // A destination that moves a little each step (a chased car) is followed,
    // across polygons as well as within one.
    for (int i = 0; i <= 40; ++i) {
        // The target runs from z = -8 to z = 8 in steps of 0.4, and each request must be answered
        // at once, as no frame runs in between.
        const Vector3 target(7, 0, -8.0f + 0.4f * static_cast<float>(i));
        ASSERT_TRUE(agent->SetDestination(target));
        EXPECT_LT(navtest::Horizontal(agent->path().corners.back(), target), 0.01f) << i;
        EXPECT_LT(navtest::Horizontal(agent->destination(), target), 0.01f) << i;
        EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    }
}

// A lower priority number means a more important agent. The two flags say which of the agents
// should leave its straight line.
struct AvoidCase {
    const char* name;
    int priorityA, priorityB;
    ObstacleAvoidanceType avoidanceB;
    bool aTurns, bTurns;
};

TEST_F(NavAgentTest, AgentsSteerAroundOthersOfEqualOrHigherImportance) {
    // An agent gives way to others of equal or greater importance. In the last case B's own
    // avoidance is off, which stops B from turning but not A from turning for B.
    const AvoidCase cases[] = {
        {"equal priorities", 50, 50, ObstacleAvoidanceType::HighQualityObstacleAvoidance, true, true},
        {"A more important", 0, 50, ObstacleAvoidanceType::HighQualityObstacleAvoidance, false, true},
        {"B avoids no one", 50, 50, ObstacleAvoidanceType::NoObstacleAvoidance, true, false},
    };
    for (const AvoidCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Head to head on open ground north of the box.
        NavMeshAgent* a = Spawn({-3, 0, 6}, false, "A");
        NavMeshAgent* b = Spawn({3, 0, 6}, false, "B");
        a->avoidancePriority = c.priorityA;
        b->avoidancePriority = c.priorityB;
        b->obstacleAvoidanceType = c.avoidanceB;
        // Each goal lies behind the other agent on the same line, so their straight paths meet
        // head on.
        ASSERT_TRUE(a->SetDestination({8, 0, 6}));
        ASSERT_TRUE(b->SetDestination({-8, 0, 6}));
        Frames(1);
        // The straight course runs along x only, so a sideways speed above 0.1 can be put down to
        // avoidance.
        EXPECT_EQ(std::fabs(a->desiredVelocity().z) > 0.1f, c.aTurns) << a->desiredVelocity().z;
        EXPECT_EQ(std::fabs(b->desiredVelocity().z) > 0.1f, c.bTurns) << b->desiredVelocity().z;
        // Turning aside must not stop or reverse an agent: each still makes headway towards its
        // goal.
        EXPECT_GT(a->desiredVelocity().x, 0.0f);
        EXPECT_LT(b->desiredVelocity().x, 0.0f);
        // Both go before the next case, or they would be there for the new pair to avoid.
        Destroy(&a->sceneObject());
        Destroy(&b->sceneObject());
        Frames(1);
    }
}

} // namespace
