#pragma once
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class EngineSystem;

// The live world: root objects, the per-step component lists in execution
// order, pending starts and destroys, and the routines. One exists while an
// engine runs; Scene::Current() reaches it from anywhere on the main thread.
class Scene {
public:
    Scene();
    // A dormant scene holds objects that never run a life step: template prototypes.
    explicit Scene(bool dormant);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene& Current();
    static bool HasCurrent();

    // Name and build index of the loaded scene (-1 when it is not in the build list).
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    void SetIdentity(std::string name, int buildIndex);

    SceneObject* CreateObject(std::string name);
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

    // Deferred to the end of the frame; the object is inactive at once.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Destroys every root not marked persistent, now (disable and destroy steps run).
    void UnloadNonPersistent();

    // --- searches over the whole scene, roots in order, each subtree pre-order ---
    // First enabled component of type T on an active object.
    template <class T> T* FindFirstActive() const;
    template <class T> std::vector<T*> FindAll(bool includeInactive = false) const;
    SceneObject* FindObject(const std::string& name) const; // first active object with the name
    SceneObject* FindWithTag(const std::string& tag) const;
    // First active object, in hierarchy order, that `match` accepts.
    SceneObject* FindFirstObject(const std::function<bool(const SceneObject&)>& match) const;

    // --- routines ---
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const Component& owner);
    bool IsRoutineRunning(RoutineId id) const;
    std::size_t RoutineCount() const;

    // --- frame phases, driven by Engine ---
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void ResumeRoutines(RoutineWait kind);
    void FlushDestroyed();
    std::size_t ObjectCount() const { return objectCount_; }
    bool dormant() const { return dormant_; }

private:
    friend class SceneObject;
    friend class Component;

    // Sorted by execution order, then creation order. A destroyed component's
    // entry keeps its place with no component (a tombstone), so a destroy costs
    // a bisection and not a shift of everything after it.
    struct StepEntry {
        Component* component;
        int order;
        // Bytes of the component the walk fetches ahead of its turn (its class's size, capped).
        std::uint32_t fetchBytes;
        std::uint64_t sequence;
    };
    struct StepList {
        std::vector<StepEntry> entries;
        std::vector<StepEntry> pending; // added while iterating
        bool iterating = false;
        // Entries that may be tombstones or of disabled components (an upper
        // bound: a re-enable does not take one back). Compacting when they reach
        // a share of the list keeps the walk short and the cost per destroy flat.
        std::size_t stale = 0;
    };
    // listedSteps_ holds a step's bit shifted by this while its entry waits in `pending`.
    static constexpr unsigned WaitingShift = 8;
    struct RoutineEntry {
        RoutineId id;
        Routine::Handle handle;
        Ref<Component> owner;
        double wakeTime = 0.0;
        bool finished = false;
    };

    void ComponentEnabled(Component& c);
    void ComponentDisabled(Component& c);
    void AwakeAndEnable(Component& c);
    void List(StepList& list, Component& c, std::uint32_t bit);
    void Compact(StepList& list, std::uint32_t bit);
    void Unlist(StepList& list, Component& c, std::uint32_t bit);
    // How far ahead (in entries) a walk asks for the components and for their
    // objects, whether for a whole object or only its transform's lines, and
    // which of the type record's hooks asks for a component's further lines
    // (with its object's; null for none).
    struct WalkFetch {
        std::size_t componentAhead, objectAhead;
        bool wholeObject;
        ComponentType::FetchCall ComponentType::*further;
    };
    static const WalkFetch kFixedWalkFetch, kUpdateWalkFetch, kLateWalkFetch;
    // Of a transform: its parent and stamps, then its local pose.
    static constexpr std::size_t kTransformFetchBytes = 128;
    template <class F> void RunList(StepList& list, std::uint32_t bit, F&& call, const WalkFetch& fetch);
    // One component's step: the type's direct call when it applies, else the virtual one.
    template <ComponentType::StepCall ComponentType::*Direct, void (Component::*Virtual)()>
    static void RunStep(Component& c);
    void Resume(std::size_t index);
    std::vector<RoutineEntry>::const_iterator FindRoutine(RoutineId id) const;
    void DestroyNow(SceneObject& o);
    void RetireComponent(Component& c);
    void Unlink(SceneObject& o);
    void DropFromDestroyQueue(SceneObject& o);
    // Removes a root from the roots and hands it over (none when it is not a root).
    std::unique_ptr<SceneObject> TakeRoot(SceneObject& o);
    StepList& ListFor(std::uint32_t bit);

    std::string name_ = "Untitled";
    int buildIndex_ = -1;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    StepList update_, fixed_, late_;
    std::vector<Component*> pendingStart_;
    struct StartEntry {
        int order;
        std::size_t position; // in the pending list
        Component* component;
    };
    std::vector<StartEntry> startScratch_;
    std::vector<SceneObject*> destroyObjects_; // from destroyHead_ on; blanked when destroyed with a parent
    std::size_t destroyHead_ = 0;
    std::vector<Component*> destroyComponents_;
    std::vector<Component*> destroyScratch_;
    std::vector<RoutineEntry> routines_;
    RoutineId nextRoutineId_ = 1;
    std::uint64_t nextSequence_ = 1;
    std::size_t objectCount_ = 0;
    bool compactRoutines_ = false;
    bool dormant_ = false;
};

template <class T>
T* Scene::FindFirstActive() const {
    for (const auto& root : roots_) {
        T* found = nullptr;
        root->ForEachInSubtree(
            [&](SceneObject& o) {
                for (const auto& c : o.components())
                    if (T* t = dynamic_cast<T*>(c.get()); t && c->enabled() && !c->destroyPending_) {
                        found = t;
                        return false;
                    }
                return true;
            },
            false);
        if (found) return found;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::FindAll(bool includeInactive) const {
    std::vector<T*> out;
    for (const auto& root : roots_) {
        auto part = root->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Shorthands used throughout the game code.
void Destroy(SceneObject* object);
void Destroy(Component* component);

} // namespace engine
