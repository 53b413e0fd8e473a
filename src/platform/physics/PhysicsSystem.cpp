#include "platform/physics/PhysicsSystem.h"

#include "platform/core/Asset.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/core/FetchAhead.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/ParentConstraint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/WheelCollider.h"

#include <algorithm>

namespace engine {
namespace {
std::unique_ptr<PhysicsSystem>& Global() {
    static std::unique_ptr<PhysicsSystem> instance;
    return instance;
}
PhysicsSystem* g_live = nullptr; // the most recently made system still alive

template <class T>
void Remove(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// Walks `items`, asking for what `fetchComponent` names of the component
// kFetchAhead entries on and what `fetchObject` names of the one kFetchObjectAhead
// on (whose own line the earlier request brought in). A short list stays in the
// caches and is walked plainly.
template <class T, class F, class C, class O>
void ForEachAsking(const std::vector<T*>& items, F&& step, C&& fetchComponent, O&& fetchObject) {
    if (items.size() < kFetchAheadFrom) {
        for (T* item : items) step(*item);
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i + kFetchAhead < items.size()) fetchComponent(*items[i + kFetchAhead]);
        if (i + kFetchObjectAhead < items.size()) fetchObject(*items[i + kFetchObjectAhead]);
        step(*items[i]);
    }
}

// Each body written back is a cold component with many cars, and so are its object
// and its record in the world: `fetchRecord` asks for the record.
template <class T, class F, class R>
void ForEachFetchingAhead(const std::vector<T*>& items, F&& step, R&& fetchRecord) {
    ForEachAsking(
        items, step, [](const T& c) { FetchAhead(&c, std::min(sizeof(T), kFetchBytesMax)); },
        [&](const T& c) {
            FetchAhead(&c.sceneObject(), kObjectFetchBytes);
            fetchRecord(c);
        });
}

// The poll of a sync finds most components where it left them, and then reads one
// line of the component (its object pointer, with what the poll compares just
// after it: `fetchOwn` asks for that, and any other line the poll reads) and one
// of its object (the layer, with the transform's parent and stamp). Only those
// are asked for, where a scene walk wants more of both.
template <class T, class F, class O>
void ForEachPolled(const std::vector<T*>& items, F&& step, O&& fetchOwn) {
    ForEachAsking(items, step, fetchOwn, [](const T& c) { FetchLines(&c.sceneObject().transform(), 1); });
}
} // namespace

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<PhysicsWorld>()) {
    RegisterTypes();
    scratchA_.reserve(16);
    scratchB_.reserve(16);
    g_live = this;
}

PhysicsSystem::~PhysicsSystem() {
    // Components outliving the system must not reach back into it.
    for (Rigidbody* b : bodies_) b->system_ = nullptr;
    for (Collider* c : colliders_) c->system_ = nullptr;
    for (WheelCollider* w : wheels_) w->system_ = nullptr;
    for (Joint* j : joints_) j->system_ = nullptr;
    for (ParentConstraint* p : constraints_) p->system_ = nullptr;
    if (engine_ && Engine::HasCurrent() && &Engine::Current() == engine_) engine_->RemoveSystem(this);
    if (g_live == this) g_live = nullptr;
}

PhysicsSystem& PhysicsSystem::Instance() {
    if (Engine::HasCurrent()) {
        Engine& e = Engine::Current();
        if (PhysicsSystem* s = e.FindSystem<PhysicsSystem>()) return *s;
        if (!Global()) Global() = std::make_unique<PhysicsSystem>();
        PhysicsSystem& s = *Global();
        // A new engine run starts from an empty world unless something still lives in the old one.
        if (s.bodies_.empty() && s.colliders_.empty() && s.wheels_.empty() && s.joints_.empty())
            s.world_ = std::make_unique<PhysicsWorld>();
        s.engine_ = &e;
        e.AddSystem(&s);
        return s;
    }
    if (!Global()) Global() = std::make_unique<PhysicsSystem>();
    return *Global();
}

bool PhysicsSystem::HasInstance() { return g_live != nullptr || Global() != nullptr; }

void PhysicsSystem::RegisterTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentTypes::Of<Rigidbody>();
    ComponentTypes::Of<BoxCollider>();
    ComponentTypes::Of<SphereCollider>();
    ComponentTypes::Of<CapsuleCollider>();
    ComponentTypes::Of<MeshCollider>();
    ComponentTypes::Of<TerrainCollider>();
    ComponentTypes::Of<Terrain>();
    ComponentTypes::Of<WheelCollider>();
    ComponentTypes::Of<ConfigurableJoint>();
    ComponentTypes::Of<FixedJoint>();
    ComponentTypes::Of<ParentConstraint>();
    AssetTypes::Register<PhysicMaterial>();
}

void PhysicsSystem::Register(Rigidbody* b) { if (std::find(bodies_.begin(), bodies_.end(), b) == bodies_.end()) bodies_.push_back(b); }
void PhysicsSystem::Unregister(Rigidbody* b) { Remove(bodies_, b); }
void PhysicsSystem::Register(Collider* c) { if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end()) colliders_.push_back(c); }
void PhysicsSystem::Unregister(Collider* c) { Remove(colliders_, c); }
void PhysicsSystem::Register(WheelCollider* w) { if (std::find(wheels_.begin(), wheels_.end(), w) == wheels_.end()) wheels_.push_back(w); }
void PhysicsSystem::Unregister(WheelCollider* w) { Remove(wheels_, w); }
void PhysicsSystem::Register(Joint* j) { if (std::find(joints_.begin(), joints_.end(), j) == joints_.end()) joints_.push_back(j); }
void PhysicsSystem::Unregister(Joint* j) { Remove(joints_, j); }
void PhysicsSystem::Register(ParentConstraint* p) {
    if (std::find(constraints_.begin(), constraints_.end(), p) == constraints_.end()) constraints_.push_back(p);
}
void PhysicsSystem::Unregister(ParentConstraint* p) { Remove(constraints_, p); }

Rigidbody* PhysicsSystem::FindBody(SceneObject& object) const {
    for (Transform* t = &object.transform(); t; t = t->parent()) {
        Rigidbody* rb = t->sceneObject().GetComponent<Rigidbody>();
        if (rb && world_->IsAlive(rb->id())) return rb;
    }
    return nullptr;
}

void PhysicsSystem::ReattachUnder(SceneObject& root) {
    root.ForEachInSubtree(
        [&](SceneObject& o) {
            for (const auto& c : o.components()) {
                if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->system_ == this) col->Sync(true);
                if (auto* w = dynamic_cast<WheelCollider*>(c.get()); w && w->system_ == this) w->Sync(true);
            }
            return true;
        },
        true);
}

// A dead handle's user data reads as 0: no component.
Collider* PhysicsSystem::ColliderOf(ColliderId id) const {
    return reinterpret_cast<Collider*>(static_cast<std::uintptr_t>(world_->GetColliderUserData(id)));
}
Rigidbody* PhysicsSystem::BodyOf(BodyId id) const {
    return reinterpret_cast<Rigidbody*>(static_cast<std::uintptr_t>(world_->GetBodyUserData(id)));
}

void PhysicsSystem::OnPhysicsStep(float dt) { Step(dt); }

// A body or wheel that has not moved is settled on its component, its object and
// the world's count of removals (see PhysicsWorld::Removals): their records are
// not asked for.
void PhysicsSystem::SyncTransforms() {
    ForEachPolled(bodies_, [](Rigidbody& b) { b.SyncFromTransform(); }, [](const Rigidbody& b) { FetchLines(&b.system_, 1); });
    // The collider's poll also asks its shape whether it is out of date (a virtual call).
    ForEachPolled(colliders_, [](Collider& c) { c.Sync(); }, [](const Collider& c) {
        FetchLines(&c, 1);
        FetchLines(&c.system_, 1);
    });
    ForEachPolled(wheels_, [](WheelCollider& c) { c.Sync(); }, [](const WheelCollider& c) { FetchLines(&c.system_, 1); });
}

void PhysicsSystem::Step(float dt) {
    SyncTransforms();
    for (std::size_t i = 0; i < joints_.size(); ++i) joints_[i]->EnsureCreated();
    world_->Step(dt);
    WriteBack();
    BreakJoints();
    Dispatch();
}

void PhysicsSystem::WriteBack() {
    const PhysicsWorld& w = *world_;
    ForEachFetchingAhead(bodies_, [](Rigidbody& b) { b.WriteToTransform(); }, [&](const Rigidbody& b) { w.FetchBodyRecord(b.id()); });
}

void PhysicsSystem::OnAfterUpdate() {
    const Time::State& t = Time::Current();
    const float alpha = t.fixedDeltaTime > 0.0f ? t.accumulator / t.fixedDeltaTime : 1.0f;
    for (std::size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->WriteRenderPose(alpha);
    for (std::size_t i = 0; i < constraints_.size(); ++i) constraints_[i]->Evaluate();
}

void PhysicsSystem::BreakJoints() {
    for (JointId id : world_->BrokenJoints()) {
        for (std::size_t i = 0; i < joints_.size(); ++i)
            if (joints_[i]->id() == id) {
                joints_[i]->Broke();
                break;
            }
    }
}

namespace {
// Every component of the collider's object, and of its body's object when that is another.
template <class F>
void Deliver(Collider& self, F&& call) {
    SceneObject* objects[2] = {&self.sceneObject(), nullptr};
    if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->sceneObject() != objects[0]) objects[1] = &rb->sceneObject();
    for (SceneObject* o : objects) {
        if (!o || !o->activeInHierarchy()) continue;
        const std::size_t n = o->components().size();
        for (std::size_t i = 0; i < n && i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (c->IsAlive()) call(*c);
        }
    }
}
} // namespace

void PhysicsSystem::Dispatch() {
    const std::vector<ContactEvent>& events = world_->ContactEvents();
    if (events.empty()) return;
    const std::vector<WorldContact>& points = world_->ContactPoints();
    for (std::size_t k = 0; k < events.size(); ++k) {
        const ContactEvent e = events[k];
        Collider* a = ColliderOf(e.colliderA);
        Collider* b = ColliderOf(e.colliderB);
        if (!a || !b) continue;
        if (e.isTrigger) {
            switch (e.phase) {
            case ContactPhase::Enter:
                Deliver(*a, [&](Component& c) { c.OnTriggerEnter(*b); });
                Deliver(*b, [&](Component& c) { c.OnTriggerEnter(*a); });
                break;
            case ContactPhase::Stay:
                Deliver(*a, [&](Component& c) { c.OnTriggerStay(*b); });
                Deliver(*b, [&](Component& c) { c.OnTriggerStay(*a); });
                break;
            case ContactPhase::Exit:
                Deliver(*a, [&](Component& c) { c.OnTriggerExit(*b); });
                Deliver(*b, [&](Component& c) { c.OnTriggerExit(*a); });
                break;
            }
            continue;
        }
        scratchA_.clear();
        scratchB_.clear();
        for (std::uint32_t i = 0; i < e.pointCount; ++i) {
            const WorldContact& w = points[e.firstPoint + i];
            scratchA_.push_back({w.point, w.normal, w.separation, w.impulse, a, b});
            scratchB_.push_back({w.point, -w.normal, w.separation, w.impulse, b, a});
        }
        Collision forA;
        forA.collider = b;
        forA.rigidbody = b->attachedRigidbody();
        forA.gameObject = &b->sceneObject();
        forA.transform = &b->transform();
        forA.impulse = e.impulse;
        forA.relativeVelocity = e.relativeVelocity;
        forA.contacts = std::span<const ContactPoint>(scratchA_.data(), scratchA_.size());
        Collision forB;
        forB.collider = a;
        forB.rigidbody = a->attachedRigidbody();
        forB.gameObject = &a->sceneObject();
        forB.transform = &a->transform();
        forB.impulse = -e.impulse;
        forB.relativeVelocity = -e.relativeVelocity;
        forB.contacts = std::span<const ContactPoint>(scratchB_.data(), scratchB_.size());
        switch (e.phase) {
        case ContactPhase::Enter:
            Deliver(*a, [&](Component& c) { c.OnCollisionEnter(forA); });
            Deliver(*b, [&](Component& c) { c.OnCollisionEnter(forB); });
            break;
        case ContactPhase::Stay:
            Deliver(*a, [&](Component& c) { c.OnCollisionStay(forA); });
            Deliver(*b, [&](Component& c) { c.OnCollisionStay(forB); });
            break;
        case ContactPhase::Exit:
            Deliver(*a, [&](Component& c) { c.OnCollisionExit(forA); });
            Deliver(*b, [&](Component& c) { c.OnCollisionExit(forB); });
            break;
        }
    }
}

} // namespace engine
