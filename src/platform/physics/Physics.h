/*
 * Declares the static entry points for scene queries and collision settings, and the hit record
 * that casts fill. Casts report a RaycastHit, through a reference with a bool result or as a list,
 * while overlaps return the colliders themselves. The class holds no state of its own: calls act
 * on the shared PhysicsSystem, so a setting changed here affects other callers too. Pointers in
 * results refer to live scene components that the caller does not own.
 */
#pragma once
#include "platform/physics/PhysicsTypes.h"

#include <cstdint>
#include <vector>

namespace engine {

// Declared by name only, since pointers need no full type; code that uses a hit's members must
// include their headers.
class Collider;
class Rigidbody;
class Transform;

// A ray or shape cast hit, in components.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr; // none for static geometry
    // Null exactly when collider is null, as it is derived from it.
    Transform* transform = nullptr; // of the collider's object
    int triangleIndex = -1;
};

// Scene-wide physics settings and queries on the running PhysicsSystem. A query
// with no mask skips "Ignore Raycast"; with autoSyncTransforms on, transforms
// moved since the last step are pushed first.
class Physics {
public:
    static Vector3 gravity();
    static void SetGravity(const Vector3& g);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    static bool autoSyncTransforms();
    static void SetAutoSyncTransforms(bool on);
    // Needed before a query when autoSyncTransforms is off and transforms have moved since the
    // last step.
    static void SyncTransforms();

    // Passing false for ignore lifts the rule again.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    static bool GetIgnoreCollision(Collider* a, Collider* b);

    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                        std::uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The third argument is the distance, so a layer mask passed there would silently convert to a
    // distance; give maxDistance before the mask.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        std::uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Equal end points report no hit.
    static bool Linecast(const Vector3& from, const Vector3& to, RaycastHit& hit, std::uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Nearest first, one hit per collider.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                                              std::uint32_t layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = kInfinity, std::uint32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                                 float maxDistance = kInfinity, std::uint32_t layerMask = kDefaultRaycastLayers,
                                                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Unlike the casts, overlaps default to kAllLayers, so a caller who wants the raycast layers
    // has to pass that mask.
    static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, std::uint32_t layerMask = kAllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // halfExtents are half the edge lengths: a cube with edges of 2 takes (1, 1, 1).
    static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                             const Quaternion& rotation = Quaternion::Identity(),
                                             std::uint32_t layerMask = kAllLayers,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
};

} // namespace engine
