#pragma once
// Bullet-side state of a PhysicsWorld: the tables behind the handles. Only the
// physics back end includes this.
#include "platform/physics/PhysicsDescs.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/internal/BoxObjectFrame.h"
#include "platform/physics/internal/BulletConvert.h"
#include "platform/physics/internal/ShapeBuilder.h"
#include "platform/physics/internal/SolverWorld.h"
#include "platform/physics/internal/WheelCast.h"
#include "platform/physics/internal/WheelModel.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace engine {

class VehicleConstraint;

struct ColliderRecord {
    std::uint32_t generation = 0;
    bool alive = false;
    ColliderDesc desc;
    bt::ShapeBuild build;
    bool shapeOk = false;
    // Static colliders and triggers have an object of their own; solid colliders
    // on a body are children of the body's compound shape.
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    int body = -1;       // carrying body slot
    Pose localPose;      // in the carrying body's object frame
    Pose worldPose;      // static colliders
    int childIndex = -1; // in the body's compound
    bool Active() const { return alive && shapeOk && desc.enabled; }
};

// With many cars a record is a cold line wherever it is read. What a handle's check
// and the getters called every frame read (the pose, the Bullet body, the vehicle
// slot the wheel poses go through) come first, on the record's first line, with
// the group the wheel step asks for.
struct alignas(64) BodyRecord {
    std::uint32_t generation = 0;
    bool alive = false;
    int vehicle = -1;           // slot in WorldState::vehicles
    std::uint32_t group = 0;    // see PhysicsWorld::SetBodyGroup
    std::unique_ptr<btRigidBody> rb;
    Pose pose, previousPose;    // object frame at the last and the one before
    Vector3 com;                // object frame
    BodyDesc desc;
    std::vector<std::uint32_t> colliders; // carried, in attach order
    // How many of them have an object of its own in the world (triggers), which the
    // body's moves carry along: bodies without any skip the list. Counted where such an
    // object enters or leaves the world (RefreshCollider, RemoveColliderObject).
    int carriedObjects = 0;
    std::unique_ptr<btCompoundShape> compound;
    bool comExplicit = false;
    Vector3 inertia = {1, 1, 1};
    bool inertiaExplicit = false;
    btVector3 force{0, 0, 0}, torque{0, 0, 0}, impulse{0, 0, 0}, angularImpulse{0, 0, 0};
    bool queued = false;
    bool hasKinematicTarget = false;
    Pose kinematicTarget;
    btVector3 preStepVelocity{0, 0, 0}, preStepAngularVelocity{0, 0, 0};
    bool reportedBadInput = false;
    std::uint32_t layerBits = 0;     // layers of its active colliders
    std::uint32_t collidesWith = 0;  // union of what they collide with
    float minHalfExtent = 0.5f;
};

struct JointRecord {
    std::uint32_t generation = 0;
    bool alive = false;
    ConfigurableJointDesc desc;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    std::unique_ptr<btJointFeedback> feedback;
    bool broken = false;
    Vector3 force, torque;
    // The rest pose: the body's object frame in the connected body's (or the world's)
    // when the joint was made or reconnected. Changes of axes, limits and anchors keep it.
    btTransform rest;
    Quaternion restRotation; // the body's world rotation then; world-space axes are read in it
    bool restValid = false;
    // A side with mass scale 0 is stood in for by a kinematic copy outside the world,
    // which the solver cannot push. -1 when neither side is held.
    std::unique_ptr<btRigidBody> standIn;
    int heldBody = -1;  // body slot the stand-in copies
    int movedBody = -1; // the body the joint moves (and projection puts back)
    bool keptApart = false; // has an entry in WorldState::jointApartPairs
    float approach[6] = {};  // rate of each axis before the last solve (m/s, rad/s)
};

// Bitwise equality: what is worked out from bit-equal inputs comes out bit-equal,
// so a value kept from such inputs is the value a fresh computation would give.
inline bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0; }
inline bool SameBits(const btTransform& a, const btTransform& b) {
    return SameBits(a.getOrigin(), b.getOrigin()) && SameBits(a.getBasis()[0], b.getBasis()[0]) &&
           SameBits(a.getBasis()[1], b.getBasis()[1]) && SameBits(a.getBasis()[2], b.getBasis()[2]);
}
static_assert(sizeof(Vector3) == 3 * sizeof(float), "a vector is three packed floats");
inline bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }
inline bool SameBits(const Pose& a, const Pose& b) {
    static_assert(sizeof(Pose) == 7 * sizeof(float), "a pose is seven packed floats");
    return std::memcmp(&a, &b, sizeof(Pose)) == 0;
}

// A wheel seated where its body is now, on the grounds of its last cast: what the
// pose queries read. Worked out for all wheels of a body at once, on the first
// query after the body moved (a step, a teleport, a new centre of mass), and kept
// while it stays put.
struct WheelSeat {
    float compression = 0.0f;
    Vector3 centre;
    Quaternion mount;             // the mount's world rotation
};

// With many cars a record is a cold line wherever it is read. The step and the
// getters called every step read the record up to the end of the settings' first
// fields (kWheelStepBytes): the handle's check, the inputs, the state, the
// measures kept with the settings and the settings the step reads. What only the
// setters and the pose queries read comes after.
struct alignas(64) WheelRecord {
    std::uint32_t generation = 0;
    bool alive = false;
    int body = -1;
    WheelInputs inputs;
    WheelState state;
    // Kept with the settings, so the step and the seats do not work them out again
    // for every wheel: how far the tyre reaches from its centre
    // (sqrt(radius^2 + (width / 2)^2)), and the cast's and the tyre's measures
    // below, each as the step would compute it.
    float reach = 0.0f;
    float halfWidth = 0.0f;
    float headroom = 0.0f;     // the cast starts this far (two radii) above the top of the travel
    float travel = 0.0f;       // headroom + suspension distance: the cast's length to full extension
    float topFromStart = 0.0f; // travel - suspension distance: back from the cast's start to the top
    float inertia = 0.0f;      // of the wheel about its axle, 0.5 * mass * radius^2
    float forwardGrip = 0.0f, sidewaysGrip = 0.0f; // each curve's peak times its stiffness
    float appOffset = 0.0f;    // force application point above the centre, forceAppPointDistance - radius
    float targetCompression = 0.0f; // the spring's rest, targetPosition * suspensionDistance
    WheelSettings settings;
    WheelSeat seat;
    Vector3 mountTop;          // the top of the travel in the body's object frame
    void SetSettings(const WheelSettings& s) {
        settings = s;
        mountTop = s.mountPosition + s.mountRotation * s.center;
        halfWidth = 0.5f * s.width;
        reach = std::sqrt(s.radius * s.radius + halfWidth * halfWidth);
        headroom = 2.0f * s.radius;
        travel = headroom + s.suspensionDistance;
        topFromStart = travel - s.suspensionDistance;
        inertia = 0.5f * s.mass * s.radius * s.radius;
        forwardGrip = s.forwardFriction.PeakValue() * s.forwardFriction.stiffness;
        sidewaysGrip = s.sidewaysFriction.PeakValue() * s.sidewaysFriction.stiffness;
        appOffset = s.forceAppPointDistance - s.radius;
        targetCompression = s.suspensionSpring.targetPosition * s.suspensionDistance;
    }
};
inline constexpr std::size_t kWheelStepBytes = offsetof(WheelRecord, settings) + offsetof(WheelSettings, mountPosition);
static_assert(kWheelStepBytes <= 6 * 64, "what the step reads of a wheel fits six cache lines");

// The wheels of one body, stepped together: one broad-phase query, one constraint.
// The step reads the record up to the seats' transform, one cache line.
struct alignas(64) VehicleRecord {
    bool alive = false;
    bool sprungMassDirty = true;
    // The body's transform and pose its wheels' seats were worked out at; anything
    // else they depend on (settings, wheels added or taken, a step) clears the flag.
    bool seatsValid = false;
    // Every wheel's axes in the body's frame have the same bits (made with them, when
    // the sprung masses are worked out): the step turns them once for all wheels.
    bool wheelsMountedAlike = false;
    int body = -1;
    std::vector<std::uint32_t> wheels;
    float speedThreshold = 5.0f;
    int stepsBelow = 3;
    int stepsAbove = 1;
    std::unique_ptr<VehicleConstraint> constraint;
    btTransform seatTransform = btTransform::getIdentity();
    Pose seatPose;
    // Mesh and terrain triangles around the vehicle from the last walk of each ground's tree.
    struct TriangleCache {
        const btCollisionObject* object = nullptr;
        const btCollisionShape* shape = nullptr;
        int collider = -1;
        std::uint32_t generation = 0;
        btTransform transform;
        btVector3 lo, hi;
        bool valid = false;
        std::vector<wheelcast::Triangle> tris;
    };
    std::vector<TriangleCache> triangleCaches;
};
inline constexpr std::size_t kVehicleStepBytes = offsetof(VehicleRecord, seatTransform);
static_assert(kVehicleStepBytes <= 64, "what the step reads of a vehicle fits one cache line");

class OverlapFilter : public btOverlapFilterCallback {
public:
    explicit OverlapFilter(WorldState& s) : state_(s) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;

private:
    WorldState& state_;
};

struct WorldState {
    explicit WorldState(PhysicsWorld& owner);
    ~WorldState();

    PhysicsWorld& owner;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<ImpulseSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<OverlapFilter> filter;
    std::unique_ptr<btSphereShape> placeholderShape; // keeps a collider-less body's box valid

    std::vector<BodyRecord> bodies;
    std::vector<ColliderRecord> colliders;
    std::vector<JointRecord> joints;
    std::vector<WheelRecord> wheels;
    std::vector<VehicleRecord> vehicles;
    std::vector<std::uint32_t> freeBodies, freeColliders, freeJoints, freeWheels, freeVehicles;

    std::array<std::uint32_t, 32> layerMatrix{}; // bit j of row i: layers i and j collide
    std::vector<std::uint64_t> ignoredPairs;      // sorted (low slot << 32 | high slot)
    // Body pairs kept apart by joints whose held side is a stand-in (Bullet only sees
    // the stand-in linked): sorted (low body slot << 32 | high body slot), one per joint.
    std::vector<std::uint64_t> jointApartPairs;
    bool queriesHitTriggers = true;
    std::uint64_t steps = 0;
    float stepDt = 0.02f;

    std::vector<ContactEvent> events;
    std::vector<WorldContact> points;
    std::vector<JointId> brokenJoints;
    // Contact tracking: pairs touching now and in the previous step, sorted by key.
    struct PairEntry {
        std::uint64_t key;
        ColliderId a, b;
        BodyId bodyA, bodyB;
        bool trigger;
        Vector3 relativeVelocity;
        Vector3 impulse;
        std::uint32_t firstPoint, pointCount;
    };
    std::vector<PairEntry> pairsNow, pairsBefore;
    std::vector<WorldContact> pointsNow;

    // The wheel casts' frames of the boxes with objects of their own, kept between steps.
    BoxObjectFrames boxFrames;

    // ---- look-ups ----
    // The live record a handle names; null for an empty or stale handle. Inline:
    // every getter of the world goes through one, many times a frame.
    BodyRecord* Body(BodyId id) { return Live(bodies, id); }
    const BodyRecord* Body(BodyId id) const { return Live(bodies, id); }
    ColliderRecord* Collider(ColliderId id) { return Live(colliders, id); }
    const ColliderRecord* Collider(ColliderId id) const { return Live(colliders, id); }
    JointRecord* Joint(JointId id) { return Live(joints, id); }
    const JointRecord* Joint(JointId id) const { return Live(joints, id); }
    WheelRecord* Wheel(WheelId id) { return Live(wheels, id); }
    const WheelRecord* Wheel(WheelId id) const { return Live(wheels, id); }
    template <class Table, class Id>
    static auto Live(Table& table, Id id) -> decltype(&table[0]) {
        if (id.IsNone() || id.index >= table.size()) return nullptr;
        auto& r = table[id.index];
        return r.alive && r.generation == id.generation ? &r : nullptr;
    }
    BodyId BodyHandle(int slot) const;
    ColliderId ColliderHandle(int slot) const {
        if (slot < 0 || slot >= static_cast<int>(colliders.size()) || !colliders[static_cast<std::size_t>(slot)].alive) return {};
        return {static_cast<std::uint32_t>(slot), colliders[static_cast<std::size_t>(slot)].generation};
    }

    // The collider a Bullet object (and compound child) stands for; -1 for none.
    int ColliderSlotOf(const btCollisionObject* object, int childIndex) const;
    int ColliderSlotOfShape(const btCollisionShape* shape) const;
    // Whether two colliders may touch: enabled, layers, exclusions, ignored pairs.
    bool CollidersMayTouch(int a, int b) const;
    bool LayersCollide(int layerA, int layerB) const { return (layerMatrix[layerA & 31] >> (layerB & 31)) & 1u; }
    bool PairIgnored(int a, int b) const;
    bool JointKeepsApart(int bodyA, int bodyB) const;

    // ---- structure changes (outside the step) ----
    void RebuildBody(int slot);         // compound, mass properties, filter bits
    void UpdateMassProperties(int slot);
    void ApplyBodyFlags(int slot);      // kinematic, gravity, sleep, ccd, factors
    void SyncCarriedObjects(int slot);  // triggers riding on the body follow it
    void RefreshFiltering(btCollisionObject* object);
    void RefreshCollider(int slot);     // (re)insert or remove its own object
    void RemoveColliderObject(int slot);
    void WakeBodiesNear(const btVector3& mn, const btVector3& mx);
    void BodyPoseToBullet(int slot);    // object pose -> Bullet transform (centre of mass)
    Pose BodyPoseFromBullet(int slot) const;
    void MarkVehicleDirty(int bodySlot);

    // ---- the step ----
    static void PreTick(btDynamicsWorld* world, btScalar dt);
    static void PostTick(btDynamicsWorld* world, btScalar dt);
    void StepVehicles(float dt);
    // The wheel where its body is now (see WheelSeat); brings the seats of its body's
    // wheels up to date first if the body moved since they were worked out.
    const WheelSeat& Seat(const WheelRecord& wheel);
    void SeatWheels(VehicleRecord& vehicle);
    void CollectContacts();
    void CheckJointBreaks(float dt);
    // Before the solver: stand-ins copy their bodies, limited axes note how they approach.
    void PrepareJoints();
    void NoteLimitApproach(JointRecord& joint);
    void BounceLimits();          // after integration
    void ProjectJoints();         // after integration
    void ReleaseJoint(JointRecord& joint); // out of the world, stand-in and kept-apart pair dropped
    void ForgetApartPair(JointRecord& joint);
};

} // namespace engine
