#pragma once
#include "platform/core/Component.h"
#include "platform/math/Bounds.h"
#include "platform/physics/PhysicsDescs.h"

namespace engine {

class PhysicsSystem;
class Collider;
class Rigidbody;

// The ground under a wheel in the last physics step.
struct WheelHit {
    Vector3 point;             // contact on the ground, world
    Vector3 normal;            // ground normal
    Vector3 forwardDir;        // rolling direction in the ground plane
    Vector3 sidewaysDir;       // right of forwardDir in the ground plane
    float force = 0.0f;        // N pressing the tyre on the ground
    float forwardSlip = 0.0f;  // > 0 spinning, < 0 braking; against at least 1 m/s
    float sidewaysSlip = 0.0f; // sideways over rolling speed (at least 1 m/s); > 0 sliding right
    Collider* collider = nullptr;
};

// A wheel of the Rigidbody above it: a suspension cast down its object's -up
// from `center`, a spring and damper around the target position, and a tyre
// that turns slip into force through the forward and sideways curves (force =
// curve(slip) * stiffness * load). Motor and brake torque drive its spin.
// Inputs apply from the next physics step; the tyre and spin are sub-stepped
// inside each step (ConfigureVehicleSubsteps). Disabling the component takes
// the wheel off the ground.
class WheelCollider : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "WheelCollider"; }

    ~WheelCollider() override;

    // ---- settings (bad values: one error line naming this component, then clamped or kept) ----
    float radius() const { return settings_.radius; }
    void SetRadius(float m);
    float mass() const { return settings_.mass; }
    void SetMass(float kg);
    float width() const { return settings_.width; }
    void SetWidth(float m);
    float suspensionDistance() const { return settings_.suspensionDistance; }
    void SetSuspensionDistance(float m);
    float forceAppPointDistance() const { return settings_.forceAppPointDistance; }
    void SetForceAppPointDistance(float m);
    const Vector3& center() const { return settings_.center; }
    void SetCenter(const Vector3& c);
    const JointSpring& suspensionSpring() const { return settings_.suspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    const WheelFrictionCurve& forwardFriction() const { return settings_.forwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& sidewaysFriction() const { return settings_.sidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    float wheelDampingRate() const { return settings_.wheelDampingRate; }
    void SetWheelDampingRate(float rate);

    // ---- inputs ----
    float motorTorque() const { return motorTorque_; }  // N*m
    void SetMotorTorque(float torque);
    float brakeTorque() const { return brakeTorque_; }  // N*m, >= 0
    void SetBrakeTorque(float torque);
    float steerAngle() const { return steerAngle_; }    // degrees about the object's up
    void SetSteerAngle(float degrees);

    // ---- state of the last physics step ----
    float rpm() const;
    bool isGrounded() const;
    // False (and an empty hit) when the wheel is in the air.
    bool GetGroundHit(WheelHit& hit) const;
    // Centre and rotation of the wheel, steering and spin included.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    // The same centre alone (cheaper: no rotation is worked out).
    Vector3 GetWorldPosition() const;
    float sprungMass() const;
    // World box of the tyre (radius and width about the axle at the current pose);
    // empty at the object while the wheel is off.
    Bounds bounds() const;
    Vector3 ClosestPointOnBounds(const Vector3& position) const { return bounds().ClosestPoint(position); }
    Rigidbody* attachedRigidbody() const { return body_; }
    // Sub-steps of every wheel of this wheel's body.
    void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold);

    WheelId id() const { return id_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(FieldVisitor& v) override;

    // ---- used by PhysicsSystem ----
    void Sync(bool force = false);
    void NoteSynced(std::uint32_t version); // as Collider::NoteSynced
    void Detach();

private:
    friend class PhysicsSystem;
    void Apply();
    WheelSettings MountedSettings() const;

    // Read by every physics step's sync and by the wheel's getters: first, in
    // the line the component's flags begin.
    PhysicsSystem* system_ = nullptr; // not owned; cleared when the system goes first
    WheelId id_;
    std::uint32_t lastVersion_ = 0xFFFFFFFFu;
    int lastLayer_ = -1;
    std::uint32_t aliveAt_ = 0xFFFFFFFFu; // the world's Removals() when the wheel was last found alive
    Rigidbody* body_ = nullptr;
    float motorTorque_ = 0.0f, brakeTorque_ = 0.0f, steerAngle_ = 0.0f;
    float substepThreshold_ = -1.0f;
    int stepsBelow_ = 0, stepsAbove_ = 0;
    WheelSettings settings_;
};

} // namespace engine
