#pragma once
#include "platform/physics/PhysicsDescs.h"
#include "platform/physics/PhysicsTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct WorldState;

// One rigid-body world (one per scene) on Bullet. Bodies, colliders, joints and
// wheels live in the world's tables and are addressed by handles; a dead handle
// makes every call a no-op that returns defaults. Poses are of the object frame:
// a body's centre of mass is an offset inside it. Not thread-safe; main thread only.
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- settings ----
    Vector3 gravity() const;
    void SetGravity(const Vector3& g);
    bool queriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hit);
    int solverIterations() const;
    void SetSolverIterations(int iterations); // clamped to 1..255

    // Layer collision matrix, 32 x 32, symmetric; every pair collides by default.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    std::uint32_t LayerCollisionMask(int layer) const; // layers that `layer` collides with
    // One collider pair that never collides (and raises no trigger), whatever the layers.
    void IgnoreCollision(ColliderId a, ColliderId b, bool ignore = true);
    bool GetIgnoreCollision(ColliderId a, ColliderId b) const;

    // ---- stepping ----
    // One physics step of dt seconds: queued forces, wheels (cast once, tyre and
    // spin sub-stepped inside), solver and integration, joint breaking, then the
    // contact events of this step. A dt <= 0 or not finite does nothing.
    void Step(float dt);
    std::uint64_t stepCount() const;
    // Blocks the physics library has allocated so far, in every world: allocation
    // tests count them beside the global operator new, which the library bypasses.
    static std::uint64_t BackendAllocations();

    // Pairs that entered, stayed or left in the last step, in a stable order.
    // Valid until the next Step.
    const std::vector<ContactEvent>& ContactEvents() const;
    const std::vector<WorldContact>& ContactPoints() const;
    // Joints broken in the last step.
    const std::vector<JointId>& BrokenJoints() const;

    // ---- bodies ----
    BodyId CreateBody(const BodyDesc& desc, const Pose& pose);
    // Its colliders stay where they are as static colliders; its wheels and joints go.
    void DestroyBody(BodyId body);
    bool IsAlive(BodyId body) const;
    // Asks for the lines of the body's record that its component's write-back
    // reads (IsAlive, GetBodyPose), without reading them: a walk over
    // many components calls it a few entries ahead. Any handle may be passed.
    void FetchBodyRecord(BodyId body) const;
    // Changes whenever a body or a wheel is destroyed. A handle that was alive when
    // the count was last this is alive still, which a poll of many components can
    // settle without reading each one's record.
    std::uint32_t Removals() const { return removals_; }

    Pose GetBodyPose(BodyId body) const;
    // Teleport: no velocity results, contacts and queries see the new pose at once.
    void SetBodyPose(BodyId body, const Pose& pose);
    // Kinematic: move to `pose` during the next step, pushing what is in the way.
    // Dynamic: a teleport.
    void MoveBody(BodyId body, const Pose& pose);
    // Pose for drawing between steps: alpha 0..1 of the way from the previous step
    // to the last (interpolate), or beyond the last by velocity (extrapolate).
    Pose GetRenderPose(BodyId body, float alpha) const;

    Vector3 GetVelocity(BodyId body) const;
    void SetVelocity(BodyId body, const Vector3& v);
    Vector3 GetAngularVelocity(BodyId body) const; // rad/s, world
    void SetAngularVelocity(BodyId body, const Vector3& w);
    // Velocity of a world point moving with the body.
    Vector3 GetPointVelocity(BodyId body, const Vector3& worldPoint) const;

    float GetMass(BodyId body) const;
    void SetMass(BodyId body, float mass); // <= 0 or not finite: error line, clamped
    float GetDrag(BodyId body) const;
    void SetDrag(BodyId body, float drag);
    float GetAngularDrag(BodyId body) const;
    void SetAngularDrag(BodyId body, float drag);
    bool GetUseGravity(BodyId body) const;
    void SetUseGravity(BodyId body, bool use);
    bool IsKinematic(BodyId body) const;
    void SetKinematic(BodyId body, bool kinematic);
    RigidbodyInterpolation GetInterpolation(BodyId body) const;
    void SetInterpolation(BodyId body, RigidbodyInterpolation mode);
    CollisionDetectionMode GetCollisionDetectionMode(BodyId body) const;
    void SetCollisionDetectionMode(BodyId body, CollisionDetectionMode mode);
    std::uint32_t GetConstraints(BodyId body) const;
    void SetConstraints(BodyId body, std::uint32_t constraints);
    float GetMaxAngularVelocity(BodyId body) const;
    void SetMaxAngularVelocity(BodyId body, float radiansPerSecond);
    float GetSleepThreshold(BodyId body) const;
    void SetSleepThreshold(BodyId body, float energyPerKg);

    // Centre of mass in the object frame; computed from the colliders until set.
    Vector3 GetCenterOfMass(BodyId body) const;
    void SetCenterOfMass(BodyId body, const Vector3& local);
    void ResetCenterOfMass(BodyId body);
    Vector3 GetWorldCenterOfMass(BodyId body) const;
    Vector3 GetInertiaTensor(BodyId body) const; // principal moments, kg*m^2
    // Moments about the body's own axes through its centre of mass; kept through mass
    // and collider changes until reset. Values <= 0 or not finite: error line, refused.
    void SetInertiaTensor(BodyId body, const Vector3& moments);
    // Back to the moments of the colliders and the mass, as they are now.
    void ResetInertiaTensor(BodyId body);

    // Queued until the next step; non-finite values are refused with one error line per body.
    void AddForce(BodyId body, const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(BodyId body, const Vector3& localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(BodyId body, const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(BodyId body, const Vector3& localTorque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(BodyId body, const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);

    void Sleep(BodyId body);
    void WakeUp(BodyId body);
    bool IsSleeping(BodyId body) const;

    // Bodies of one vehicle (the body, its doors, its trailer hitch) share a
    // non-zero group; wheels never cast against colliders of their own group.
    void SetBodyGroup(BodyId body, std::uint32_t group);
    std::uint32_t GetBodyGroup(BodyId body) const;
    std::uint64_t GetBodyUserData(BodyId body) const;

    // ---- colliders ----
    // A static collider at a world pose, or one carried by `body` at a pose in the body's object frame.
    ColliderId CreateCollider(const ColliderDesc& desc, const Pose& worldPose);
    ColliderId CreateCollider(const ColliderDesc& desc, BodyId body, const Pose& localPose);
    void DestroyCollider(ColliderId collider);
    bool IsAlive(ColliderId collider) const;

    // Static colliders: world pose. Carried colliders: pose in the body's object frame.
    void SetColliderPose(ColliderId collider, const Pose& pose);
    Pose GetColliderWorldPose(ColliderId collider) const;
    // Moves the collider onto a body (or off it, with a none body, to a world pose).
    void AttachCollider(ColliderId collider, BodyId body, const Pose& localPose);
    void DetachCollider(ColliderId collider, const Pose& worldPose);
    BodyId GetColliderBody(ColliderId collider) const;

    // A shape that cannot be built (degenerate mesh, bad sizes) gets one error
    // line naming `context` and leaves the collider disabled until a good one is set.
    bool SetColliderShape(ColliderId collider, const ShapeDesc& shape, const char* context = "Collider");
    const ShapeDesc* GetColliderShape(ColliderId collider) const;
    void SetColliderEnabled(ColliderId collider, bool enabled);
    bool IsColliderEnabled(ColliderId collider) const; // false also while its shape is unusable
    void SetColliderTrigger(ColliderId collider, bool isTrigger);
    bool IsColliderTrigger(ColliderId collider) const;
    void SetColliderLayer(ColliderId collider, int layer);
    int GetColliderLayer(ColliderId collider) const;
    void SetColliderExcludeLayers(ColliderId collider, std::uint32_t layers);
    void SetColliderMaterial(ColliderId collider, PhysicMaterial* material);
    PhysicMaterial* GetColliderMaterial(ColliderId collider) const; // none for the default material
    std::uint64_t GetColliderUserData(ColliderId collider) const;
    void SetColliderUserData(ColliderId collider, std::uint64_t data);
    // World-space bounding box (min, max) of the shape as authored, without Bullet's
    // collision margins; false for a dead or disabled collider.
    bool GetColliderBounds(ColliderId collider, Vector3& min, Vector3& max) const;
    // The point of the collider nearest to `point`, which is `point` itself when it lies
    // inside. Boxes, spheres and capsules are exact; convex meshes include their 2 cm
    // rounding; triangle meshes, terrains and planes answer with their bounds. False
    // (closest untouched) for a dead or disabled collider or a point that is not finite.
    bool ClosestPointOnCollider(ColliderId collider, const Vector3& point, Vector3& closest) const;

    // ---- queries (see the moves of SetBodyPose / SetColliderPose at once) ----
    bool Raycast(const Vector3& origin, const Vector3& direction, QueryHit& hit, float maxDistance = kInfinity,
                 std::uint32_t layerMask = kDefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    // Every hit along the ray, nearest first (one per collider). Returns the count.
    int RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<QueryHit>& hits,
                   float maxDistance = kInfinity, std::uint32_t layerMask = kDefaultRaycastLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    // A sphere swept from origin; colliders it already overlaps at the start are not reported.
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, QueryHit& hit,
                    float maxDistance = kInfinity, std::uint32_t layerMask = kDefaultRaycastLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    int SphereCastAll(const Vector3& origin, float radius, const Vector3& direction, std::vector<QueryHit>& hits,
                      float maxDistance = kInfinity, std::uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    // Colliders touching or inside the volume, in slot order. Returns the count.
    int OverlapSphere(const Vector3& center, float radius, std::vector<ColliderId>& out,
                      std::uint32_t layerMask = kAllLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    int OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation,
                   std::vector<ColliderId>& out, std::uint32_t layerMask = kAllLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;

    // ---- joints ----
    JointId CreateJoint(const ConfigurableJointDesc& desc);
    // All six axes locked, anchored where the bodies are now.
    JointId CreateFixedJoint(BodyId body, BodyId connectedBody);
    void DestroyJoint(JointId joint);
    bool IsAlive(JointId joint) const;
    // Rebuilds the joint; the connected body may change at run time.
    bool SetJointDesc(JointId joint, const ConfigurableJointDesc& desc);
    const ConfigurableJointDesc* GetJointDesc(JointId joint) const;
    void SetJointConnectedBody(JointId joint, BodyId connectedBody);
    bool IsJointBroken(JointId joint) const;
    // Force and torque the joint applied to its body in the last step.
    Vector3 GetJointForce(JointId joint) const;
    Vector3 GetJointTorque(JointId joint) const;

    // ---- wheels ----
    WheelId CreateWheel(BodyId body, const WheelSettings& settings, const char* context = "WheelCollider");
    // The checks SetWheelSettings makes: bad fields get one error line each and
    // are clamped, or take `previous`'s value when not finite.
    static WheelSettings ValidateWheelSettings(const WheelSettings& settings, const WheelSettings& previous, const char* context);
    void DestroyWheel(WheelId wheel);
    bool IsAlive(WheelId wheel) const;
    // Bad values (radius, mass or suspension distance <= 0, anything not finite)
    // get one error line naming `context` and the field, and are clamped or kept.
    void SetWheelSettings(WheelId wheel, const WheelSettings& settings, const char* context = "WheelCollider");
    const WheelSettings* GetWheelSettings(WheelId wheel) const;
    // Inputs of the next steps, N*m and degrees; non-finite values read as 0.
    void SetWheelMotorTorque(WheelId wheel, float torque);
    void SetWheelBrakeTorque(WheelId wheel, float torque); // < 0 reads as 0
    void SetWheelSteerAngle(WheelId wheel, float degrees);
    float GetWheelMotorTorque(WheelId wheel) const;
    float GetWheelBrakeTorque(WheelId wheel) const;
    float GetWheelSteerAngle(WheelId wheel) const;
    float GetWheelRpm(WheelId wheel) const;
    bool IsWheelGrounded(WheelId wheel) const;
    bool GetWheelGroundHit(WheelId wheel, WheelGroundHit& hit) const;
    // The same contact read in place, null when the wheel is airborne or gone;
    // valid until the next step or change to the world.
    const WheelGroundHit* FindWheelGroundHit(WheelId wheel) const;
    // Centre and rotation (steer and spin included) of the wheel, world.
    void GetWheelWorldPose(WheelId wheel, Vector3& position, Quaternion& rotation) const;
    // The same centre, for callers that do not need the rotation.
    Vector3 GetWheelWorldPosition(WheelId wheel) const;
    float GetWheelSprungMass(WheelId wheel) const; // kg of the body carried by this wheel
    float GetWheelSuspensionCompression(WheelId wheel) const; // m, 0 fully extended
    BodyId GetWheelBody(WheelId wheel) const;
    // Sub-steps of the tyre and spin integration for every wheel on `body`: stepsBelow
    // while the body is slower than speedThreshold (m/s), stepsAbove otherwise.
    void ConfigureVehicleSubsteps(BodyId body, float speedThreshold, int stepsBelow, int stepsAbove);

    // Internal state for the back end's own files.
    WorldState& state() { return *state_; }

private:
    ColliderId CreateColliderOn(const ColliderDesc& desc, BodyId body, const Pose& pose);
    void RebuildJointsOf(BodyId body);
    // recapture: take the rest pose from where the bodies are now (new joint or new bodies).
    bool BuildJoint(JointId joint, bool recapture);

    std::unique_ptr<WorldState> state_;
    std::uint32_t removals_ = 0;
};

} // namespace engine
