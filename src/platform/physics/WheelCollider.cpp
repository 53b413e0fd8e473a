#include "platform/physics/WheelCollider.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

namespace {
bool Alive(const PhysicsSystem* s, WheelId id) { return s && s->world().IsAlive(id); }

// This wheel's text form for a rejected setting's error line, built in a buffer
// that keeps its capacity: vehicles change friction and damping inside physics
// steps, which must not allocate.
const char* Context(const Component& c) {
    thread_local std::string text;
    text.assign(c.sceneObject().name());
    text += " (";
    text += c.TypeName();
    text += ")";
    return text.c_str();
}
} // namespace

WheelCollider::~WheelCollider() {
    if (system_) {
        if (body_) body_->Detach(this);
        system_->world().DestroyWheel(id_);
        system_->Unregister(this);
    }
}

void WheelCollider::Awake() {
    system_ = &PhysicsSystem::Instance();
    system_->Register(this);
    // Values read from data pass the same checks as the setters.
    settings_ = PhysicsWorld::ValidateWheelSettings(settings_, WheelSettings{}, ToString().c_str());
}

void WheelCollider::OnEnable() { Apply(); }

void WheelCollider::OnDisable() {
    if (!system_) return;
    if (body_) body_->Detach(this);
    body_ = nullptr;
    system_->world().DestroyWheel(id_);
    id_ = WheelId{};
}

void WheelCollider::OnDestroy() {
    if (!system_) return;
    OnDisable();
    system_->Unregister(this);
    system_ = nullptr;
}

WheelSettings WheelCollider::MountedSettings() const {
    WheelSettings s = settings_;
    if (body_) {
        const Transform& b = body_->transform();
        const Quaternion inv = Quaternion::Inverse(b.rotation());
        s.mountPosition = inv * (transform().position() - b.position());
        s.mountRotation = inv * transform().rotation();
    }
    s.layer = sceneObject().layer();
    s.enabled = true;
    s.userData = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this));
    return s;
}

void WheelCollider::Apply() {
    if (!system_ || !enabled() || !sceneObject().activeInHierarchy()) return;
    PhysicsWorld& w = system_->world();
    Rigidbody* body = system_->FindBody(sceneObject());
    if (body != body_ || !Alive(system_, id_)) {
        if (body_) body_->Detach(this);
        w.DestroyWheel(id_);
        id_ = WheelId{};
        body_ = body;
        if (!body_) return; // a wheel without a body waits for one
        body_->Attach(this);
        id_ = w.CreateWheel(body_->id(), MountedSettings(), ToString().c_str());
        // Every body of this vehicle (the body and those below it) is ignored by its wheels.
        const std::uint32_t group = body_->id().index + 1;
        body_->sceneObject().ForEachInSubtree(
            [&](SceneObject& o) {
                if (Rigidbody* rb = o.GetComponent<Rigidbody>(); rb && w.IsAlive(rb->id())) w.SetBodyGroup(rb->id(), group);
                return true;
            },
            true);
        if (substepThreshold_ >= 0.0f) w.ConfigureVehicleSubsteps(body_->id(), substepThreshold_, stepsBelow_, stepsAbove_);
    } else {
        w.SetWheelSettings(id_, MountedSettings(), ToString().c_str());
    }
    w.SetWheelMotorTorque(id_, motorTorque_);
    w.SetWheelBrakeTorque(id_, brakeTorque_);
    w.SetWheelSteerAngle(id_, steerAngle_);
    lastVersion_ = transform().version();
    lastLayer_ = sceneObject().layer();
}

void WheelCollider::Sync(bool force) {
    if (!system_) return;
    const std::uint32_t v = transform().version();
    const int layer = sceneObject().layer();
    if (!force && v == lastVersion_ && layer == lastLayer_) {
        // Nothing destroyed since the wheel was last found alive: it still is.
        const std::uint32_t removals = system_->world().Removals();
        if (removals == aliveAt_ && !id_.IsNone()) return;
        if (Alive(system_, id_)) {
            aliveAt_ = removals;
            return;
        }
    }
    if (!force && !Alive(system_, id_) && !system_->FindBody(sceneObject())) return;
    lastVersion_ = v;
    const bool bodyChanged = system_->FindBody(sceneObject()) != body_ || !Alive(system_, id_);
    if (bodyChanged) {
        Apply();
        return;
    }
    // Only a move relative to the body (or a new layer) needs new settings.
    const WheelSettings m = MountedSettings();
    const WheelSettings* cur = system_->world().GetWheelSettings(id_);
    if (!cur || !(cur->mountPosition == m.mountPosition) || !(cur->mountRotation == m.mountRotation) || cur->layer != m.layer)
        system_->world().SetWheelSettings(id_, m, ToString().c_str());
    lastLayer_ = layer;
}

void WheelCollider::NoteSynced(std::uint32_t version) { lastVersion_ = version; }

void WheelCollider::Detach() {
    body_ = nullptr;
    id_ = WheelId{}; // the world took the wheel away with its body
    Apply();
}

// ---- settings: the world checks them; keep what it kept ----

#define WHEEL_SET(field, value)                                                                   \
    do {                                                                                          \
        WheelSettings next = settings_;                                                           \
        next.field = value;                                                                       \
        settings_ = PhysicsWorld::ValidateWheelSettings(next, settings_, Context(*this));         \
        if (Alive(system_, id_)) system_->world().SetWheelSettings(id_, MountedSettings(), "");   \
    } while (false)

void WheelCollider::SetRadius(float m) { WHEEL_SET(radius, m); }
void WheelCollider::SetMass(float kg) { WHEEL_SET(mass, kg); }
void WheelCollider::SetWidth(float m) { WHEEL_SET(width, m); }
void WheelCollider::SetSuspensionDistance(float m) { WHEEL_SET(suspensionDistance, m); }
void WheelCollider::SetForceAppPointDistance(float m) { WHEEL_SET(forceAppPointDistance, m); }
void WheelCollider::SetCenter(const Vector3& c) { WHEEL_SET(center, c); }
void WheelCollider::SetSuspensionSpring(const JointSpring& s) { WHEEL_SET(suspensionSpring, s); }
void WheelCollider::SetForwardFriction(const WheelFrictionCurve& c) { WHEEL_SET(forwardFriction, c); }
void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& c) { WHEEL_SET(sidewaysFriction, c); }
void WheelCollider::SetWheelDampingRate(float r) { WHEEL_SET(wheelDampingRate, r); }

#undef WHEEL_SET

// The world's wheel setters and getters take a stale or empty handle as no wheel
// (nothing set, zero read), so these go straight to them: one look-up, not two.
void WheelCollider::SetMotorTorque(float t) {
    motorTorque_ = std::isfinite(t) ? t : 0.0f;
    if (system_) system_->world().SetWheelMotorTorque(id_, motorTorque_);
}
void WheelCollider::SetBrakeTorque(float t) {
    brakeTorque_ = std::isfinite(t) && t > 0.0f ? t : 0.0f;
    if (system_) system_->world().SetWheelBrakeTorque(id_, brakeTorque_);
}
void WheelCollider::SetSteerAngle(float deg) {
    steerAngle_ = std::isfinite(deg) ? deg : 0.0f;
    if (system_) system_->world().SetWheelSteerAngle(id_, steerAngle_);
}

float WheelCollider::rpm() const { return system_ ? system_->world().GetWheelRpm(id_) : 0.0f; }
bool WheelCollider::isGrounded() const { return system_ && system_->world().IsWheelGrounded(id_); }
Bounds WheelCollider::bounds() const {
    if (!Alive(system_, id_)) return Bounds(transform().position(), Vector3::Zero());
    Vector3 centre;
    Quaternion rotation;
    system_->world().GetWheelWorldPose(id_, centre, rotation);
    // A cylinder about the axle: along each world axis, half the width projected
    // on it plus the radius of the disc seen edge-on from it.
    const Vector3 axle = (rotation * Vector3::Right()).Normalized();
    const float r = settings_.radius, h = 0.5f * settings_.width;
    auto extent = [&](float a) { return h * std::fabs(a) + r * std::sqrt(std::max(0.0f, 1.0f - a * a)); };
    return Bounds(centre, Vector3(extent(axle.x), extent(axle.y), extent(axle.z)) * 2.0f);
}

float WheelCollider::sprungMass() const { return system_ ? system_->world().GetWheelSprungMass(id_) : 0.0f; }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    // Read in place: wheel components ask every step, and a copy of the
    // world's record on the way would be copied again here.
    const WheelGroundHit* g = system_ ? system_->world().FindWheelGroundHit(id_) : nullptr;
    if (!g) {
        hit = WheelHit{};
        return false;
    }
    hit.point = g->point;
    hit.normal = g->normal;
    hit.forwardDir = g->forwardDir;
    hit.sidewaysDir = g->sidewaysDir;
    hit.force = g->force;
    hit.forwardSlip = g->forwardSlip;
    hit.sidewaysSlip = g->sidewaysSlip;
    hit.collider = system_->ColliderOf(g->collider);
    return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    if (Alive(system_, id_)) {
        system_->world().GetWheelWorldPose(id_, position, rotation);
        return;
    }
    // No body: the wheel hangs at full extension below its object.
    const Quaternion r = transform().rotation();
    position = transform().TransformPoint(settings_.center) - (r * Vector3::Up()) * settings_.suspensionDistance;
    rotation = r * Quaternion::Euler(0.0f, steerAngle_, 0.0f);
}

Vector3 WheelCollider::GetWorldPosition() const {
    if (Alive(system_, id_)) return system_->world().GetWheelWorldPosition(id_);
    const Quaternion r = transform().rotation();
    return transform().TransformPoint(settings_.center) - (r * Vector3::Up()) * settings_.suspensionDistance;
}

void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int below, int above) {
    substepThreshold_ = std::isfinite(speedThreshold) ? std::max(speedThreshold, 0.0f) : 5.0f;
    stepsBelow_ = below;
    stepsAbove_ = above;
    if (body_ && Alive(system_, id_)) system_->world().ConfigureVehicleSubsteps(body_->id(), speedThreshold, below, above);
}

void WheelCollider::Describe(FieldVisitor& v) {
    Visit(v, "mass", settings_.mass);
    Visit(v, "radius", settings_.radius);
    Visit(v, "width", settings_.width);
    Visit(v, "wheelDampingRate", settings_.wheelDampingRate);
    Visit(v, "suspensionDistance", settings_.suspensionDistance);
    Visit(v, "forceAppPointDistance", settings_.forceAppPointDistance);
    Visit(v, "center", settings_.center);
    Visit(v, "suspensionSpring", settings_.suspensionSpring);
    Visit(v, "forwardFriction", settings_.forwardFriction);
    Visit(v, "sidewaysFriction", settings_.sidewaysFriction);
    if (v.IsReading() && system_) {
        settings_ = PhysicsWorld::ValidateWheelSettings(settings_, WheelSettings{}, ToString().c_str());
        if (Alive(system_, id_)) system_->world().SetWheelSettings(id_, MountedSettings(), "");
    }
}

} // namespace engine
