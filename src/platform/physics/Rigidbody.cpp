/*
 * Ties a scene object's transform to a simulated body in the physics world, addressed by id. Awake
 * has to come first because it fetches the system that CreateBody needs; enabling then makes the
 * body and disabling destroys it. Settings stay in desc_ while there is no body, so they can be
 * set early and are used again at the next creation. Poses travel both ways: SyncFromTransform
 * pushes a moved transform into the world, while WriteToTransform and WriteRenderPose bring
 * results back. The transform version in lastVersion_ keeps those written results from being
 * mistaken for an outside move.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/WheelCollider.h"

#include <algorithm>

namespace engine {

namespace {
// A null system, as before Awake or after OnDestroy, counts as not alive, so callers need no null
// test of their own.
bool Alive(const PhysicsSystem* s, BodyId id) { return s && s->world().IsAlive(id); }
} // namespace

// OnDestroy leaves system_ null, so this does work only for a component that was registered but
// never got that call.
Rigidbody::~Rigidbody() {
    if (system_) {
        DestroyBody();
        system_->Unregister(this);
    }
}

void Rigidbody::Awake() {
    system_ = &PhysicsSystem::Instance();
    system_->Register(this);
}

void Rigidbody::OnEnable() { CreateBody(); }
void Rigidbody::OnDisable() { DestroyBody(); }
void Rigidbody::OnDestroy() {
    if (!system_) return;
    DestroyBody();
    system_->Unregister(this);
    // Marks the teardown as done, so a second OnDestroy or the destructor won't unregister again.
    system_ = nullptr;
}

void Rigidbody::CreateBody() {
    // A second enable with the body still alive keeps that body and its motion.
    if (!system_ || Alive(system_, id_)) return;
    PhysicsWorld& w = system_->world();
    // The body carries this component's address as an integer, so the object must stay at the same
    // address for as long as the body lives.
    desc_.userData = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this));
    id_ = w.CreateBody(desc_, Pose{transform().position(), transform().rotation()});
    desc_.mass = w.GetMass(id_); // checked and clamped
    // Centre of mass and inertia are held outside desc_, so an override has to be applied again to
    // every new body, or it would be lost on disable and enable.
    if (comSet_) w.SetCenterOfMass(id_, com_);
    if (inertiaSet_) w.SetInertiaTensor(id_, inertia_);
    // The body was just made at this pose; noting the version spares the next SyncFromTransform
    // from pushing it again.
    lastVersion_ = transform().version();
    // Colliders and wheels below now move with this body.
    system_->ReattachUnder(sceneObject());
}

void Rigidbody::DestroyBody() {
    if (!Alive(system_, id_)) {
        id_ = BodyId{};
        return;
    }
    PhysicsWorld& w = system_->world();
    // Takes the mass from the world while the id is still valid, so the next CreateBody starts
    // from it.
    desc_.mass = w.GetMass(id_);
    w.DestroyBody(id_);
    id_ = BodyId{};
    // The loops run over copies and the members are emptied first, so a Detach that reaches back
    // into these lists can't invalidate the iteration. The id is already cleared too, so this
    // component reads as having no body during those calls.
    const std::vector<Collider*> colliders = colliders_;
    const std::vector<WheelCollider*> wheels = wheels_;
    colliders_.clear();
    wheels_.clear();
    for (Collider* c : colliders) c->Detach();
    for (WheelCollider* wc : wheels) wc->Detach();
}

// Adding the same collider twice leaves one entry, so it is told of a sync or a detach once. The
// list holds plain pointers and never deletes them.
void Rigidbody::Attach(Collider* c) {
    if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end()) colliders_.push_back(c);
}
void Rigidbody::Detach(Collider* c) { colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end()); }
void Rigidbody::Attach(WheelCollider* w) {
    if (std::find(wheels_.begin(), wheels_.end(), w) == wheels_.end()) wheels_.push_back(w);
}
void Rigidbody::Detach(WheelCollider* w) { wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), w), wheels_.end()); }

// Must run before WriteToTransform if the transform was moved from outside, since that write
// replaces the moved pose with the body's.
void Rigidbody::SyncFromTransform() {
    if (!system_) return;
    const std::uint32_t v = transform().version();
    // Unmoved, and nothing destroyed since the body was last found alive: settled
    // without reading its record.
    const std::uint32_t removals = system_->world().Removals();
    // Say version 7 and removal count 3 are both on record: the call ends here. If some other body
    // is destroyed and the count reads 4, the alive test runs, 4 is recorded, and the call ends at
    // the next version check with no pose pushed.
    if (v == lastVersion_ && removals == aliveAt_ && !id_.IsNone()) return;
    if (!Alive(system_, id_)) return;
    // Recorded only after the alive test passes, so an equal count later means this body can't
    // have been removed in between.
    aliveAt_ = removals;
    if (v == lastVersion_) return;
    lastVersion_ = v;
    system_->world().SetBodyPose(id_, Pose{transform().position(), transform().rotation()});
}

void Rigidbody::WriteToTransform() {
    if (!Alive(system_, id_)) return;
    const Pose p = system_->world().GetBodyPose(id_);
    Transform& t = transform();
    // Skipping an identical pose leaves the version alone, so a resting body causes no new syncs
    // below it. The comparison is exact, so even the smallest drift is written. The version test
    // matters as well: a transform with an unsynced move is written in any case.
    if (t.version() == lastVersion_ && t.position().ExactlyEquals(p.position) && t.rotation().ExactlyEquals(p.rotation)) return;
    t.SetPositionAndRotation(p.position, p.rotation);
    NoteCarriedSynced();
}

// Afterwards the transform holds the render pose, not the simulated one. Recording its version
// stops SyncFromTransform from feeding that pose back into the simulation, and WriteToTransform
// restores the body's pose once it sees the difference.
void Rigidbody::WriteRenderPose(float alpha) {
    if (!Alive(system_, id_) || desc_.interpolation == RigidbodyInterpolation::None || desc_.isKinematic) return;
    const Pose p = system_->world().GetRenderPose(id_, alpha);
    transform().SetPositionAndRotation(p.position, p.rotation);
    NoteCarriedSynced();
}

// Has to follow the transform write directly: a move made in between would be recorded as synced
// and never reach the body.
void Rigidbody::NoteCarriedSynced() {
    // The write just took the newest stamp of all, so it is the version of every
    // transform below the body too, where its colliders and wheels sit: no need to
    // walk each of their parent chains for it. (One that has moved out from under
    // the body since sees a different version and re-syncs.)
    lastVersion_ = transform().version();
    for (Collider* c : colliders_) c->NoteSynced(lastVersion_);
    for (WheelCollider* w : wheels_) w->NoteSynced(lastVersion_);
}

// ---- properties ----

#define BODY_GET(expr, fallback) \
    if (!Alive(system_, id_)) return fallback; \
    return system_->world().expr;

// BODY_GET contains the return statements and so forms the whole getter: the world's value with a
// live body, otherwise the fallback.
float Rigidbody::mass() const { BODY_GET(GetMass(id_), desc_.mass) }
void Rigidbody::SetMass(float kg) {
    if (Alive(system_, id_)) {
        system_->world().SetMass(id_, kg);
        desc_.mass = system_->world().GetMass(id_);
    } else {
        desc_.mass = kg; // checked when the body is made
    }
}
float Rigidbody::drag() const { BODY_GET(GetDrag(id_), desc_.drag) }
// The raw value is stored first for the case without a body. With one, it is replaced by what the
// world kept, so desc_ and the body agree even if the world adjusted it.
void Rigidbody::SetDrag(float d) {
    desc_.drag = d;
    if (Alive(system_, id_)) {
        system_->world().SetDrag(id_, d);
        desc_.drag = system_->world().GetDrag(id_);
    }
}
float Rigidbody::angularDrag() const { BODY_GET(GetAngularDrag(id_), desc_.angularDrag) }
void Rigidbody::SetAngularDrag(float d) {
    desc_.angularDrag = d;
    if (Alive(system_, id_)) {
        system_->world().SetAngularDrag(id_, d);
        desc_.angularDrag = system_->world().GetAngularDrag(id_);
    }
}
bool Rigidbody::useGravity() const { return desc_.useGravity; }
void Rigidbody::SetUseGravity(bool use) {
    desc_.useGravity = use;
    if (Alive(system_, id_)) system_->world().SetUseGravity(id_, use);
}
bool Rigidbody::isKinematic() const { return desc_.isKinematic; }
void Rigidbody::SetIsKinematic(bool k) {
    desc_.isKinematic = k;
    if (Alive(system_, id_)) system_->world().SetKinematic(id_, k);
}
RigidbodyInterpolation Rigidbody::interpolation() const { return desc_.interpolation; }
void Rigidbody::SetInterpolation(RigidbodyInterpolation m) {
    desc_.interpolation = m;
    if (Alive(system_, id_)) system_->world().SetInterpolation(id_, m);
}
CollisionDetectionMode Rigidbody::collisionDetectionMode() const { return desc_.collisionDetectionMode; }
void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode m) {
    desc_.collisionDetectionMode = m;
    if (Alive(system_, id_)) system_->world().SetCollisionDetectionMode(id_, m);
}
std::uint32_t Rigidbody::constraints() const { return desc_.constraints; }
void Rigidbody::SetConstraints(std::uint32_t c) {
    // Bits outside FreezeAll are dropped before storing, so constraints() can return fewer bits
    // than were passed in.
    desc_.constraints = c & FreezeAll;
    if (Alive(system_, id_)) system_->world().SetConstraints(id_, desc_.constraints);
}
float Rigidbody::maxAngularVelocity() const { BODY_GET(GetMaxAngularVelocity(id_), desc_.maxAngularVelocity) }
void Rigidbody::SetMaxAngularVelocity(float w) {
    desc_.maxAngularVelocity = w;
    if (Alive(system_, id_)) {
        system_->world().SetMaxAngularVelocity(id_, w);
        desc_.maxAngularVelocity = system_->world().GetMaxAngularVelocity(id_);
    }
}
float Rigidbody::sleepThreshold() const { BODY_GET(GetSleepThreshold(id_), desc_.sleepThreshold) }
void Rigidbody::SetSleepThreshold(float e) {
    desc_.sleepThreshold = e;
    if (Alive(system_, id_)) {
        system_->world().SetSleepThreshold(id_, e);
        desc_.sleepThreshold = system_->world().GetSleepThreshold(id_);
    }
}

Vector3 Rigidbody::velocity() const { BODY_GET(GetVelocity(id_), Vector3::Zero()) }
// No copy is kept here, so a velocity set without a live body is dropped rather than applied at
// creation.
void Rigidbody::SetVelocity(const Vector3& v) {
    if (Alive(system_, id_)) system_->world().SetVelocity(id_, v);
}
Vector3 Rigidbody::angularVelocity() const { BODY_GET(GetAngularVelocity(id_), Vector3::Zero()) }
void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (Alive(system_, id_)) system_->world().SetAngularVelocity(id_, w);
}
Vector3 Rigidbody::centerOfMass() const { BODY_GET(GetCenterOfMass(id_), com_) }
void Rigidbody::SetCenterOfMass(const Vector3& c) {
    com_ = c;
    comSet_ = true;
    if (Alive(system_, id_)) system_->world().SetCenterOfMass(id_, c);
}
void Rigidbody::ResetCenterOfMass() {
    // The flag alone decides whether CreateBody applies com_, so the old value can stay in place.
    comSet_ = false;
    if (Alive(system_, id_)) system_->world().ResetCenterOfMass(id_);
}
// com_ is in local space, so without a body the transform carries it into the world.
Vector3 Rigidbody::worldCenterOfMass() const { BODY_GET(GetWorldCenterOfMass(id_), transform().TransformPoint(com_)) }
Vector3 Rigidbody::inertiaTensor() const { BODY_GET(GetInertiaTensor(id_), inertiaSet_ ? inertia_ : Vector3::Zero()) }
void Rigidbody::SetInertiaTensor(const Vector3& moments) {
    // The finite test is needed besides the comparisons, because NaN <= 0 is false and would pass.
    // Moments of (1, 0, 2) are refused for the zero, and the earlier tensor stays in force.
    if (!moments.IsFinite() || moments.x <= 0.0f || moments.y <= 0.0f || moments.z <= 0.0f) {
        Log::Error(ToString() + ": inertia tensor needs three finite moments above 0; kept.");
        return;
    }
    inertia_ = moments;
    inertiaSet_ = true;
    if (Alive(system_, id_)) system_->world().SetInertiaTensor(id_, moments);
}
void Rigidbody::ResetInertiaTensor() {
    inertiaSet_ = false;
    if (Alive(system_, id_)) system_->world().ResetInertiaTensor(id_);
}

// Read from the body, so it can differ from the transform while a render pose is showing or before
// a new pose is written back.
Vector3 Rigidbody::position() const { BODY_GET(GetBodyPose(id_).position, transform().position()) }
Quaternion Rigidbody::rotation() const { BODY_GET(GetBodyPose(id_).rotation, transform().rotation()) }
// Reads the whole pose first so that the rotation survives. The transform isn't touched here; it
// follows at the next WriteToTransform. Without a body the call does nothing.
void Rigidbody::SetPosition(const Vector3& p) {
    if (!Alive(system_, id_)) return;
    Pose pose = system_->world().GetBodyPose(id_);
    pose.position = p;
    system_->world().SetBodyPose(id_, pose);
}
void Rigidbody::SetRotation(const Quaternion& q) {
    if (!Alive(system_, id_)) return;
    Pose pose = system_->world().GetBodyPose(id_);
    pose.rotation = q;
    system_->world().SetBodyPose(id_, pose);
}
void Rigidbody::MovePosition(const Vector3& p) {
    if (!Alive(system_, id_)) return;
    Pose pose = system_->world().GetBodyPose(id_);
    pose.position = p;
    system_->world().MoveBody(id_, pose);
}
void Rigidbody::MoveRotation(const Quaternion& q) {
    if (!Alive(system_, id_)) return;
    Pose pose = system_->world().GetBodyPose(id_);
    pose.rotation = q;
    system_->world().MoveBody(id_, pose);
}

// Forces are added many times a step; the world looks the body up itself and
// ignores an id that is no longer alive, so no separate alive test comes first.
void Rigidbody::AddForce(const Vector3& f, ForceMode m) {
    if (system_) system_->world().AddForce(id_, f, m);
}
void Rigidbody::AddRelativeForce(const Vector3& f, ForceMode m) {
    if (system_) system_->world().AddRelativeForce(id_, f, m);
}
void Rigidbody::AddTorque(const Vector3& t, ForceMode m) {
    if (system_) system_->world().AddTorque(id_, t, m);
}
void Rigidbody::AddRelativeTorque(const Vector3& t, ForceMode m) {
    if (system_) system_->world().AddRelativeTorque(id_, t, m);
}
void Rigidbody::AddForceAtPosition(const Vector3& f, const Vector3& p, ForceMode m) {
    if (system_) system_->world().AddForceAtPosition(id_, f, p, m);
}
Vector3 Rigidbody::GetPointVelocity(const Vector3& p) const { BODY_GET(GetPointVelocity(id_, p), Vector3::Zero()) }
Vector3 Rigidbody::GetRelativePointVelocity(const Vector3& local) const {
    if (!Alive(system_, id_)) return Vector3::Zero();
    const Pose pose = system_->world().GetBodyPose(id_);
    // Rotation and offset only, with no scale. For a body at (10, 0, 0) turned 180 degrees about
    // y, local (1, 0, 0) becomes (-1, 0, 0) and the point asked about is (9, 0, 0).
    return system_->world().GetPointVelocity(id_, pose.position + pose.rotation * local);
}

void Rigidbody::Sleep() {
    if (Alive(system_, id_)) system_->world().Sleep(id_);
}
void Rigidbody::WakeUp() {
    if (Alive(system_, id_)) system_->world().WakeUp(id_);
}
bool Rigidbody::IsSleeping() const { BODY_GET(IsSleeping(id_), false) }

#undef BODY_GET

// One routine serves both saving and loading: Visit fills the fields when reading, and the steps
// after the IsReading test apply to loading alone.
void Rigidbody::Describe(FieldVisitor& v) {
    Visit(v, "mass", desc_.mass);
    Visit(v, "drag", desc_.drag);
    Visit(v, "angularDrag", desc_.angularDrag);
    Visit(v, "useGravity", desc_.useGravity);
    Visit(v, "isKinematic", desc_.isKinematic);
    Visit(v, "interpolation", desc_.interpolation);
    Visit(v, "collisionDetection", desc_.collisionDetectionMode);
    // Passes through a signed local, so the loaded value can be masked like in SetConstraints
    // before it lands in desc_.
    int constraints = static_cast<int>(desc_.constraints);
    Visit(v, "constraints", constraints);
    Visit(v, "maxAngularVelocity", desc_.maxAngularVelocity);
    Visit(v, "sleepThreshold", desc_.sleepThreshold);
    if (!v.IsReading()) return;
    desc_.constraints = static_cast<std::uint32_t>(constraints) & FreezeAll;
    if (!Alive(system_, id_)) return;
    // Edited live (the inspector): the body takes the new values.
    const BodyDesc d = desc_;
    SetMass(d.mass);
    SetDrag(d.drag);
    SetAngularDrag(d.angularDrag);
    SetUseGravity(d.useGravity);
    SetIsKinematic(d.isKinematic);
    SetInterpolation(d.interpolation);
    SetCollisionDetectionMode(d.collisionDetectionMode);
    SetConstraints(d.constraints);
    SetMaxAngularVelocity(d.maxAngularVelocity);
    SetSleepThreshold(d.sleepThreshold);
}

} // namespace engine
