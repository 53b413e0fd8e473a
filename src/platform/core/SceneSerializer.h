#pragma once
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace engine {

class Scene;
class SceneObject;
class Transform;

// Object trees to and from JSON. An object entry:
//   {"name": "Car", "active": true, "layer": "TORVA_Vehicle", "tag": "Player",
//    "transform": {"position": {...}, "rotation": {...} | "euler": {...}, "scale": {...}},
//    "components": [{"type": "Rigidbody", "enabled": true, "mass": 1400, ...}],
//    "children": [...]}
// or {"template": "Sedan", ...overrides of name/active/transform} to place a copy
// of a template. References inside name a path relative to the file's root
// ("Engine/Clutch", or "#2/#0" by child index) and are resolved after the whole
// tree exists, so they point into the copy.
class SceneSerializer {
public:
    // Builds one tree into `scene` under `parent`. Creation and enable steps run
    // after the whole tree (and its references) exist, unless the scene is dormant.
    // `source` names the file in error lines. Null when the entry is unusable.
    static SceneObject* BuildTree(Scene& scene, const nlohmann::ordered_json& entry, const std::string& source,
                                  Transform* parent = nullptr);
    // Builds every entry of a scene file's "objects" array; returns how many were built.
    static int BuildScene(Scene& scene, const nlohmann::ordered_json& sceneFile, const std::string& source);

    // A copy of a live (or dormant) object with all its serialized state, every
    // child included; references inside the tree point into the copy, others
    // stay as they are. Run-time private state starts fresh.
    // With a position (and rotation), the copy is placed there in world space
    // before its creation step runs.
    static SceneObject* Copy(SceneObject& original, Scene& target, Transform* parent = nullptr,
                             const Vector3* position = nullptr, const Quaternion* rotation = nullptr);

    // The object tree as JSON with its references as paths (for saving and tests).
    static nlohmann::ordered_json Write(SceneObject& root);
};

} // namespace engine
