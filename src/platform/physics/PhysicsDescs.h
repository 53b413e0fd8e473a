#pragma once
#include "platform/core/Object.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelFrictionCurve.h"

#include <memory>
#include <vector>

namespace engine {

class FieldVisitor;
class TerrainData;

// Triangle soup for mesh colliders: positions in the collider's local frame and
// three indices per triangle (ignored by convex hulls).
struct MeshData {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
};

// The geometry of one collider, in the frame of the object that carries it.
struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    Vector3 center;                  // local offset of the shape, scaled with the object
    Vector3 size = {1.0f, 1.0f, 1.0f}; // box edge lengths, m
    float radius = 0.5f;             // sphere and capsule, m
    float height = 2.0f;             // capsule end to end, m
    int direction = 1;               // capsule axis: 0 x, 1 y, 2 z
    std::shared_ptr<const MeshData> mesh;       // convex and concave meshes
    std::shared_ptr<const TerrainData> terrain; // terrain; its corner sits at the collider's pose
    Vector3 scale = {1.0f, 1.0f, 1.0f};         // the carrying object's world scale
};

struct ColliderDesc {
    ShapeDesc shape;
    bool isTrigger = false;
    bool enabled = true;
    int layer = 0;                 // 0..31
    std::uint32_t excludeLayers = 0; // layers this collider never touches, beyond the matrix
    Ref<PhysicMaterial> material;  // none: the default material
    std::uint64_t userData = 0;    // owner's tag, returned in hits and events
};

struct BodyDesc {
    float mass = 1.0f;            // kg, > 0
    float drag = 0.0f;            // 1/s, linear damping
    float angularDrag = 0.05f;    // 1/s
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
    // Continuous by default: fast bodies must not pass through thin walls, and
    // the sweep only runs when a step moves a body further than half its size.
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Continuous;
    std::uint32_t constraints = ConstraintsNone; // RigidbodyConstraints bits
    float maxAngularVelocity = 7.0f; // rad/s
    float sleepThreshold = 0.005f;   // mass-normalised kinetic energy, J/kg; 0 never sleeps
    std::uint64_t userData = 0;
};

// Limit of one joint axis: metres or degrees. bounciness 0..1 is the share of the
// speed an axis goes back with when it reaches the limit. contactDistance (same unit)
// is kept for data: these limits already act ahead at any distance (the solver slows an
// axis that would pass its limit within the step), which is what a contact distance buys.
struct SoftJointLimit {
    float limit = 0.0f;
    float bounciness = 0.0f;
    float contactDistance = 0.0f;
    void Describe(FieldVisitor& v);
};

// A joint with per-axis freedom between `body` and `connectedBody` (or the world).
// The joint frame has x = axis, y = secondaryAxis, z = their cross product.
struct ConfigurableJointDesc {
    BodyId body;
    BodyId connectedBody;               // none: the world
    Vector3 anchor;                     // in body's object frame
    Vector3 connectedAnchor;            // in connectedBody's object frame, or world when none
    bool autoConfigureConnectedAnchor = true; // derive connectedAnchor from the current poses
    Vector3 axis = {1.0f, 0.0f, 0.0f};
    Vector3 secondaryAxis = {0.0f, 1.0f, 0.0f};
    bool configuredInWorldSpace = false; // axis and secondaryAxis are world directions
    JointMotion xMotion = JointMotion::Free, yMotion = JointMotion::Free, zMotion = JointMotion::Free;
    JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free, angularZMotion = JointMotion::Free;
    SoftJointLimit linearLimit;       // m, shared by the limited linear axes
    SoftJointLimit lowAngularXLimit;  // degrees, -177..0
    SoftJointLimit highAngularXLimit; // degrees, 0..177
    SoftJointLimit angularYLimit;     // degrees, symmetric, up to 85 (the frame's middle axis)
    SoftJointLimit angularZLimit;     // degrees, symmetric
    float breakForce = kInfinity;     // N
    float breakTorque = kInfinity;    // N*m
    bool enableCollision = false;     // let the two bodies collide with each other
    // How heavy each body counts in this joint. 0 makes that body immovable for the
    // joint, which then moves only the other one (a camera or part that follows its
    // vehicle without weighing on it); any other value counts the body at its mass.
    float massScale = 1.0f;
    float connectedMassScale = 1.0f;
    // After each step, when a locked or limited axis is out by more than
    // projectionDistance (m), or with all three turns locked the turn is out by more
    // than projectionAngle (degrees), the body the joint moves is put back on it.
    bool projection = false;
    float projectionDistance = 0.1f;
    float projectionAngle = 180.0f;
    std::uint64_t userData = 0;
};

struct JointSpring {
    float spring = 35000.0f;     // N/m
    float damper = 4500.0f;      // N*s/m
    float targetPosition = 0.5f; // 0 fully extended .. 1 fully compressed; rest point under the sprung weight
    void Describe(FieldVisitor& v);
};

// Everything that defines a wheel except its per-step inputs. The fields the
// world's wheel step reads every step come first, up to `enabled`: the world keeps
// them on the cache lines of the wheel's state, the others after them.
struct WheelSettings {
    float radius = 0.5f;         // m, > 0
    float suspensionDistance = 0.3f; // m, > 0
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction = {0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    float wheelDampingRate = 0.25f; // N*m*s, spin damping
    int layer = 0;               // the wheel's layer against the collision matrix
    bool enabled = true;
    Vector3 mountPosition;       // the wheel object's position in the body's object frame
    Quaternion mountRotation;    // its rotation there; the suspension runs along its -up
    Vector3 center;              // wheel centre at full compression, in the wheel object's frame
    float mass = 20.0f;          // kg, > 0; spin inertia is mass * radius^2 / 2
    float width = 0.25f;         // m, tyre width; the ground cast ignores contacts beside the tread
    float forceAppPointDistance = 0.0f; // m above the tyre's base where suspension and tyre forces act
    std::uint64_t userData = 0;
};

// The ground under a wheel in the last physics step.
struct WheelGroundHit {
    Vector3 point;        // contact on the ground, world
    Vector3 normal;       // ground normal, world
    Vector3 forwardDir;   // rolling direction in the ground plane
    Vector3 sidewaysDir;  // right of forwardDir in the ground plane
    float force = 0.0f;   // N, suspension force pressing the tyre on the ground
    float forwardSlip = 0.0f;  // (surface speed - ground speed) / reference speed; > 0 spinning, < 0 braking
    float sidewaysSlip = 0.0f; // sideways over rolling speed (at least 1 m/s); > 0 sliding to its right
    ColliderId collider;
};

enum class ContactPhase : std::uint8_t { Enter, Stay, Exit };

// One contact point of a pair, seen from collider A: the normal points from B towards A.
struct WorldContact {
    Vector3 point;
    Vector3 normal;
    float separation = 0.0f; // m, negative when penetrating
    float impulse = 0.0f;    // N*s along the normal in the last step
};

// A trigger or collision pair that started, went on, or ended in the last step.
struct ContactEvent {
    ContactPhase phase = ContactPhase::Enter;
    bool isTrigger = false;
    ColliderId colliderA, colliderB; // A has the lower slot index
    BodyId bodyA, bodyB;
    Vector3 relativeVelocity; // velocity of B relative to A at the first contact, before the step
    Vector3 impulse;          // total impulse on A in the last step
    std::uint32_t firstPoint = 0; // into PhysicsWorld::ContactPoints()
    std::uint32_t pointCount = 0;
};

} // namespace engine
