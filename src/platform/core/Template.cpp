/*
 * Builds a template's JSON tree once into a prototype, then serves each Instantiate by copying
 * that prototype into the current scene. The prototypes of all templates live in one shared scene,
 * created on first use.
 */
#include "platform/core/Template.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneSerializer.h"

namespace engine {
namespace {
std::unique_ptr<Scene>& PrototypeScene() {
    static std::unique_ptr<Scene> scene;
    return scene;
}
} // namespace

Template::Template(nlohmann::ordered_json tree, std::string sourceName)
    : tree_(std::move(tree)), sourceName_(std::move(sourceName)) {
    SetName(sourceName_);
}

Template::~Template() {
    // Without the shared scene there is nothing left to destroy.
    if (prototype_ && PrototypeScene()) {
        Scene& s = *PrototypeScene();
        s.Destroy(prototype_);
        s.FlushDestroyed();
    }
}

void Template::DestroyPrototypeScene() { PrototypeScene().reset(); }

SceneObject* Template::Prototype() {
    // A failed build is remembered too, so an unusable tree is not built again on each call.
    if (prototype_ || prototypeFailed_) return prototype_;
    auto& scene = PrototypeScene();
    if (!scene) scene = std::make_unique<Scene>(true);
    prototype_ = SceneSerializer::BuildTree(*scene, tree_, "template " + sourceName_);
    prototypeFailed_ = prototype_ == nullptr;
    return prototype_;
}

SceneObject* Template::Instantiate(Transform* parent) {
    SceneObject* p = Prototype();
    if (!p) return nullptr;
    return SceneSerializer::Copy(*p, Scene::Current(), parent);
}

SceneObject* Template::Instantiate(const Vector3& position, const Quaternion& rotation, Transform* parent) {
    SceneObject* p = Prototype();
    if (!p) return nullptr;
    // Passing the pose to Copy puts the object in place before its creation step runs.
    return SceneSerializer::Copy(*p, Scene::Current(), parent, &position, &rotation);
}

} // namespace engine
