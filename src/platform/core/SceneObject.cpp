/*
 * Keeps ownership, cached activity and component lists in step as objects are switched, reparented
 * or extended. Activity changes take two passes: RefreshActiveInHierarchy first updates the cached
 * flags of the whole subtree without running any step, then PropagateActivation runs the enable or
 * disable steps. Structural edits also raise the shared structure version, which tells callers
 * that an earlier search may be out of date.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

#include <algorithm>

namespace engine {

SceneObject* SceneObject::Create(std::string name) { return Scene::Current().CreateObject(std::move(name)); }

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), transform_(*this) {
    SetName(std::move(name));
}

SceneObject::~SceneObject() { StructureChanged(); }

// Reads the parent's cached flag, so it must start at the topmost object that changed and work
// downwards. Components get a copy in ownerActive_.
void SceneObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_.parent();
    activeInHierarchy_ = activeSelf_ && !destroyPending_ && (!parent || parent->sceneObject().activeInHierarchy_);
    for (const auto& c : components_) c->ownerActive_ = activeInHierarchy_;
    for (Transform* c : transform_.children_) c->sceneObject().RefreshActiveInHierarchy();
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error(ToString() + ": layer " + std::to_string(layer) + " is outside 0..31; keeping " +
                   std::to_string(layer_));
        return;
    }
    layer_ = layer;
}

void SceneObject::MarkPersistent() {
    // Only whole roots survive loads, as with every engine that offers this.
    SceneObject* root = &transform_.root()->sceneObject();
    root->persistent_ = true;
}

int SceneObject::RootIndex() const {
    const auto& roots = scene_->roots();
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (roots[i].get() == this) return static_cast<int>(i);
    return -1;
}

Component* SceneObject::AddComponent(const std::string& typeName) {
    const ComponentType* type = ComponentTypes::Find(typeName);
    if (!type || !type->create) {
        Log::Error(ToString() + ": unknown component type \"" + typeName + "\"");
        return nullptr;
    }
    return AddComponent(*type);
}

// Compares type records by address, so a subclass counts as a different type here, whereas the
// template AddComponent also accepts one through dynamic_cast. An instance marked for destruction
// does not block a new one.
Component* SceneObject::AddComponent(const ComponentType& type) {
    if (!type.create) return nullptr;
    if (!type.allowMultiple)
        for (const auto& c : components_)
            if (&c->Type() == &type && !c->destroyPending_) return c.get();
    return Attach(type.create(), type);
}

Component* SceneObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->type_ = &type;
    raw->exactType_ = type.exactClass && typeid(*raw) == *type.exactClass;
    raw->sequence_ = scene_->nextSequence_++;
    raw->ownerActive_ = activeInHierarchy_;
    components_.push_back(std::move(c));
    StructureChanged();
    // Comes last because the creation step may look up its owner or add more components; raw stays
    // valid if components_ grows, as only the owning pointers move.
    if (activeInHierarchy()) scene_->AwakeAndEnable(*raw);
    return raw;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    const bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    RefreshActiveInHierarchy();
    const bool isActive = activeInHierarchy();
    // Under an inactive ancestor the flag is stored but nothing runs, as the activity is false
    // both before and after.
    if (wasActive != isActive) PropagateActivation(isActive);
}

void SceneObject::PropagateActivation(bool becameActive) {
    // Walk by index: steps may add components or children while we walk.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroyPending_) continue;
        if (becameActive) {
            if (!activeInHierarchy()) return; // switched off again by a step
            // A disabled component still goes through here as long as it has not been awoken.
            if (c.enabled_ || !c.awoken_) scene_->AwakeAndEnable(c);
        } else {
            scene_->StopRoutinesOf(c);
            scene_->ComponentDisabled(c);
        }
    }
    for (std::size_t i = 0; i < transform_.children_.size(); ++i) {
        SceneObject& child = transform_.children_[i]->sceneObject();
        // A child that is switched off itself was inactive before and stays so, which exempts its
        // whole subtree.
        if (child.activeSelf_ && !child.destroyPending_) child.PropagateActivation(becameActive);
    }
}

void SceneObject::ChangeParent(SceneObject* newParent) {
    StructureChanged();
    const bool wasActive = activeInHierarchy();
    std::unique_ptr<SceneObject> self;
    if (Transform* old = transform_.parent()) {
        auto& owned = old->sceneObject().ownedChildren_;
        auto it = std::find_if(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == this; });
        // self holds the ownership between the two lists; without this move, erasing the entry
        // would destroy the object.
        self = std::move(*it);
        owned.erase(it);
        transform_.DetachFromParent();
    } else {
        self = scene_->TakeRoot(*this);
    }
    if (newParent) {
        newParent->ownedChildren_.push_back(std::move(self));
        transform_.AttachTo(newParent->transform_);
        // Survival is decided by the root's flag, so an object that stops being a root drops its
        // own.
        persistent_ = false;
    } else {
        scene_->roots_.push_back(std::move(self));
    }
    RefreshActiveInHierarchy();
    const bool isActive = activeInHierarchy();
    if (wasActive != isActive) PropagateActivation(isActive);
}

} // namespace engine
