#include "platform/core/Scene.h"

#include "platform/core/FetchAhead.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

#include <algorithm>

namespace engine {
namespace {
Scene* g_current = nullptr;

// Step list order: execution order, then creation order.
template <class Entry> bool RunsBefore(const Entry& a, const Entry& b) {
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
}
} // namespace

// A part's physics step reads lines of other objects as well as its own (the
// wheels an axle drives, the records behind their handles). With a thousand
// cars those come from memory, so this walk asks from further ahead than the
// defaults: components six entries on, objects and their fetch hooks three.
const Scene::WalkFetch Scene::kFixedWalkFetch{6, 3, true, &ComponentType::fixedUpdateFetch};
// The frame's steps are short (a sound following its object, a wheel model
// placed), so they ask from further ahead. Of an object they read the
// transform's first fields and local pose, not the object's own first line
// nor the world matrix, which only a derive writes: just those two lines are
// asked for.
const Scene::WalkFetch Scene::kUpdateWalkFetch{12, 6, false, &ComponentType::updateFetch};
const Scene::WalkFetch Scene::kLateWalkFetch{12, 6, false, nullptr};

Scene::Scene() : Scene(false) {}

Scene::Scene(bool dormant) : dormant_(dormant) {
    if (!g_current && !dormant) g_current = this;
    update_.entries.reserve(256);
    fixed_.entries.reserve(256);
    late_.entries.reserve(64);
    destroyObjects_.reserve(64);
    destroyComponents_.reserve(64);
    destroyScratch_.reserve(64);
    routines_.reserve(64);
}

Scene::~Scene() {
    // Everything goes, persistent objects included.
    for (auto& root : roots_) root->persistent_ = false;
    UnloadNonPersistent();
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    if (g_current == this) g_current = nullptr;
}

Scene& Scene::Current() { return *g_current; }
bool Scene::HasCurrent() { return g_current != nullptr; }

void Scene::SetIdentity(std::string name, int buildIndex) {
    name_ = std::move(name);
    buildIndex_ = buildIndex;
}

SceneObject* Scene::CreateObject(std::string name) {
    roots_.push_back(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name))));
    ++objectCount_;
    return roots_.back().get();
}

// ---------------------------------------------------------------- enable, disable

void Scene::AwakeAndEnable(Component& c) {
    if (dormant_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // The creation step may have switched the component or its object off.
    if (!c.enabled_ || c.destroyPending_ || c.enableStepRan_ || !c.owner_->activeInHierarchy()) return;
    ComponentEnabled(c);
}

void Scene::ComponentEnabled(Component& c) {
    const std::uint32_t steps = c.type_->steps;
    if (steps & StepUpdate) List(update_, c, StepUpdate);
    if (steps & StepFixedUpdate) List(fixed_, c, StepFixedUpdate);
    if (steps & StepLateUpdate) List(late_, c, StepLateUpdate);
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStart_.push_back(&c);
    }
    c.enableStepRan_ = true;
    c.OnEnable();
}

void Scene::ComponentDisabled(Component& c) {
    if (!c.enableStepRan_) return;
    c.enableStepRan_ = false;
    // List entries stay until the next compaction; the step loops skip them.
    if (c.listedSteps_ & StepUpdate) ++update_.stale;
    if (c.listedSteps_ & StepFixedUpdate) ++fixed_.stale;
    if (c.listedSteps_ & StepLateUpdate) ++late_.stale;
    c.OnDisable();
}

void Scene::List(StepList& list, Component& c, std::uint32_t bit) {
    if (c.listedSteps_ & bit) return;
    const std::size_t bytes = c.type_->objectBytes ? c.type_->objectBytes : sizeof(Component);
    const auto fetch = static_cast<std::uint32_t>(std::min(bytes, kFetchBytesMax));
    const StepEntry e{&c, c.type_->executionOrder, fetch, c.sequence_};
    if (list.iterating) {
        c.listedSteps_ |= bit | (bit << WaitingShift);
        list.pending.push_back(e);
        return;
    }
    c.listedSteps_ |= bit;
    // A new component is the newest of its execution order: it goes at the end of that
    // order's run, so only entries of later orders move (none when its order is the last).
    if (list.entries.empty() || RunsBefore(list.entries.back(), e)) {
        list.entries.push_back(e);
        return;
    }
    list.entries.insert(std::upper_bound(list.entries.begin(), list.entries.end(), e, RunsBefore<StepEntry>), e);
}

void Scene::Unlist(StepList& list, Component& c, std::uint32_t bit) {
    if (c.listedSteps_ & (bit << WaitingShift)) {
        // Only what was listed during the current or last walk waits here.
        std::erase_if(list.pending, [&](const StepEntry& e) { return e.component == &c; });
        return;
    }
    const StepEntry key{&c, c.type_->executionOrder, 0, c.sequence_};
    auto it = std::lower_bound(list.entries.begin(), list.entries.end(), key, RunsBefore<StepEntry>);
    if (it == list.entries.end() || it->component != &c) // its type's execution order changed since
        it = std::find_if(list.entries.begin(), list.entries.end(), [&](const StepEntry& e) { return e.component == &c; });
    if (it == list.entries.end()) return;
    it->component = nullptr;
    ++list.stale;
}

void Scene::Compact(StepList& list, std::uint32_t bit) {
    // A few dead entries cost the walk less than moving every live one would.
    if (list.stale == 0 || list.iterating || list.stale * 8 < list.entries.size()) return;
    list.stale = 0;
    std::erase_if(list.entries, [bit](const StepEntry& e) {
        if (!e.component) return true;
        if (e.component->enableStepRan_ && !e.component->destroyPending_) return false;
        e.component->listedSteps_ &= ~bit;
        return true;
    });
}

Scene::StepList& Scene::ListFor(std::uint32_t bit) {
    return bit == StepUpdate ? update_ : (bit == StepFixedUpdate ? fixed_ : late_);
}

template <class F>
void Scene::RunList(StepList& list, std::uint32_t bit, F&& call, const WalkFetch& fetch) {
    Compact(list, bit);
    for (const StepEntry& e : list.pending) {
        e.component->listedSteps_ &= ~(bit | (bit << WaitingShift));
        List(list, *e.component, bit);
    }
    list.pending.clear();
    list.iterating = true;
    // Index loop: entries never move while iterating (additions wait in `pending`).
    const bool fetchAhead = list.entries.size() >= kFetchAheadFrom;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        if (fetchAhead) {
            if (i + fetch.componentAhead < list.entries.size())
                if (const StepEntry& ahead = list.entries[i + fetch.componentAhead]; ahead.component)
                    FetchAhead(ahead.component, ahead.fetchBytes);
            if (i + fetch.objectAhead < list.entries.size())
                if (const Component* next = list.entries[i + fetch.objectAhead].component) {
                    if (fetch.wholeObject) FetchAhead(next->owner_, kObjectFetchBytes);
                    else FetchAhead(&next->owner_->transform_, kTransformFetchBytes);
                    // Its own lines, asked for earlier, hold where its parts are.
                    if (fetch.further)
                        if (const ComponentType::FetchCall further = next->type_->*fetch.further) further(*next);
                }
        }
        Component* c = list.entries[i].component;
        if (c && c->started_ && c->enableStepRan_ && !c->destroyPending_ && c->ownerActive_) call(*c);
    }
    list.iterating = false;
}

void Scene::RunStarts() {
    if (pendingStart_.empty()) return;
    // By execution order, ties in the order they were enabled. The position is part of the key so a
    // plain sort gives that: a stable sort would ask the heap for a buffer on every call.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        pendingStart_[i]->startQueued_ = false;
        startScratch_.push_back({pendingStart_[i]->type_->executionOrder, i, pendingStart_[i]});
    }
    pendingStart_.clear();
    std::sort(startScratch_.begin(), startScratch_.end(), [](const StartEntry& a, const StartEntry& b) {
        return a.order != b.order ? a.order < b.order : a.position < b.position;
    });
    for (std::size_t i = 0; i < startScratch_.size(); ++i) {
        Component* c = startScratch_[i].component;
        if (!c || c->started_ || c->destroyPending_) continue; // null: gone with an unload from a Start
        if (!c->enableStepRan_) continue; // starts when it is next enabled
        c->started_ = true;
        c->Start();
    }
    startScratch_.clear();
}

template <ComponentType::StepCall ComponentType::*Direct, void (Component::*Virtual)()>
void Scene::RunStep(Component& c) {
    if (c.exactType_)
        if (const ComponentType::StepCall step = c.type_->*Direct) return step(c);
    (c.*Virtual)();
}

void Scene::RunFixedUpdate() {
    RunStarts();
    RunList(fixed_, StepFixedUpdate, RunStep<&ComponentType::fixedUpdate, &Component::FixedUpdate>, kFixedWalkFetch);
}
void Scene::RunUpdate() {
    RunStarts();
    RunList(update_, StepUpdate, RunStep<&ComponentType::update, &Component::Update>, kUpdateWalkFetch);
}
void Scene::RunLateUpdate() { RunList(late_, StepLateUpdate, RunStep<&ComponentType::lateUpdate, &Component::LateUpdate>, kLateWalkFetch); }

// ---------------------------------------------------------------- destroy

void Destroy(SceneObject* object) {
    if (object) object->scene().Destroy(object);
}
void Destroy(Component* component) {
    if (component) component->sceneObject().scene().Destroy(component);
}

void Scene::Destroy(SceneObject* object) {
    if (!object || object->destroyPending_ || !object->IsAlive()) return;
    object->destroyPending_ = true;
    SceneObject::StructureChanged();
    object->RefreshActiveInHierarchy(); // inactive at once
    destroyObjects_.push_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroyPending_ || !component->IsAlive()) return;
    component->destroyPending_ = true;
    SceneObject::StructureChanged();
    destroyComponents_.push_back(component);
}

void Scene::RetireComponent(Component& c) {
    // Disable and destroy steps, then the handle reads as none.
    if (c.enableStepRan_) {
        c.enableStepRan_ = false;
        c.OnDisable();
    }
    StopRoutinesOf(c);
    if (c.awoken_) c.OnDestroy();
    if (c.startQueued_) {
        c.startQueued_ = false;
        std::erase(pendingStart_, &c);
    }
    // A Start that unloads the scene (loading another) frees components of the
    // batch being started: the batch must not reach them.
    for (StartEntry& e : startScratch_)
        if (e.component == &c) e.component = nullptr;
    for (std::uint32_t bit : {StepUpdate, StepFixedUpdate, StepLateUpdate})
        if (c.listedSteps_ & bit) Unlist(ListFor(bit), c, bit);
    c.listedSteps_ = 0;
    c.MarkDestroyed();
}

void Scene::DestroyNow(SceneObject& o) {
    o.destroyPending_ = true;
    SceneObject::StructureChanged();
    o.activeInHierarchy_ = false;
    for (const auto& c : o.components_) c->ownerActive_ = false;
    // Children first, so a parent's destroy step still sees a consistent subtree gone.
    while (!o.transform_.children_.empty()) {
        SceneObject& child = o.transform_.children_.back()->sceneObject();
        DestroyNow(child);
    }
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        o.components_[i]->destroyPending_ = true;
        RetireComponent(*o.components_[i]);
    }
    o.MarkDestroyed();
    Unlink(o);
}

void Scene::DropFromDestroyQueue(SceneObject& o) {
    // The queue is worked from its head, and the object unlinked is nearly always that one;
    // others (children of a destroyed parent) are blanked where they wait.
    if (destroyHead_ < destroyObjects_.size() && destroyObjects_[destroyHead_] == &o)
        ++destroyHead_;
    else
        std::replace(destroyObjects_.begin() + static_cast<std::ptrdiff_t>(destroyHead_), destroyObjects_.end(), &o,
                     static_cast<SceneObject*>(nullptr));
    while (destroyHead_ < destroyObjects_.size() && !destroyObjects_[destroyHead_]) ++destroyHead_;
    if (destroyHead_ == destroyObjects_.size()) {
        destroyObjects_.clear();
        destroyHead_ = 0;
    }
}

namespace {
// Removes `o` from its owning list and hands it back to be freed after. Searched from the
// back: what is made and destroyed in bursts is what was made last.
template <class Owned> std::unique_ptr<SceneObject> TakeOwned(Owned& owned, const SceneObject& o) {
    const auto it = std::find_if(owned.rbegin(), owned.rend(), [&](const auto& q) { return q.get() == &o; });
    if (it == owned.rend()) return nullptr;
    std::unique_ptr<SceneObject> keep = std::move(*it);
    owned.erase(std::next(it).base());
    return keep;
}
} // namespace

std::unique_ptr<SceneObject> Scene::TakeRoot(SceneObject& o) { return TakeOwned(roots_, o); }

void Scene::Unlink(SceneObject& o) {
    DropFromDestroyQueue(o);
    --objectCount_;
    if (Transform* parent = o.transform_.parent()) {
        SceneObject& p = parent->sceneObject();
        o.transform_.DetachFromParent();
        const std::unique_ptr<SceneObject> keep = TakeOwned(p.ownedChildren_, o);
    } else {
        const std::unique_ptr<SceneObject> keep = TakeOwned(roots_, o);
    }
}

void Scene::FlushDestroyed() {
    // Destroy steps may destroy more: loop until both queues are empty.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        if (!destroyComponents_.empty()) {
            // The queue trades buffers with a spare, so neither list loses its capacity.
            std::vector<Component*> batch;
            batch.swap(destroyScratch_);
            batch.swap(destroyComponents_);
            for (Component* c : batch) {
                if (!c->IsAlive()) continue;
                SceneObject& owner = *c->owner_;
                if (owner.destroyPending_ && !owner.IsAlive()) continue;
                RetireComponent(*c);
                std::erase_if(owner.components_, [&](const auto& p) { return p.get() == c; });
                SceneObject::StructureChanged();
            }
            batch.clear();
            destroyScratch_.swap(batch);
        }
        if (!destroyObjects_.empty()) {
            SceneObject* o = destroyObjects_[destroyHead_];
            DestroyNow(*o);
        }
    }
}

void Scene::UnloadNonPersistent() {
    std::vector<SceneObject*> doomed;
    for (auto& root : roots_)
        if (!root->persistent_) doomed.push_back(root.get());
    for (SceneObject* o : doomed) {
        if (!o->IsAlive()) continue;
        DestroyNow(*o);
    }
    FlushDestroyed();
}

// ---------------------------------------------------------------- searches

SceneObject* Scene::FindFirstObject(const std::function<bool(const SceneObject&)>& match) const {
    for (const auto& root : roots_) {
        SceneObject* found = nullptr;
        root->ForEachInSubtree(
            [&](SceneObject& o) {
                if (match(o)) found = &o;
                return found == nullptr;
            },
            false);
        if (found) return found;
    }
    return nullptr;
}

SceneObject* Scene::FindObject(const std::string& name) const {
    return FindFirstObject([&](const SceneObject& o) { return o.name() == name; });
}

SceneObject* Scene::FindWithTag(const std::string& tag) const {
    return FindFirstObject([&](const SceneObject& o) { return o.tag() == tag; });
}

// ---------------------------------------------------------------- routines

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    if (!owner.IsAlive() || !owner.owner_->activeInHierarchy()) {
        // Same as the object being deactivated at once: the routine never runs.
        h.destroy();
        return 0;
    }
    const RoutineId id = nextRoutineId_++;
    routines_.push_back(RoutineEntry{id, h, Ref<Component>(&owner)});
    // Runs at once up to its first wait.
    Resume(routines_.size() - 1);
    return id;
}

void Scene::Resume(std::size_t index) {
    if (routines_[index].finished) return;
    // The routine may start others (the vector grows) or stop itself: re-read by index after.
    const Routine::Handle h = routines_[index].handle;
    h.resume();
    RoutineEntry& e = routines_[index];
    if (h.done()) {
        e.finished = true;
        compactRoutines_ = true;
        return;
    }
    auto& p = h.promise();
    if (p.wait == RoutineWait::Seconds) e.wakeTime = static_cast<double>(Time::time()) + p.waitSeconds;
    if (p.wait == RoutineWait::SecondsRealtime) e.wakeTime = static_cast<double>(Time::unscaledTime()) + p.waitSeconds;
}

void Scene::ResumeRoutines(RoutineWait kind) {
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        if (routines_[i].finished) continue;
        Component* owner = routines_[i].owner.Get();
        if (!owner || !owner->owner_->activeInHierarchy()) {
            routines_[i].finished = true;
            compactRoutines_ = true;
            continue;
        }
        auto& p = routines_[i].handle.promise();
        bool due = false;
        switch (p.wait) {
        case RoutineWait::NextFrame: due = kind == RoutineWait::NextFrame; break;
        case RoutineWait::PhysicsStep: due = kind == RoutineWait::PhysicsStep; break;
        case RoutineWait::EndOfFrame: due = kind == RoutineWait::EndOfFrame; break;
        // A small tolerance: game time is summed in floats, and 5 x 0.02 s must reach 0.1 s.
        case RoutineWait::Seconds:
            due = kind == RoutineWait::NextFrame &&
                  static_cast<double>(Time::time()) + 1e-5 >= routines_[i].wakeTime;
            break;
        case RoutineWait::SecondsRealtime:
            due = kind == RoutineWait::NextFrame &&
                  static_cast<double>(Time::unscaledTime()) + 1e-5 >= routines_[i].wakeTime;
            break;
        case RoutineWait::Until: due = kind == RoutineWait::NextFrame && (!p.condition || p.condition()); break;
        case RoutineWait::OtherRoutine: due = kind == RoutineWait::NextFrame && !IsRoutineRunning(p.waitFor); break;
        case RoutineWait::None: break;
        }
        if (due) Resume(i);
    }
    if (compactRoutines_) {
        compactRoutines_ = false;
        std::erase_if(routines_, [](RoutineEntry& e) {
            if (!e.finished) return false;
            e.handle.destroy();
            return true;
        });
    }
}

// Routines are kept in the order they started, and ids rise with each start:
// the list is sorted by id, so one is found by bisection.
std::vector<Scene::RoutineEntry>::const_iterator Scene::FindRoutine(RoutineId id) const {
    const auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                                     [](const RoutineEntry& e, RoutineId wanted) { return e.id < wanted; });
    return it != routines_.end() && it->id == id ? it : routines_.end();
}

void Scene::StopRoutine(RoutineId id) {
    const auto it = FindRoutine(id);
    if (it == routines_.end() || it->finished) return;
    routines_[static_cast<std::size_t>(it - routines_.begin())].finished = true;
    compactRoutines_ = true;
}

void Scene::StopRoutinesOf(const Component& owner) {
    for (auto& e : routines_)
        if (!e.finished && e.owner.Get() == &owner) {
            e.finished = true;
            compactRoutines_ = true;
        }
}

bool Scene::IsRoutineRunning(RoutineId id) const {
    const auto it = FindRoutine(id);
    return it != routines_.end() && !it->finished;
}

std::size_t Scene::RoutineCount() const {
    std::size_t n = 0;
    for (const auto& e : routines_) n += e.finished ? 0 : 1;
    return n;
}

} // namespace engine
