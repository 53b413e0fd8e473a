#pragma once
#include "platform/core/BlockPool.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scene;

// Lists every object has; in recycled storage, as objects come and go during play.
using OwnedComponents = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;

// An entity of the scene graph: name, active flag, layer, tag, one Transform and
// its components. Owned by the scene (roots) or by its parent's scene entry.
class SceneObject : public Object {
public:
    // Creates an active, empty object at the root of the current scene.
    static SceneObject* Create(std::string name = "SceneObject");
    ~SceneObject() override;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    // Active and every ancestor active, and not being destroyed (cached: read every step).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs enable or disable steps of the affected components inside the call.
    void SetActive(bool active);

    int layer() const { return layer_; }
    void SetLayer(int layer); // 0..31; out of range is refused with an error line
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(const std::string& t) const { return tag_ == t; }

    // Survives scene loads (with everything under it).
    void MarkPersistent();
    bool persistent() const { return persistent_; }

    const char* TypeName() const override { return "SceneObject"; }

    // --- components ---
    // Adds a component; its creation and enable steps run before this returns.
    template <class T>
    T* AddComponent();
    // Adds a component by registered type name; null (with an error line) when unknown.
    Component* AddComponent(const std::string& typeName);
    Component* AddComponent(const ComponentType& type);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    const OwnedComponents& components() const { return components_; }

    // Pre-order walk of this object and its subtree; `visit` returns false to stop.
    template <class F> bool ForEachInSubtree(F&& visit, bool includeInactive = true);

    // Position among the scene's roots (-1 when not a root).
    int RootIndex() const;

    // Changes whenever any object gains a component, has one marked for
    // destruction or removed, or has its children changed (parenting, order,
    // destruction): while it stays the same, a search over objects' components
    // that found nothing would find nothing again.
    static std::uint64_t StructureVersion() { return structureVersion_; }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    explicit SceneObject(Scene& scene, std::string name);
    void ChangeParent(SceneObject* newParent);
    Component* Attach(std::unique_ptr<Component> c, const ComponentType& type);
    void PropagateActivation(bool becameActive);
    // Recomputes the cached hierarchy activity of this subtree.
    void RefreshActiveInHierarchy();
    static void StructureChanged() { ++structureVersion_; }
    static inline std::uint64_t structureVersion_ = 1;

    // Objects start on a cache line. The scene pointer and the flags set from
    // outside fill the rest of the base object's line. The next line holds
    // activeInHierarchy_, read by every "is it running" question, the layer,
    // read by every physics step's sync of a collider or wheel, and the
    // transform's first fields, read on every ancestor by every read of a
    // pose: one line per object for a walk up the chain. The transform's world
    // matrix then lands on a line of its own (see Transform).
    Scene* scene_;
    bool activeSelf_ = true;
    bool persistent_ = false;
    bool destroyPending_ = false;
    alignas(8) bool activeInHierarchy_ = true;
    int layer_ = 0;
    Transform transform_;
    OwnedComponents components_;
    // Storage; order lives in transform_.children_.
    std::vector<std::unique_ptr<SceneObject>, PoolAllocator<std::unique_ptr<SceneObject>>> ownedChildren_;
    std::string tag_ = "Untagged";
};

// ---- templates ----

template <class T>
const ComponentType& ComponentTypes::Of() {
    static const ComponentType& type = [] () -> const ComponentType& {
        int order = 0;
        if constexpr (requires { T::kExecutionOrder; }) order = T::kExecutionOrder;
        return Register<T>(T::TypeNameStatic(), order);
    }();
    return type;
}

template <class T>
const ComponentType& ComponentTypes::Register(std::string name, int executionOrder) {
    const ComponentType* existing = Find(name);
    if (existing && (!existing->exactClass || *existing->exactClass == typeid(T))) return *existing;
    ComponentType t;
    t.name = std::move(name);
    t.executionOrder = executionOrder;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) t.steps |= StepUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) t.steps |= StepFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) t.steps |= StepLateUpdate;
    t.exactClass = &typeid(T);
    t.objectBytes = static_cast<std::uint32_t>(sizeof(T));
    if constexpr (requires(T& c) { c.T::Update(); }) t.update = [](Component& c) { static_cast<T&>(c).T::Update(); };
    if constexpr (requires(T& c) { c.T::FixedUpdate(); })
        t.fixedUpdate = [](Component& c) { static_cast<T&>(c).T::FixedUpdate(); };
    if constexpr (requires(const T& c) { c.FetchForFixedUpdate(); })
        t.fixedUpdateFetch = [](const Component& c) { static_cast<const T&>(c).FetchForFixedUpdate(); };
    if constexpr (requires(const T& c) { c.FetchForUpdate(); })
        t.updateFetch = [](const Component& c) { static_cast<const T&>(c).FetchForUpdate(); };
    if constexpr (requires(T& c) { c.T::LateUpdate(); })
        t.lateUpdate = [](Component& c) { static_cast<T&>(c).T::LateUpdate(); };
    if constexpr (std::is_default_constructible_v<T>) t.create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (requires { T::kAllowMultiple; }) t.allowMultiple = T::kAllowMultiple;
    // A subclass that inherits its base's name must not share the base's
    // record: the record says which steps to run, and the subclass may
    // override one its base does not.
    return Add(std::move(t), existing == nullptr);
}

template <class T>
T* SceneObject::AddComponent() {
    const ComponentType& type = ComponentTypes::Of<T>();
    if (!type.allowMultiple)
        if (T* existing = GetComponent<T>()) return existing;
    return static_cast<T*>(Attach(std::unique_ptr<Component>(new T()), type));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_)
        if (!c->destroyPending_)
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->destroyPending_)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class F>
bool SceneObject::ForEachInSubtree(F&& visit, bool includeInactive) {
    if (destroyPending_) return true;
    if (!includeInactive && !activeInHierarchy()) return true;
    if (!visit(*this)) return false;
    for (Transform* c : transform_.children_)
        if (!c->sceneObject().ForEachInSubtree(visit, includeInactive)) return false;
    return true;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    const_cast<SceneObject*>(this)->ForEachInSubtree(
        [&](SceneObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        },
        includeInactive);
    return found;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    const_cast<SceneObject*>(this)->ForEachInSubtree(
        [&](SceneObject& o) {
            for (const auto& c : o.components_)
                if (!c->destroyPending_)
                    if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            return true;
        },
        includeInactive);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
        SceneObject& o = t->sceneObject();
        if (!includeInactive && !o.activeInHierarchy()) continue;
        if (T* c = o.GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return owner_->GetComponentsInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent(bool includeInactive) const {
    return owner_->GetComponentInParent<T>(includeInactive);
}
template <class T> T* Component::GetComponentInDirectChildren() const {
    for (Transform* c : owner_->transform().children())
        if (T* t = c->sceneObject().GetComponent<T>()) return t;
    return nullptr;
}

} // namespace engine
