/*
 * Keeps a joint in the physics world in step with a component's settings and enabled state. Awake
 * registers with the physics system, and OnEnable asks for the joint through EnsureCreated, which
 * can be called repeatedly until both bodies exist. Setters go through Rebuild, which sends a
 * fresh Desc to a live joint. Until Awake has set system_, setters only store their values.
 */
#include "platform/physics/Joint.h"

#include "platform/core/Reflect.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace engine {

Event<Joint*, float> Joint::OnJointBreak;

// Covers a component that goes without OnDestroy; after OnDestroy system_ is null, so nothing is
// released twice.
Joint::~Joint() {
    if (system_) {
        system_->world().DestroyJoint(id_);
        system_->Unregister(this);
    }
}

void Joint::Awake() {
    // A joint needs a body of its own to hold.
    if (!GetComponent<Rigidbody>()) sceneObject().AddComponent<Rigidbody>();
    system_ = &PhysicsSystem::Instance();
    system_->Register(this);
}

void Joint::OnEnable() {
    // The wish is remembered because creation may have to wait for a body; a later EnsureCreated
    // call then finishes the work.
    wanted_ = true;
    EnsureCreated();
}

void Joint::OnDisable() {
    wanted_ = false;
    if (system_) system_->world().DestroyJoint(id_);
    id_ = JointId{};
}

void Joint::OnDestroy() {
    if (!system_) return;
    // Runs while system_ is still set, since OnDisable needs it to reach the world.
    OnDisable();
    system_->Unregister(this);
    system_ = nullptr;
}

ConfigurableJointDesc Joint::Desc() const {
    ConfigurableJointDesc d;
    FillAxes(d);
    Rigidbody* own = GetComponent<Rigidbody>();
    d.body = own ? own->id() : BodyId{};
    Rigidbody* other = connectedBody_.Get();
    d.connectedBody = other ? other->id() : BodyId{};
    // Anchors are authored in the objects' (scaled) frames; the world wants the bodies' frames.
    const Transform& t = transform();
    // Takes the offset from the object's origin with scale applied, then undoes the rotation. On
    // an object scaled by 2, anchor (0, 1, 0) becomes (0, 2, 0) in the body's frame.
    d.anchor = Quaternion::Inverse(t.rotation()) * (t.TransformPoint(anchor_) - t.position());
    d.autoConfigureConnectedAnchor = autoConfigure_;
    if (other) {
        const Transform& ot = other->transform();
        d.connectedAnchor = Quaternion::Inverse(ot.rotation()) * (ot.TransformPoint(connectedAnchor_) - ot.position());
    } else {
        d.connectedAnchor = connectedAnchor_;
    }
    d.axis = axis_;
    d.breakForce = breakForce_;
    d.breakTorque = breakTorque_;
    d.enableCollision = enableCollision_;
    d.massScale = massScale_;
    d.connectedMassScale = connectedMassScale_;
    // The address stands for this component only while it lives, which is why the destructor also
    // destroys the joint.
    d.userData = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this));
    return d;
}

void Joint::EnsureCreated() {
    if (!system_ || !wanted_) return;
    PhysicsWorld& w = system_->world();
    Rigidbody* own = GetComponent<Rigidbody>();
    if (!own || !w.IsAlive(own->id())) return;
    Rigidbody* other = connectedBody_.Get();
    if (other && !w.IsAlive(other->id())) return; // waits for the other body to exist
    if (w.IsAlive(id_)) {
        const ConfigurableJointDesc* cur = w.GetJointDesc(id_);
        // The world keeps the joint while both bodies live; rebuild when one was remade.
        if (cur && cur->body == own->id() && cur->connectedBody == (other ? other->id() : BodyId{})) return;
        // Reached when the live joint still names a body id that is no longer the current one.
        w.DestroyJoint(id_);
    }
    // The rest pose is taken now: from where game code put the objects, not the last step.
    own->SyncFromTransform();
    if (other) other->SyncFromTransform();
    id_ = w.CreateJoint(Desc());
    // The world's description is read back because the anchor it derived is not in
    // connectedAnchor_ yet.
    if (const ConfigurableJointDesc* made = w.GetJointDesc(id_); made && autoConfigure_) {
        // Keep the derived anchor in the connected object's authored frame.
        if (other) {
            const Transform& ot = other->transform();
            // Reverses the conversion in Desc: with the connected object scaled by 2, a derived
            // (0, 2, 0) is stored as (0, 1, 0), and Desc turns it back into (0, 2, 0).
            connectedAnchor_ = ot.InverseTransformPoint(ot.position() + ot.rotation() * made->connectedAnchor);
        } else {
            connectedAnchor_ = made->connectedAnchor;
        }
    }
}

// A live joint keeps its id and gets a new description; without one this is another attempt at
// creation, which does nothing while the joint is disabled.
void Joint::Rebuild() {
    if (!system_ || !system_->world().IsAlive(id_)) {
        EnsureCreated();
        return;
    }
    system_->world().SetJointDesc(id_, Desc());
}

// The force is read first because it is looked up by id_, which is cleared below. Listeners run
// while the joint still exists in the world. Clearing wanted_ keeps EnsureCreated from making the
// joint again before the component is destroyed.
void Joint::Broke() {
    const float force = system_ ? system_->world().GetJointForce(id_).Magnitude() : 0.0f;
    OnJointBreak.Invoke(this, force);
    wanted_ = false;
    if (system_) system_->world().DestroyJoint(id_);
    id_ = JointId{};
    Destroy(this);
}

// The joint is remade rather than updated, so that EnsureCreated syncs both bodies and takes a new
// rest pose from where they are now. If the new body does not exist yet, the joint stays absent
// until a later call.
void Joint::SetConnectedBody(Rigidbody* body) {
    connectedBody_ = body;
    if (!system_) return;
    if (system_->world().IsAlive(id_)) system_->world().DestroyJoint(id_);
    id_ = JointId{};
    EnsureCreated();
}
void Joint::SetAnchor(const Vector3& a) {
    anchor_ = a;
    Rebuild();
}
Vector3 Joint::connectedAnchor() const { return connectedAnchor_; }
void Joint::SetConnectedAnchor(const Vector3& a) {
    connectedAnchor_ = a;
    Rebuild();
}
void Joint::SetAutoConfigureConnectedAnchor(bool on) {
    autoConfigure_ = on;
    Rebuild();
}
void Joint::SetAxis(const Vector3& a) {
    axis_ = a;
    Rebuild();
}
void Joint::SetBreakForce(float f) {
    breakForce_ = f;
    Rebuild();
}
void Joint::SetBreakTorque(float t) {
    breakTorque_ = t;
    Rebuild();
}
void Joint::SetEnableCollision(bool on) {
    enableCollision_ = on;
    Rebuild();
}
void Joint::SetMassScale(float scale) {
    massScale_ = scale;
    Rebuild();
}
void Joint::SetConnectedMassScale(float scale) {
    connectedMassScale_ = scale;
    Rebuild();
}
Vector3 Joint::currentForce() const { return system_ ? system_->world().GetJointForce(id_) : Vector3::Zero(); }
Vector3 Joint::currentTorque() const { return system_ ? system_->world().GetJointTorque(id_) : Vector3::Zero(); }

void Joint::Describe(FieldVisitor& v) {
    Visit(v, "connectedBody", connectedBody_);
    Visit(v, "anchor", anchor_);
    Visit(v, "connectedAnchor", connectedAnchor_);
    Visit(v, "autoConfigureConnectedAnchor", autoConfigure_);
    Visit(v, "axis", axis_);
    Visit(v, "breakForce", breakForce_);
    Visit(v, "breakTorque", breakTorque_);
    Visit(v, "enableCollision", enableCollision_);
    Visit(v, "massScale", massScale_);
    Visit(v, "connectedMassScale", connectedMassScale_);
    Visit(v, "enablePreprocessing", enablePreprocessing);
    // Only a live joint needs updating here; one not yet created picks up the fields when
    // EnsureCreated builds its description.
    if (v.IsReading() && system_ && system_->world().IsAlive(id_)) Rebuild();
}

} // namespace engine
