#pragma once
#include "platform/core/Asset.h"
#include "platform/core/Event.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// The list of scenes the program ships, in build order; a scene's position is
// its build index. Stored as the asset "BuildList".
class BuildList : public Asset {
public:
    static constexpr const char* TypeNameStatic() { return "BuildList"; }
    const char* TypeName() const override { return "BuildList"; }
    std::vector<std::string> scenes;
    void Describe(FieldVisitor& v) override { Visit(v, "scenes", scenes); }
    int IndexOf(const std::string& name) const;
};

// Progress of a background scene load; read it every frame (0..1).
struct SceneLoadOperation {
    float progress = 0.0f;
    bool isDone = false;
    bool failed = false;
    std::string sceneName;
};

// Loads scenes by name or build index, replacing the current one. Scene files are
// "scenes/<name>" assets ({"type": "Scene", "objects": [...]}). Objects marked
// persistent survive; everything else is destroyed first.
class SceneManager {
public:
    // Loads at once; false (with one error line, nothing unloaded) when the name
    // is not in the build list and no such scene file exists, or the file is bad.
    static bool LoadScene(const std::string& name);
    static bool LoadScene(int buildIndex);
    // Starts a load spread over the coming frames; null (with one error line,
    // nothing unloaded) when the scene cannot be found.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
    static bool ReloadScene();

    static const std::string& ActiveSceneName();
    static int ActiveSceneBuildIndex();
    static int SceneCountInBuildList();
    static std::string SceneNameAt(int buildIndex); // "" when out of range

    // Raised after a load with the previous and the new scene name.
    static Event<const std::string&, const std::string&> activeSceneChanged;
};

} // namespace engine
