// Baking from triangle soups and querying the baked meshes.
#include "NavTestScenes.h"

#include "platform/core/Log.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using navtest::Obstacle;

namespace {

// Bakes small hand-made scenes and checks what the resulting mesh answers about paths, nearby
// points, tiles, progress, bad input and boundary edges. The usual flow is to fill a NavGeometry,
// hand it with NavMeshBuildSettings to NavMeshBuilder::Bake, then query the mesh and compare the
// answers with the Obstacle that was added to the geometry. Geometric checks leave a few tenths of
// a metre for voxel error, while two bakes of one scene are compared exactly. The fixture mutes
// and clears the shared log before a test, because several tests count its warnings.
class NavMeshBakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearTail();
    }
    // googletest runs this even after a failed ASSERT, so the echo comes back for whatever test
    // follows.
    void TearDown() override { Log::SetEcho(true); }
};

// ---------------------------------------------------------------- around a box

struct BoxCase {
    const char* name;
    Obstacle box;
};

TEST_F(NavMeshBakeTest, PathAroundABoxKeepsTheRadiusAndTurnsAtItsWidenedCorners) {
    const NavMeshBuildSettings s; // the defaults: radius 0.5, cells 0.25
    const float r = s.agentRadius;
    // Voxels that a face only touches count as solid, so clearance grows by up
    // to a cell; outline simplification may cut it by a little.
    const float slack = s.cellSize;
    const BoxCase cases[] = {
        {"on the voxel grid", {{0, 0, 0}, {4, 2, 4}}},
        {"off the voxel grid", {{0.13f, 0, 0.07f}, {4, 2, 4}}},
        {"long and narrow", {{0.3f, 0, -0.4f}, {2, 2, 6}}},
        {"turned 30 degrees", {{0, 0, 0}, {4, 2, 4}, 30.0f}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavGeometry g = navtest::Ground(20, 20);
        c.box.AddTo(g);
        const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(g, s);
        ASSERT_TRUE(mesh);
        // The line from start to goal passes 0.1 beside the box's centre, so for the unturned
        // boxes one way round is slightly shorter than the other.
        const Vector3 from(-7, 0, c.box.footprintCenter.z + 0.1f), to(7, 0, c.box.footprintCenter.z + 0.1f);
        NavMeshPath path;
        ASSERT_TRUE(mesh->CalculatePath(from, to, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
        // Four corners are the start, the goal and at least two turns between them.
        ASSERT_GE(path.corners.size(), 4u) << "a straight line would cross the box";
        EXPECT_LT(navtest::Horizontal(path.corners.front(), from), 0.01f);
        EXPECT_LT(navtest::Horizontal(path.corners.back(), to), 0.01f);

        // With r = 0.5 the path may come as near as 0.35 to the box; the 0.15 pays for outline
        // simplification.
        EXPECT_GE(navtest::Clearance(path, c.box), r - 0.15f);
        for (std::size_t i = 1; i + 1 < path.corners.size(); ++i) {
            const Vector3& corner = path.corners[i];
            // Between the rounded offset (r from the corner) and the square one (r along each side).
            const float d = c.box.CornerDistance2D(corner);
            EXPECT_GE(d, r - 0.15f) << "corner " << i << " at " << corner.x << ", " << corner.z;
            // The upper bound is 0.5 * 1.414 + 0.25, about 0.96: the corner of a square offset
            // plus one cell.
            EXPECT_LE(d, r * std::sqrt(2.0f) + slack) << "corner " << i << " at " << corner.x << ", " << corner.z;
        }
        // It goes round one side, not through.
        const float side = path.corners[1].z - c.box.footprintCenter.z;
        // The first turn fixes the sign of `side`. A later turn on the other side of the centre
        // line makes the product negative and fails.
        for (std::size_t i = 1; i + 1 < path.corners.size(); ++i)
            EXPECT_GT((path.corners[i].z - c.box.footprintCenter.z) * side, 0.0f);
    }
}

// ---------------------------------------------------------------- what an agent can walk

struct WalkCase {
    const char* name;
    NavGeometry geometry; // a corridor along x; the start is at x = -10, the goal at x = +10
    // Must match the height of the surface under the goal, since a goal far above the mesh is not
    // found at all and would give no path instead of a partial one.
    float goalY;
    NavMeshPathStatus expected;
};

// Left ground at y = 0 up to x = 0, then `feature`, then a plateau at `height` to x = 15.
NavGeometry Corridor(float height, float rampAngleDegrees) {
    NavGeometry g;
    g.AddQuad({-7.5f, 0, 0}, 15, 6);
    // An angle of zero or less means a sheer step at x = 0. Returning here also keeps tan(0) out
    // of the division below.
    if (rampAngleDegrees <= 0.0f) {
        g.AddBox({7.5f, height * 0.5f, 0}, {15, height, 6});
        return g;
    }
    // Horizontal length of the ramp: a height of 1 at 20 degrees gives about 2.75, at 60 degrees
    // about 0.58.
    const float run = height / std::tan(rampAngleDegrees * 3.14159265f / 180.0f);
    // The winding makes the ramp's normal point up. Reversed, it would count as a surface facing
    // down, which is not walkable.
    const std::vector<Vector3> ramp = {{0, 0, -3}, {0, 0, 3}, {run, height, 3}, {run, height, -3}};
    g.AddMesh(ramp, {0, 1, 2, 0, 2, 3}, Matrix4x4::Identity());
    // The plateau starts where the ramp ends and spans x = run to run + 15, so the goal at x = 10
    // stands on it for both ramps used here.
    g.AddBox({run + 7.5f, height * 0.5f, 0}, {15, height, 6});
    return g;
}

// Each case puts one feature across the whole corridor, so the goal can only be reached over it or
// under it.
TEST_F(NavMeshBakeTest, ClimbSlopeAndHeadroomDecideWhatIsReachable) {
    NavGeometry lowSlab = navtest::Ground(30, 6);
    // The slab is 8 deep over ground only 6 deep, which leaves no way round its ends.
    lowSlab.AddBox({0, 1.65f, 0}, {2, 0.3f, 8}); // underside at 1.5 m, lower than the agent
    NavGeometry highSlab = navtest::Ground(30, 6);
    highSlab.AddBox({0, 2.65f, 0}, {2, 0.3f, 8}); // underside at 2.5 m
    WalkCase cases[] = {
        {"kerb 0.15 m", Corridor(0.15f, 0), 0.15f, NavMeshPathStatus::PathComplete},
        {"step 0.6 m", Corridor(0.6f, 0), 0.6f, NavMeshPathStatus::PathPartial},
        {"ramp 20 degrees", Corridor(1.0f, 20), 1.0f, NavMeshPathStatus::PathComplete},
        {"ramp 60 degrees", Corridor(1.0f, 60), 1.0f, NavMeshPathStatus::PathPartial},
        {"slab at 2.5 m", highSlab, 0.0f, NavMeshPathStatus::PathComplete},
        {"slab at 1.5 m", lowSlab, 0.0f, NavMeshPathStatus::PathPartial},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(c.geometry, NavMeshBuildSettings{});
        ASSERT_TRUE(mesh);
        NavMeshPath path;
        // A partial path also returns true; only the status tells it from a complete one.
        ASSERT_TRUE(mesh->CalculatePath({-10, 0, 0}, {10, c.goalY, 0}, path));
        EXPECT_EQ(path.status, c.expected);
        if (c.expected == NavMeshPathStatus::PathPartial) {
            // The features begin at x = 0, or at x = -1 for the slabs, so a path ending beyond x =
            // 1 would have got past the obstacle.
            EXPECT_LT(path.corners.back().x, 1.0f);
        } else {
            EXPECT_NEAR(path.corners.back().x, 10.0f, 0.01f);
        }
    }
}

// ---------------------------------------------------------------- unreachable destinations

struct PartialCase {
    const char* name;
    NavGeometry geometry;
    // Used only to measure how close the path's end comes; the same boxes must already be in
    // `geometry`.
    std::vector<Obstacle> blockers; // what keeps the goal out of reach
    Vector3 goal;
};

TEST_F(NavMeshBakeTest, UnreachableDestinationGivesAPartialPathToTheClosestReachablePoint) {
    const Obstacle roof{{6, 0, 0}, {6, 3, 6}};
    NavGeometry onRoof = navtest::Ground(30, 30);
    roof.AddTo(onRoof);

    // A walled yard: four walls 2 m high around a 6 m square, the goal inside.
    NavGeometry yard = navtest::Ground(30, 30);
    // The walls are centred 3 m from the yard's middle and are 6.3 long, 6 plus one thickness of
    // 0.3. They therefore overlap at the corners and leave no gap to slip through.
    const Obstacle walls[] = {{{6, 0, -3}, {6.3f, 2, 0.3f}}, {{6, 0, 3}, {6.3f, 2, 0.3f}},
                              {{3, 0, 0}, {0.3f, 2, 6.3f}}, {{9, 0, 0}, {0.3f, 2, 6.3f}}};
    for (const Obstacle& w : walls) w.AddTo(yard);

    const PartialCase cases[] = {
        {"on a roof too high to climb", onRoof, {roof}, {6, 3, 0}},
        {"inside a walled yard", yard, {walls[0], walls[1], walls[2], walls[3]}, {6, 0, 0}},
    };
    for (const PartialCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(c.geometry, NavMeshBuildSettings{});
        ASSERT_TRUE(mesh);
        NavMeshPath path;
        ASSERT_TRUE(mesh->CalculatePath({-10, 0, 0}, c.goal, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
        ASSERT_GE(path.corners.size(), 2u);
        const Vector3 end = path.corners.back();
        EXPECT_LT(end.y, 0.5f) << "the path stays on the ground";
        // It ends outside, pressed against what blocks the way (the search keeps
        // the polygon it got nearest to; the end is that polygon's point nearest the goal).
        float gap = 1e30f;
        // Smallest distance from the end to a blocker's footprint. Zero would mean that the end
        // lies within one.
        for (const Obstacle& b : c.blockers) gap = std::min(gap, b.Distance2D(end));
        EXPECT_GT(gap, 0.0f);
        // Allows 0.5 + 0.3 = 0.8: the agent's radius plus some voxel error.
        EXPECT_LT(gap, NavMeshBuildSettings{}.agentRadius + 0.3f);
        // The start is 16 m from either goal, so the end must be less than 6 m away. Stopping at x
        // = 2.5 before the roofed box leaves 3.5.
        EXPECT_LT(navtest::Horizontal(end, c.goal), navtest::Horizontal(path.corners.front(), c.goal) - 10.0f);
    }
}

TEST_F(NavMeshBakeTest, QueriesOffTheMeshFindNothing) {
    const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(navtest::Ground(20, 20), NavMeshBuildSettings{});
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    // The ground reaches only to x = 10. A failed query must still write to `path`, leaving it
    // invalid and without corners.
    EXPECT_FALSE(mesh->CalculatePath({40, 0, 0}, {0, 0, 0}, path)) << "start far outside";
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners.empty());
    EXPECT_FALSE(mesh->CalculatePath({0, 0, 0}, {0, 30, 0}, path)) << "goal high above";
    EXPECT_FALSE(mesh->IsOnMesh({0, 10, 0}));
    // Height is matched loosely: 1 m above the ground still counts as on the mesh, 10 m above does
    // not.
    EXPECT_TRUE(mesh->IsOnMesh({0, 1, 0}));

    NavMeshHit hit;
    // The nearest ground is straight below at a distance of 1.5, which is inside a radius of 2 but
    // outside the radius of 1 tried next.
    ASSERT_TRUE(mesh->SamplePosition({1, 1.5f, 2}, 2.0f, hit));
    EXPECT_NEAR(hit.position.x, 1.0f, 0.01f);
    EXPECT_NEAR(hit.position.z, 2.0f, 0.01f);
    EXPECT_NEAR(hit.distance, 1.5f, 0.2f);
    EXPECT_FALSE(mesh->SamplePosition({1, 1.5f, 2}, 1.0f, hit));
    // A miss must leave `hit` false even in a struct that a successful query has just filled.
    EXPECT_FALSE(hit.hit);
}

// ---------------------------------------------------------------- tiles and progress

TEST_F(NavMeshBakeTest, LargeScenesBakeTileByTileWithProgressAndTheSameResultOnAnyThreadCount) {
    NavGeometry g = navtest::Ground(100, 100);
    NavMeshBuildSettings s;
    // 32 cells of 0.25 make 8 m, and 100 / 8 = 12.5 rounds up to 13 tiles a side.
    s.tileSize = 32; // 8 m tiles: 13 x 13 of them
    // Straddles the tile corner nearest the origin.
    const Obstacle box{{-2, 0, -2}, {5, 2, 5}};
    box.AddTo(g);

    std::vector<float> reports;
    NavMeshBakeOptions one;
    one.progress = [&](float p) {
        reports.push_back(p);
        // Returning true lets the bake go on; false would stop it.
        return true;
    };
    const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(g, s, one);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->tileCount(), 13 * 13);
    // One report per tile, strictly rising and ending at exactly 1.
    ASSERT_EQ(reports.size(), 13u * 13u);
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
    EXPECT_FLOAT_EQ(reports.back(), 1.0f);

    NavMeshPath path;
    // The way round the box crosses tile borders, so a complete path also shows that neighbouring
    // tiles are joined.
    ASSERT_TRUE(mesh->CalculatePath({-12, 0, -1.9f}, {8, 0, -2.1f}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_GE(navtest::Clearance(path, box), s.agentRadius - 0.15f);

    NavMeshBakeOptions two;
    two.threads = 2;
    const std::shared_ptr<NavMesh> again = NavMeshBuilder::Bake(g, s, two);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->polygonCount(), mesh->polygonCount());
    NavMeshPath path2;
    ASSERT_TRUE(again->CalculatePath({-12, 0, -1.9f}, {8, 0, -2.1f}, path2));
    ASSERT_EQ(path2.corners.size(), path.corners.size());
    // Compared without tolerance: the order in which threads finish their tiles must not show in
    // the mesh.
    for (std::size_t i = 0; i < path.corners.size(); ++i) EXPECT_TRUE(path2.corners[i].ExactlyEquals(path.corners[i]));
}

TEST_F(NavMeshBakeTest, ProgressCanStopABake) {
    NavMeshBuildSettings s;
    s.tileSize = 32;
    int calls = 0;
    NavMeshBakeOptions options;
    // Returns true, true, then false, so the third report asks the bake to stop.
    options.progress = [&](float) { return ++calls < 3; };
    // A stopped bake gives a null pointer, unlike a bake that finds nothing walkable, which gives
    // an empty mesh. Stopping is the caller's choice, so it logs no warning or error, and no
    // further report follows.
    EXPECT_EQ(NavMeshBuilder::Bake(navtest::Ground(100, 100), s, options), nullptr);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Log::WarningCount() + Log::ErrorCount(), 0u);
}

// ---------------------------------------------------------------- bad input

struct EmptyCase {
    const char* name;
    NavGeometry geometry;
};

TEST_F(NavMeshBakeTest, NothingWalkableGivesAnEmptyMeshAndOneWarning) {
    NavGeometry walls;
    // The tops are level but 0.3 wide. Keeping an agent of radius 0.5 away from both edges needs
    // more than 1 m, so nothing is left.
    for (int i = 0; i < 5; ++i) walls.AddBox({static_cast<float>(i) * 3.0f, 1.5f, 0}, {0.3f, 3, 10});
    NavGeometry steep;
    // Rises 6 over a run of 2, about 72 degrees.
    steep.AddMesh({{0, 0, 0}, {0, 0, 5}, {2, 6, 5}, {2, 6, 0}}, {0, 1, 2, 0, 2, 3}, Matrix4x4::Identity());
    NavGeometry facingDown; // a ceiling alone: the wrong side up
    // Same index order as the slope above, but the vertices run the other way round, so the normal
    // points down.
    facingDown.AddMesh({{-5, 3, -5}, {5, 3, -5}, {5, 3, 5}, {-5, 3, 5}}, {0, 1, 2, 0, 2, 3}, Matrix4x4::Identity());
    const EmptyCase cases[] = {
        {"no triangles at all", NavGeometry{}},
        {"walls too thin to stand on", walls},
        {"a slope steeper than the agent climbs", steep},
        {"a surface facing down", facingDown},
    };
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case logged; otherwise its warning would be counted again here.
        Log::ClearTail();
        const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(c.geometry, NavMeshBuildSettings{});
        ASSERT_TRUE(mesh);
        EXPECT_TRUE(mesh->IsEmpty());
        EXPECT_EQ(Log::WarningCount(), 1u);
        EXPECT_EQ(Log::ErrorCount(), 0u);
        EXPECT_TRUE(Log::TailContains("no walkable geometry"));
        NavMeshPath path;
        // An empty mesh is still a valid object: queries on it fail quietly instead of needing a
        // check by the caller.
        EXPECT_FALSE(mesh->CalculatePath({0, 0, 0}, {1, 0, 1}, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
        NavMeshHit hit;
        EXPECT_FALSE(mesh->SamplePosition({0, 0, 0}, 100.0f, hit));
        EXPECT_FALSE(mesh->IsOnMesh({0, 0, 0}));
        std::vector<NavMeshEdge> edges;
        mesh->CollectEdges(edges);
        EXPECT_TRUE(edges.empty());
    }
}

TEST_F(NavMeshBakeTest, BrokenTrianglesAreDroppedAndTheRestBakes) {
    NavGeometry g = navtest::Ground(20, 20);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Index of the first vertex added below. The ground's own vertices come before it, so indices
    // 0 and 1 stay valid.
    const int base = static_cast<int>(g.vertices.size());
    g.vertices.push_back({nan, 0, 0});
    g.vertices.push_back({50, 0, 50});
    g.indices.insert(g.indices.end(), {base, base + 1, 0});  // a vertex that is not a number
    g.indices.insert(g.indices.end(), {0, 1, 9999});         // an index past the end
    g.indices.insert(g.indices.end(), {-1, 0, 1});           // a negative index
    // Has to come last: indices are read in threes, and a stray one earlier would shift every
    // triangle after it.
    g.indices.push_back(2);                                 // a dangling index
    const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(g, NavMeshBuildSettings{});
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->IsEmpty());
    // The dropped triangle used a finite vertex at x = 50. Bounds taken from all vertices instead
    // of the kept triangles would reach out there.
    EXPECT_LT(mesh->bounds().Max().x, 11.0f) << "the grid covers only the kept triangles";
    NavMeshPath path;
    EXPECT_TRUE(mesh->CalculatePath({-5, 0, -5}, {5, 0, 5}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
}

TEST_F(NavMeshBakeTest, SettingsOutOfRangeAreFixedWithOneWarning) {
    NavMeshBuildSettings s;
    s.cellSize = -1.0f;
    // NaN compares false with everything, so a plain test against a lower and an upper limit can
    // let it through.
    s.agentMaxSlope = std::numeric_limits<float>::quiet_NaN();
    s.tileSize = 0;
    std::string problems;
    // Returns a repaired copy and names the bad fields in `problems`, leaving `s` as it was.
    const NavMeshBuildSettings fixed = s.Validated(problems);
    EXPECT_NE(problems.find("cellSize"), std::string::npos);
    EXPECT_NE(problems.find("agentMaxSlope"), std::string::npos);
    EXPECT_NE(problems.find("tileSize"), std::string::npos);
    EXPECT_GT(fixed.cellSize, 0.0f);
    EXPECT_FLOAT_EQ(fixed.agentMaxSlope, NavMeshBuildSettings{}.agentMaxSlope);

    // Takes the unrepaired settings, so Bake has to validate them itself. Three bad fields still
    // add up to a single warning.
    const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(navtest::Ground(10, 10), s);
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->IsEmpty());
    EXPECT_EQ(Log::WarningCount(), 1u);
    EXPECT_TRUE(Log::TailContains("navigation settings out of range"));
}

TEST_F(NavMeshBakeTest, EdgesOutlineTheWalkableArea) {
    const NavMeshBuildSettings s;
    NavGeometry g = navtest::Ground(20, 20);
    const Obstacle box{{0, 0, 0}, {4, 2, 4}};
    box.AddTo(g);
    const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(g, s);
    std::vector<NavMeshEdge> edges;
    mesh->CollectEdges(edges);
    int boundaries = 0, inner = 0;
    for (const NavMeshEdge& e : edges) {
        if (!e.boundary) {
            ++inner;
            continue;
        }
        ++boundaries;
        // A boundary runs along the eroded outer edge, around the box, or around its roof.
        for (const Vector3& p : {e.a, e.b}) {
            // The larger of |x| and |z| is constant along a square outline: here 10 - 0.5 = 9.5,
            // give or take 0.3.
            const bool outer = std::fabs(std::max(std::fabs(p.x), std::fabs(p.z)) - (10 - s.agentRadius)) < 0.3f;
            const bool aroundBox = p.y < 0.5f && box.Distance2D(p) > s.agentRadius - 0.2f &&
                                   box.Distance2D(p) < s.agentRadius + 0.3f;
            // The roof at y = 2 is a walkable island of its own, and its outline lies over the
            // footprint, where the distance is 0.
            const bool onRoof = p.y > 1.5f && box.Distance2D(p) == 0.0f;
            EXPECT_TRUE(outer || aroundBox || onRoof) << p.x << ", " << p.y << ", " << p.z;
        }
    }
    // At least four sides for the outer edge and four around the box.
    EXPECT_GE(boundaries, 8);
    EXPECT_GT(inner, 0);
}

} // namespace
