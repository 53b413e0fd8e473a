// Loading scenes by name and build index, in the background, and what survives.
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

// Checks loading scenes by name, by build index and over several frames, and what happens to the
// objects already there. SetUp writes a small project to a temporary folder: a build list, the two
// scenes it names, one scene outside the list and one that is cut short. The tests then go through
// the static SceneManager and look at the engine's current scene, so an Engine has to exist first.
// Objects marked persistent are expected to outlive a change of scene, and a failed load is
// expected to leave the current scene alone.
struct SceneLoading : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("torva_scenes_" + std::to_string(::getpid()));
    std::unique_ptr<Engine> engine;
    void SetUp() override {
        fs::create_directories(dir / "scenes");
        // The position in this list is the build index: Menu is 0 and Blank is 1. Scenes are asked
        // for by bare name although their files are in the "scenes" folder.
        std::ofstream(dir / "BuildList.json") << R"({"type": "BuildList", "scenes": ["Menu", "Blank"]})";
        std::ofstream(dir / "scenes/Menu.json") << R"({"type": "Scene", "objects": [{"name": "MenuRoot"}]})";
        std::ofstream(dir / "scenes/Blank.json")
            << R"({"type": "Scene", "objects": [{"name": "Ground"}, {"name": "Sun"}]})";
        std::ofstream(dir / "scenes/Loose.json") << R"({"type": "Scene", "objects": [{"name": "Loose"}]})";
        std::ofstream(dir / "scenes/Broken.json") << R"({"type": "Scene", "objects": [)";
        Assets::UnloadAll();
        Assets::SetRoots({dir});
        engine = std::make_unique<Engine>();
        Log::SetEcho(false);
        Log::ClearTail();
    }
    void TearDown() override {
        Log::SetEcho(true);
        engine.reset();
        Assets::UnloadAll();
        fs::remove_all(dir);
    }
};

TEST_F(SceneLoading, ByNameAndIndexKeepingPersistentObjects) {
    std::vector<std::string> changes;
    // The event is static and the callback holds a reference to the local changes, so the
    // subscription has to end before that vector does.
    const auto id = SceneManager::activeSceneChanged.Subscribe(
        [&](const std::string& from, const std::string& to) { changes.push_back(from + ">" + to); });
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    SceneObject* menuRoot = engine->scene().FindObject("MenuRoot");
    ASSERT_NE(menuRoot, nullptr);
    menuRoot->MarkPersistent();
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 0);
    ASSERT_TRUE(SceneManager::LoadScene(1));
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Blank");
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
    EXPECT_NE(engine->scene().FindObject("MenuRoot"), nullptr);
    EXPECT_NE(engine->scene().FindObject("Sun"), nullptr);
    ASSERT_TRUE(SceneManager::LoadScene("Loose")); // not in the list: index -1
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), -1);
    EXPECT_EQ(engine->scene().FindObject("Sun"), nullptr);
    // "Untitled" is the name reported before any scene has been loaded.
    EXPECT_EQ(changes, (std::vector<std::string>{"Untitled>Menu", "Menu>Blank", "Blank>Loose"}));
    SceneManager::activeSceneChanged.Unsubscribe(id);
}

TEST_F(SceneLoading, BadRequestsUnloadNothing) {
    ASSERT_TRUE(SceneManager::LoadScene("Blank"));
    // Three ways to fail: no such file, a name that climbs out of the folder, and JSON that ends
    // too early. Sun still being there shows that the old scene is kept even when the file exists
    // but cannot be parsed.
    const char* names[] = {"Nowhere", "../BuildList", "Broken"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Log::ClearTail();
        EXPECT_FALSE(SceneManager::LoadScene(name));
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_NE(engine->scene().FindObject("Sun"), nullptr);
    }
    Log::ClearTail();
    // The list has two entries, so the valid indices are 0 and 1.
    EXPECT_FALSE(SceneManager::LoadScene(7));
    EXPECT_TRUE(Log::TailContains("outside the build list"));
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Blank");
}

TEST_F(SceneLoading, InTheBackgroundWithRisingProgress) {
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    SceneObject* keeper = SceneObject::Create("Keeper");
    keeper->MarkPersistent();
    auto op = SceneManager::LoadSceneAsync("Blank");
    ASSERT_NE(op, nullptr);
    // Holds the value from before the first frame, so more than two entries at the end means the
    // load took at least two frames.
    std::vector<float> progress{op->progress};
    // The limit of 5 frames keeps a load that never finishes from hanging the test; isDone is
    // checked afterwards.
    for (int i = 0; i < 5 && !op->isDone; ++i) {
        engine->Frame(1.0f / 60.0f);
        progress.push_back(op->progress);
    }
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_GT(progress.size(), 2u);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Blank");
    EXPECT_NE(engine->scene().FindObject("Keeper"), nullptr);
    EXPECT_EQ(engine->scene().FindObject("MenuRoot"), nullptr);
}
