#pragma once
#include "platform/core/Component.h"
#include "platform/physics/PhysicsDescs.h"

#include <vector>

namespace engine {

class PhysicsSystem;
class Collider;
class WheelCollider;

// A simulated body. Colliders on its object and below it (down to the next
// Rigidbody) form its shape; wheel colliders below it push it. Each physics
// step its object's pose follows the body; writing the object's pose teleports
// the body. Properties read and write the live body; set before the body
// exists they are kept and applied when it is made.
class Rigidbody : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Rigidbody"; }
    static constexpr bool kAllowMultiple = false;

    ~Rigidbody() override;

    float mass() const;                        // kg
    void SetMass(float kg);                    // <= 0: error line, clamped
    float drag() const;                        // 1/s
    void SetDrag(float drag);
    float angularDrag() const;                 // 1/s
    void SetAngularDrag(float drag);
    bool useGravity() const;
    void SetUseGravity(bool use);
    bool isKinematic() const;
    void SetIsKinematic(bool kinematic);
    RigidbodyInterpolation interpolation() const;
    void SetInterpolation(RigidbodyInterpolation mode);
    CollisionDetectionMode collisionDetectionMode() const;
    void SetCollisionDetectionMode(CollisionDetectionMode mode);
    std::uint32_t constraints() const;         // RigidbodyConstraints bits
    void SetConstraints(std::uint32_t constraints);
    float maxAngularVelocity() const;          // rad/s
    void SetMaxAngularVelocity(float w);
    float sleepThreshold() const;              // J/kg
    void SetSleepThreshold(float e);

    Vector3 velocity() const;                  // m/s, world
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;           // rad/s, world
    void SetAngularVelocity(const Vector3& w);
    Vector3 centerOfMass() const;              // object frame; from the colliders until set
    void SetCenterOfMass(const Vector3& local);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;
    Vector3 inertiaTensor() const;             // kg*m^2, about the body's axes through its centre of mass
    void SetInertiaTensor(const Vector3& moments); // kept until reset; <= 0: error line, refused
    void ResetInertiaTensor();                 // back to the colliders' moments for the mass

    // The body's pose (the object's, between steps for an interpolated body).
    Vector3 position() const;
    Quaternion rotation() const;
    void SetPosition(const Vector3& p);        // teleport
    void SetRotation(const Quaternion& q);
    // Kinematic: move there during the next step, pushing what is in the way.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;
    Vector3 GetRelativePointVelocity(const Vector3& localPoint) const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    BodyId id() const { return id_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(FieldVisitor& v) override;

    // ---- used by PhysicsSystem ----
    void SyncFromTransform();   // teleport when game code moved the object
    void WriteToTransform();    // the object follows the body
    void WriteRenderPose(float alpha);
    const std::vector<Collider*>& attachedColliders() const { return colliders_; }
    void Attach(Collider* c);
    void Detach(Collider* c);
    void Attach(WheelCollider* w);
    void Detach(WheelCollider* w);

private:
    void NoteCarriedSynced(); // after writing the transform: its colliders and wheels moved with it
    friend class PhysicsSystem;
    void CreateBody();
    void DestroyBody();

    // Read by every physics step's sync and write-back: first, in the line the
    // component's flags begin.
    PhysicsSystem* system_ = nullptr; // not owned; cleared when the system goes first
    BodyId id_;
    std::uint32_t lastVersion_ = 0xFFFFFFFFu;
    std::uint32_t aliveAt_ = 0xFFFFFFFFu; // the world's Removals() when the body was last found alive
    std::vector<Collider*> colliders_;
    std::vector<WheelCollider*> wheels_;
    BodyDesc desc_;               // serialized values, and the values while no body exists
    Vector3 com_;
    bool comSet_ = false;
    Vector3 inertia_;
    bool inertiaSet_ = false;
};

} // namespace engine
