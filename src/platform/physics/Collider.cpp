/*
 * Keeps one collider in the physics world in step with its component. Awake registers it and
 * Create builds the world collider, switched off; OnEnable switches it on, and Sync carries later
 * changes of transform, body, scale and layer across. Sync compares against lastVersion_,
 * lastScale_ and lastLayer_, so code that pushes one of these itself must update the matching
 * field. Derived classes give their dimensions through FillShape. Before Awake sets system_, and
 * after OnDestroy clears it, setters just store their values.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>
#include <cstdint>

namespace engine {
namespace {
// The object's pose in its body's (unscaled) frame.
Pose LocalTo(const Transform& body, const Transform& t) {
    // Example: a body at x = 10 turned 180 degrees about y and an object at x = 12 give an offset
    // of 2, which the inverse rotation turns into local x = -2.
    const Quaternion inv = Quaternion::Inverse(body.rotation());
    return Pose{inv * (t.position() - body.position()), inv * t.rotation()};
}
bool Same(const Pose& a, const Pose& b) {
    return (a.position - b.position).SqrMagnitude() < 1e-12f && Quaternion::Dot(a.rotation, b.rotation) > 1.0f - 1e-9f;
}
} // namespace

// OnDestroy clears system_, so this only does work for a collider that woke and never received
// that call.
Collider::~Collider() {
    if (system_) {
        if (body_ && system_->world().IsAlive(body_->id())) body_->Detach(this);
        system_->world().DestroyCollider(id_);
        system_->Unregister(this);
    }
}

void Collider::Awake() {
    system_ = &PhysicsSystem::Instance();
    system_->Register(this);
    Create();
}

ShapeDesc Collider::CurrentShape() const {
    ShapeDesc s;
    FillShape(s);
    s.scale = transform().lossyScale();
    return s;
}

void Collider::Create() {
    if (!system_) return;
    PhysicsWorld& w = system_->world();
    if (w.IsAlive(id_)) return;
    ColliderDesc d;
    d.shape = CurrentShape();
    d.isTrigger = isTrigger_;
    d.enabled = false; // switched on by the enable step
    d.layer = sceneObject().layer();
    d.excludeLayers = excludeLayers_;
    d.material.Reset(material_.Get());
    d.userData = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this));
    // With a body the pose is given relative to it, without one in world space; Sync keeps to the
    // same split.
    body_ = system_->FindBody(sceneObject());
    const std::string context = ToString();
    if (body_) {
        id_ = w.CreateCollider(d, body_->id(), LocalTo(body_->transform(), transform()));
        body_->Attach(this);
    } else {
        id_ = w.CreateCollider(d, Pose{transform().position(), transform().rotation()});
    }
    lastVersion_ = transform().version();
    lastScale_ = d.shape.scale;
    lastLayer_ = d.layer;
}

void Collider::OnEnable() {
    if (!system_) return;
    Create();
    system_->world().SetColliderEnabled(id_, true);
    // Forced, because a matching version would otherwise end Sync before the pose is written.
    Sync(true);
}

void Collider::OnDisable() {
    if (system_) system_->world().SetColliderEnabled(id_, false);
}

void Collider::OnDestroy() {
    if (!system_) return;
    if (body_) body_->Detach(this);
    body_ = nullptr;
    system_->world().DestroyCollider(id_);
    id_ = ColliderId{};
    system_->Unregister(this);
    system_ = nullptr;
}

void Collider::Sync(bool force) {
    if (!system_) return;
    const std::uint32_t version = transform().version();
    const int layer = sceneObject().layer();
    const bool outdated = ShapeOutdated();
    // Most colliders are where their last sync left them: that is settled on the
    // component alone, before the world's record of it is looked up.
    if (!force && !outdated && version == lastVersion_ && layer == lastLayer_) return;
    PhysicsWorld& w = system_->world();
    if (!w.IsAlive(id_)) return;
    // Also updates lastScale_, so the scale test further down does not send the same shape twice.
    if (outdated) RefreshShape();
    if (!force && version == lastVersion_ && layer == lastLayer_) return;
    lastVersion_ = version;
    // Looked up again on each pass that gets here, since the object may have come under another
    // body or lost the one it had.
    Rigidbody* body = system_->FindBody(sceneObject());
    if (body != body_) {
        if (body_) body_->Detach(this);
        body_ = body;
        if (body_) {
            body_->Attach(this);
            w.AttachCollider(id_, body_->id(), LocalTo(body_->transform(), transform()));
        } else {
            w.DetachCollider(id_, Pose{transform().position(), transform().rotation()});
        }
    } else if (body_) {
        // Only a move relative to the body matters; the body itself moved the object too.
        const Pose local = LocalTo(body_->transform(), transform());
        const Pose world = w.GetColliderWorldPose(id_);
        const Pose bodyPose = w.GetBodyPose(body_->id());
        // Takes the body's pose off the collider's world pose, which gives the same frame that
        // local is in.
        const Quaternion inv = Quaternion::Inverse(bodyPose.rotation);
        const Pose stored{inv * (world.position - bodyPose.position), inv * world.rotation};
        if (!Same(stored, local)) w.SetColliderPose(id_, local);
    } else {
        w.SetColliderPose(id_, Pose{transform().position(), transform().rotation()});
    }
    const Vector3 scale = transform().lossyScale();
    if (!(scale == lastScale_)) {
        lastScale_ = scale;
        w.SetColliderShape(id_, CurrentShape(), ToString().c_str());
    }
    if (layer != lastLayer_) {
        lastLayer_ = layer;
        w.SetColliderLayer(id_, layer);
    }
}

// Version 7 noted here makes the next unforced Sync at version 7 return early, unless shape or
// layer changed.
void Collider::NoteSynced(std::uint32_t version) { lastVersion_ = version; }

void Collider::Detach() {
    // Already null when Sync runs, so Sync does not call Detach on the body again.
    body_ = nullptr;
    Sync(true);
}

void Collider::RefreshShape() {
    if (!system_ || !system_->world().IsAlive(id_)) return;
    const ShapeDesc s = CurrentShape();
    lastScale_ = s.scale;
    system_->world().SetColliderShape(id_, s, ToString().c_str());
    // Applied again after the shape change, so a collider that is off stays off.
    if (!enabled() || !sceneObject().activeInHierarchy()) system_->world().SetColliderEnabled(id_, false);
}

void Collider::SetIsTrigger(bool trigger) {
    isTrigger_ = trigger;
    if (system_) system_->world().SetColliderTrigger(id_, trigger);
}

void Collider::SetSharedMaterial(PhysicMaterial* material) {
    material_ = material;
    if (system_) system_->world().SetColliderMaterial(id_, material);
}

void Collider::SetExcludeLayers(std::uint32_t layers) {
    excludeLayers_ = layers;
    if (system_) system_->world().SetColliderExcludeLayers(id_, layers);
}

Bounds Collider::bounds() const {
    Vector3 mn, mx;
    // Without bounds from the world, the answer is a box of zero size at the object's position.
    if (!system_ || !system_->world().GetColliderBounds(id_, mn, mx)) return Bounds(transform().position(), Vector3::Zero());
    Bounds b;
    b.SetMinMax(mn, mx);
    return b;
}

Vector3 Collider::ClosestPoint(const Vector3& position) const {
    // Stays the answer when there is no system: the point is then returned as its own closest
    // point.
    Vector3 c = position;
    if (system_) system_->world().ClosestPointOnCollider(id_, position, c);
    return c;
}

void Collider::Describe(FieldVisitor& v) {
    Visit(v, "isTrigger", isTrigger_);
    Visit(v, "material", material_);
    // The mask is visited as an int; both casts keep the bits, so 0x80000000 comes back unchanged.
    int exclude = static_cast<int>(excludeLayers_);
    Visit(v, "excludeLayers", exclude);
    if (v.IsReading()) {
        excludeLayers_ = static_cast<std::uint32_t>(exclude);
        if (system_ && system_->world().IsAlive(id_)) {
            system_->world().SetColliderTrigger(id_, isTrigger_);
            system_->world().SetColliderMaterial(id_, material_.Get());
            system_->world().SetColliderExcludeLayers(id_, excludeLayers_);
        }
    }
}

} // namespace engine
