#pragma once
#include "platform/core/ComponentType.h"
#include "platform/core/Object.h"
#include "platform/core/Reflect.h"
#include "platform/core/Routine.h"

#include <coroutine>
#include <string>
#include <vector>

namespace engine {

class SceneObject;
class Transform;
class FieldVisitor;
class Collider;
struct Collision;

// Base of every behaviour attached to a SceneObject. The scene calls the life
// steps; see docs/architecture.md for the order. A component is owned by its
// SceneObject; everything else holds Ref<> handles or short-lived pointers.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& sceneObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;

    bool enabled() const { return enabled_; }
    // Runs the enable or disable step at once when the object is active.
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy (and not being destroyed).
    bool IsActiveAndEnabled() const;

    // --- life steps (override what you need) ---
    virtual void Awake() {}       // once, when created (before the first enable)
    virtual void OnEnable() {}    // each time it or its object is switched on
    virtual void Start() {}       // once, before its first per-frame or physics step
    virtual void Update() {}      // per frame
    virtual void FixedUpdate() {} // per physics step
    virtual void LateUpdate() {}  // per frame, after all Update and animation
    virtual void OnDisable() {}   // each time it or its object is switched off, and before destroy
    virtual void OnDestroy() {}   // once, at the end of the frame it was destroyed in

    // Trigger and collision notifications reach every component of an active
    // object, enabled or not.
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void OnCollisionStay(const Collision& collision) { (void)collision; }
    virtual void OnCollisionExit(const Collision& collision) { (void)collision; }

    // Serialized fields, once, in declaration order.
    virtual void Describe(FieldVisitor& v) { (void)v; }

    const ComponentType& Type() const { return *type_; }
    const char* TypeName() const override { return type_ ? type_->name.c_str() : "Component"; }
    std::string ToString() const override;

    // --- look-ups (scopes as the game code names them) ---
    template <class T> T* GetComponent() const;
    // Direct children only, in child order; the own object is not searched.
    template <class T> T* GetComponentInDirectChildren() const;
    // This object and its subtree in hierarchy (pre-)order.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object and its ancestors, nearest first.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;

    // --- routines ---
    // Starts a routine owned by this component: it runs at once up to its first
    // wait, keeps running while the component is disabled, and stops when the
    // object is deactivated or destroyed.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

private:
    friend class SceneObject;
    friend class Scene;
    // Components start on a cache line, and the base object leaves 16 bytes of
    // it: they hold what is read only when the component is listed, unlisted
    // or started, so that the fields the step loops read share the next line
    // with the component's own first fields.
    std::uint64_t sequence_ = 0; // creation order, which ties execution order
    // Which scene step lists hold this component (shifted by Scene::WaitingShift: not merged yet).
    std::uint32_t listedSteps_ = 0;
    bool awoken_ = false;
    bool startQueued_ = false; // waits in the scene's pending starts
    // What the step loops read of every listed component, together.
    SceneObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool started_ = false;
    bool enableStepRan_ = false; // OnEnable ran without a matching OnDisable
    bool destroyPending_ = false;
    bool exactType_ = false; // of exactly type_'s class, so its direct step calls apply
    // The owner's activeInHierarchy(), kept here by the owner: the step loops
    // then need not visit an object whose component's step never does.
    bool ownerActive_ = true;
};

} // namespace engine
