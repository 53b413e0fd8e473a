/*
 * Replaces the current scene with one read from a JSON file and answers lookups between scene
 * names and build indices. Both ways of loading first run ReadSceneFile, which changes nothing in
 * the scene, and then Activate, which unloads, rebuilds and raises activeSceneChanged; a file that
 * cannot be parsed therefore leaves the running scene in place. The immediate load does both in
 * one call, while the asynchronous one reads at once and leaves the switch to a routine.
 */
#include "platform/core/SceneManager.h"

#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneSerializer.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace engine {

Event<const std::string&, const std::string&> SceneManager::activeSceneChanged;

int BuildList::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Null when TryLoad yields nothing or an asset of another type; callers then act as if the list
// were empty.
BuildList* List() {
    if (!AssetTypes::Find(BuildList::TypeNameStatic())) AssetTypes::Register<BuildList>();
    return dynamic_cast<BuildList*>(Assets::TryLoad("BuildList"));
}

// Reads and parses the scene file, or reports why not. Nothing is unloaded here.
bool ReadSceneFile(const std::string& name, nlohmann::ordered_json& out, std::string& source) {
    const std::string asset = "scenes/" + name;
    if (!Assets::IsValidName(asset)) {
        Log::Error("scene \"" + name + "\" cannot be loaded: the name is not a valid scene name");
        return false;
    }
    const auto file = Assets::Resolve(asset);
    if (file.empty()) {
        Log::Error("scene \"" + name + "\" cannot be loaded: it is not in the build list and has no scene file");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw, and
    // the check below catches it.
    out = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    source = file.string();
    if (out.is_discarded() || !out.is_object()) {
        Log::Error("scene \"" + name + "\" cannot be loaded: " + source + " is not valid JSON");
        return false;
    }
    return true;
}

void Activate(const std::string& name, const nlohmann::ordered_json& file, const std::string& source) {
    Engine& engine = Engine::Current();
    // Copied before SetIdentity replaces it, because the event needs the old name.
    const std::string previous = engine.scene().name();
    engine.UnloadScene();
    BuildList* list = List();
    // Set before BuildScene, which already switches objects on, so their first steps run under the
    // new name. A scene that is not in the list still loads, with index -1.
    engine.scene().SetIdentity(name, list ? list->IndexOf(name) : -1);
    SceneSerializer::BuildScene(engine.scene(), file, source);
    Log::Info("Scene \"" + name + "\" loaded");
    SceneManager::activeSceneChanged.Invoke(previous, name);
}

} // namespace

bool SceneManager::LoadScene(const std::string& name) {
    nlohmann::ordered_json file;
    std::string source;
    if (!ReadSceneFile(name, file, source)) return false;
    Activate(name, file, source);
    return true;
}

bool SceneManager::LoadScene(int buildIndex) {
    const std::string name = SceneNameAt(buildIndex);
    if (name.empty()) {
        Log::Error("scene build index " + std::to_string(buildIndex) + " is outside the build list (" +
                   std::to_string(SceneCountInBuildList()) + " scenes)");
        return false;
    }
    return LoadScene(name);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->sceneName = name;
    auto file = std::make_shared<nlohmann::ordered_json>();
    auto source = std::make_shared<std::string>();
    // Reading and parsing happen inside this call, so a bad file is known before any driver object
    // exists.
    if (!ReadSceneFile(name, *file, *source)) return nullptr;
    op->progress = 0.5f;
    // The switch itself happens on a later frame, so the caller sees progress
    // move and a loading indicator gets drawn at least once.
    struct Loader : Component {
        static constexpr const char* TypeNameStatic() { return "SceneLoadDriver"; }
    };
    SceneObject* driverObject = SceneObject::Create("SceneLoadDriver");
    // The routine still has to finish op after Activate has unloaded the scene, so its owner must
    // survive that unload.
    driverObject->MarkPersistent();
    Loader* driver = driverObject->AddComponent<Loader>();
    // State goes in as parameters, which a coroutine copies into its frame; captures would live in
    // the lambda object, which is gone once this function returns.
    auto run = [](std::shared_ptr<SceneLoadOperation> op, std::shared_ptr<nlohmann::ordered_json> file,
                  std::shared_ptr<std::string> source, SceneObject* self) -> Routine {
        co_await WaitForNextFrame{};
        op->progress = 0.9f;
        co_await WaitForNextFrame{};
        Activate(op->sceneName, *file, *source);
        op->progress = 1.0f;
        op->isDone = true;
        Destroy(self);
    };
    driver->StartRoutine(run(op, file, source, driverObject));
    return op;
}

bool SceneManager::ReloadScene() { return LoadScene(ActiveSceneName()); }

const std::string& SceneManager::ActiveSceneName() { return Scene::Current().name(); }
int SceneManager::ActiveSceneBuildIndex() { return Scene::Current().buildIndex(); }

int SceneManager::SceneCountInBuildList() {
    BuildList* list = List();
    return list ? static_cast<int>(list->scenes.size()) : 0;
}

// Gives a copy, or an empty string for a bad index: with 3 scenes, 0 to 2 are valid while -1 and 3
// are not. LoadScene(int) takes the empty string as its failure sign.
std::string SceneManager::SceneNameAt(int buildIndex) {
    BuildList* list = List();
    if (!list || buildIndex < 0 || buildIndex >= static_cast<int>(list->scenes.size())) return {};
    return list->scenes[static_cast<std::size_t>(buildIndex)];
}

} // namespace engine
