#pragma once
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

#include <cstdint>
#include <limits>

namespace engine {

// A handle into a PhysicsWorld's tables. Generation 0 is none; a destroyed slot
// bumps its generation, so old handles read as dead instead of aliasing a new one.
template <class Tag>
struct PhysicsId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    constexpr bool IsNone() const { return generation == 0; }
    constexpr explicit operator bool() const { return generation != 0; }
    constexpr bool operator==(const PhysicsId& o) const { return index == o.index && generation == o.generation; }
    constexpr bool operator!=(const PhysicsId& o) const { return !(*this == o); }
    // Dense key for sorting and pairing; stable for the life of the slot.
    constexpr std::uint64_t Key() const { return (std::uint64_t(generation) << 32) | index; }
};

struct BodyTag {};
struct ColliderTag {};
struct JointTag {};
struct WheelTag {};
using BodyId = PhysicsId<BodyTag>;
using ColliderId = PhysicsId<ColliderTag>;
using JointId = PhysicsId<JointTag>;
using WheelId = PhysicsId<WheelTag>;

// Position and rotation of an object's frame (not of its centre of mass).
struct Pose {
    Vector3 position;
    Quaternion rotation;
};

enum class ForceMode : std::uint8_t {
    Force,          // N, applied over the next step, scaled by mass
    Acceleration,   // m/s^2, applied over the next step, mass ignored
    Impulse,        // N*s, applied at once at the next step
    VelocityChange, // m/s, applied at once, mass ignored
};

enum class RigidbodyInterpolation : std::uint8_t { None, Interpolate, Extrapolate };

enum class CollisionDetectionMode : std::uint8_t { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

// Frozen axes, world frame. Values match the usual bit layout so stored data reads the same.
enum RigidbodyConstraints : std::uint32_t {
    ConstraintsNone = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

enum class QueryTriggerInteraction : std::uint8_t {
    UseGlobal, // the world's queriesHitTriggers
    Ignore,
    Collide,
};

// How two materials' values are combined; with different modes the higher
// of Average < Minimum < Multiply < Maximum wins.
enum class PhysicMaterialCombine : std::uint8_t { Average = 0, Multiply = 1, Minimum = 2, Maximum = 3 };

// Plane: infinite ground through the collider's origin, facing its up; static only.
enum class ShapeType : std::uint8_t { Box, Sphere, Capsule, ConvexMesh, ConcaveMesh, Terrain, Plane };

// Per-axis freedom of a configurable joint.
enum class JointMotion : std::uint8_t { Locked = 0, Limited = 1, Free = 2 };

// Mask used by queries given no mask: everything but "Ignore Raycast" (layer 2).
inline constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << 2);
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One hit of a ray or shape cast.
struct QueryHit {
    Vector3 point;        // world
    Vector3 normal;       // world, unit, facing the caster
    float distance = 0.0f; // m along the cast direction
    ColliderId collider;
    BodyId body;           // none for a static collider
    int triangleIndex = -1; // for mesh and terrain hits
};

} // namespace engine
