// Cache files: a scene that did not change loads its mesh; anything else rebakes.
#include "NavTestScenes.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/nav/NavMeshPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;
using navtest::Obstacle;

namespace {

// Runs NavMeshBuilder::LoadOrBake against a cache file in a temporary folder and checks when it
// loads, when it bakes again and what it logs. The usual pattern is one Load to write the file, a
// change to the scene, the settings or the file's bytes, then another Load whose `fromCache` flag
// and log lines are checked. Tests share the fixture's `file`, `geometry` and `box`, and clear the
// log between the two loads so that only the second one is counted.
class NavMeshCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearTail();
        // Named after the running test, so tests running side by side do not touch each other's
        // files.
        dir = fs::temp_directory_path() /
              ("torva-nav-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removes what an interrupted earlier run may have left, since an old cache would change
        // the first Load.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The "scenes" folder is deliberately not created here; writing the cache has to make it.
        file = dir / "scenes" / "Yard.navmesh";
        geometry = navtest::Ground(20, 20);
        box.AddTo(geometry);
    }
    void TearDown() override {
        fs::remove_all(dir);
        Log::SetEcho(true);
    }

    std::shared_ptr<NavMesh> Load(const NavGeometry& g, const NavMeshBuildSettings& s, bool& fromCache) {
        return NavMeshBuilder::LoadOrBake(file, g, s, {}, &fromCache);
    }
    // Path past the box, used as a fingerprint of a mesh. A failed query gives an empty list, so
    // callers also check the size; otherwise two failures would compare as equal.
    static std::vector<Vector3> Corners(const NavMesh& mesh) {
        NavMeshPath path;
        mesh.CalculatePath({-7, 0, 0.1f}, {7, 0, 0.1f}, path);
        return path.corners;
    }
    std::vector<char> Bytes() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Replaces the whole file, so a shorter content leaves no tail of the old one behind.
    void Overwrite(const std::vector<char>& bytes) const {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path dir, file;
    NavGeometry geometry;
    Obstacle box{{0, 0, 0}, {4, 2, 4}};
};

TEST_F(NavMeshCacheTest, AnUnchangedSceneLoadsTheSameMeshFromItsCache) {
    // Starts as the opposite of the expected value, to prove that the call writes it.
    bool fromCache = true;
    const std::shared_ptr<NavMesh> baked = Load(geometry, {}, fromCache);
    ASSERT_TRUE(baked);
    EXPECT_FALSE(fromCache);
    EXPECT_TRUE(fs::exists(file)) << "the folder is made as needed";
    // concat changes the path it is called on, hence the copy of `file`.
    EXPECT_FALSE(fs::exists(fs::path(file).concat(".tmp")));

    const std::shared_ptr<NavMesh> loaded = Load(geometry, {}, fromCache);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(fromCache);
    EXPECT_EQ(loaded->polygonCount(), baked->polygonCount());
    EXPECT_EQ(loaded->tileCount(), baked->tileCount());
    EXPECT_EQ(loaded->sourceHash(), baked->sourceHash());
    const std::vector<Vector3> a = Corners(*baked), b = Corners(*loaded);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 3u);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].ExactlyEquals(b[i]));
    // Neither the first bake nor the load from the cache has anything to report.
    EXPECT_TRUE(Log::Tail().empty());
}

TEST_F(NavMeshCacheTest, ChangedGeometryOrSettingsRebuildWithOneInformationLine) {
    struct Change {
        const char* name;
        std::function<void(NavGeometry&, NavMeshBuildSettings&)> apply;
    };
    // Two changes touch only the geometry and two only the settings, because either must make the
    // cache stale.
    const Change changes[] = {
        {"a box moved", [](NavGeometry& g, NavMeshBuildSettings&) { g.vertices.back().x += 1.0f; }},
        {"a box added", [](NavGeometry& g, NavMeshBuildSettings&) { g.AddBox({5, 1, 5}, {1, 2, 1}); }},
        {"a wider agent", [](NavGeometry&, NavMeshBuildSettings& s) { s.agentRadius = 1.0f; }},
        {"finer cells", [](NavGeometry&, NavMeshBuildSettings& s) { s.cellSize = 0.2f; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // The previous case left a cache of its changed scene; each case starts without one and
        // first writes that of the unchanged scene.
        fs::remove(file);
        bool fromCache = false;
        ASSERT_TRUE(Load(geometry, {}, fromCache));
        Log::ClearTail();

        // Works on a copy, so that the changes do not pile up from case to case.
        NavGeometry g = geometry;
        NavMeshBuildSettings s;
        c.apply(g, s);
        const std::shared_ptr<NavMesh> rebuilt = Load(g, s, fromCache);
        ASSERT_TRUE(rebuilt);
        EXPECT_FALSE(fromCache);
        // The mesh must carry the hash of the new inputs, since an old one would make the next
        // load rebuild again.
        EXPECT_EQ(rebuilt->sourceHash(), NavMeshBuilder::SourceHash(g, s));
        ASSERT_EQ(Log::Tail().size(), 1u);
        EXPECT_EQ(Log::Tail()[0].level, LogLevel::Info);
        EXPECT_NE(Log::Tail()[0].text.find("rebuilding"), std::string::npos);

        // The new bake replaced the old cache.
        ASSERT_TRUE(Load(g, s, fromCache));
        EXPECT_TRUE(fromCache);
    }
}

TEST_F(NavMeshCacheTest, ADamagedCacheIsRebuiltWithOneInformationLine) {
    bool fromCache = false;
    ASSERT_TRUE(Load(geometry, {}, fromCache));
    const std::vector<char> good = Bytes();
    // Makes sure that the edits below stay inside the file: one reaches 40 bytes back from the
    // end, another keeps the first 48.
    ASSERT_GT(good.size(), 200u);
    struct Damage {
        const char* name;
        // Takes the bytes by value, so `good` stays intact for the next case.
        std::function<std::vector<char>(std::vector<char>)> apply;
    };
    // XOR with a non-zero value changes the byte whatever it held, so the flip is never a no-op.
    const Damage damages[] = {
        {"a byte flipped among the tiles", [](std::vector<char> b) { b[b.size() - 40] ^= 0x5a; return b; }},
        {"cut short", [](std::vector<char> b) { b.resize(b.size() / 2); return b; }},
        {"only the header", [](std::vector<char> b) { b.resize(48); return b; }},
        {"empty", [](std::vector<char>) { return std::vector<char>{}; }},
        {"something else entirely", [](std::vector<char> b) { std::fill(b.begin(), b.end(), 'x'); return b; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Overwrite(d.apply(good));
        Log::ClearTail();
        const std::shared_ptr<NavMesh> mesh = Load(geometry, {}, fromCache);
        ASSERT_TRUE(mesh);
        EXPECT_FALSE(fromCache);
        EXPECT_GE(Corners(*mesh).size(), 3u);
        ASSERT_EQ(Log::Tail().size(), 1u);
        EXPECT_EQ(Log::Tail()[0].level, LogLevel::Info);
        EXPECT_NE(Log::Tail()[0].text.find("unreadable"), std::string::npos);
        // The rebuild must also repair the file, or every later start would bake again.
        EXPECT_EQ(Bytes().size(), good.size()) << "written again";
        ASSERT_TRUE(Load(geometry, {}, fromCache));
        EXPECT_TRUE(fromCache);
    }
}

TEST_F(NavMeshCacheTest, ACacheThatCannotBeWrittenStillGivesTheMeshAndOneWarning) {
    // The temporary stream closes at the end of this statement. As "blocker" is then a plain file,
    // no folder can be made under that name, whatever the user's permissions.
    std::ofstream(dir / "blocker") << "a file where a folder should be";
    file = dir / "blocker" / "Yard.navmesh";
    bool fromCache = true;
    const std::shared_ptr<NavMesh> mesh = Load(geometry, {}, fromCache);
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(fromCache);
    EXPECT_FALSE(mesh->IsEmpty());
    // A failed write costs only the cache: the baked mesh is still returned.
    EXPECT_EQ(Log::WarningCount(), 1u);
    EXPECT_TRUE(Log::TailContains("cannot write navigation cache"));
}

TEST_F(NavMeshCacheTest, AnEmptyMeshFromTheCacheStillWarnsOnce) {
    bool fromCache = false;
    ASSERT_TRUE(Load(NavGeometry{}, {}, fromCache));
    // The first bake has already warned about the empty scene; without this the count below would
    // be 2.
    Log::ClearTail();
    const std::shared_ptr<NavMesh> mesh = Load(NavGeometry{}, {}, fromCache);
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(fromCache);
    EXPECT_TRUE(mesh->IsEmpty());
    // The warning is repeated on a load from the cache, so a scene without walkable ground does
    // not go quiet after its first run.
    EXPECT_EQ(Log::WarningCount(), 1u);
    EXPECT_TRUE(Log::TailContains("no walkable geometry"));
}

TEST_F(NavMeshCacheTest, TheCacheSitsNextToTheSceneFile) {
    // The roots are global, so they are put back at the end. Only EXPECT is used in between: a
    // failing ASSERT would return early and skip that.
    const std::vector<fs::path> roots = Assets::Roots();
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Town.json") << R"({"type": "Scene", "objects": []})";
    Assets::SetRoots({dir});
    // The scene file is found through the roots and only its extension changes; the cache itself
    // need not exist yet.
    EXPECT_EQ(NavMeshCache::PathForScene("Town"), dir / "scenes" / "Town.navmesh");
    EXPECT_TRUE(NavMeshCache::PathForScene("Nowhere").empty()) << "a scene made in code has no file";
    EXPECT_TRUE(NavMeshCache::PathForScene("").empty());
    Assets::SetRoots(roots);
}

} // namespace
