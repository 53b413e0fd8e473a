/*
 * Forwards the static Physics calls to the running PhysicsSystem and turns the world's results
 * from ids into components. Settings and ignore rules are passed on without a sync, while queries
 * go through World(), which may first push moved transforms. Casts then convert each QueryHit to a
 * RaycastHit, and overlaps look up each id; a result with no component is not reported as a hit.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"

namespace engine {
namespace {
PhysicsSystem& Sys() { return PhysicsSystem::Instance(); }
// Without the sync a query would see colliders where the last step or sync left them, so an object
// moved and then ray-tested in the same frame could be missed. With autoSyncTransforms off, the
// caller has to run SyncTransforms first.
PhysicsWorld& World() {
    PhysicsSystem& s = Sys();
    if (s.autoSyncTransforms) s.SyncTransforms();
    return s.world();
}
RaycastHit Convert(const QueryHit& q) {
    RaycastHit h;
    h.point = q.point;
    h.normal = q.normal;
    h.distance = q.distance;
    // The owner is found through the user data stored under the id; a dead id gives null, which is
    // why callers test collider after converting.
    h.collider = Sys().ColliderOf(q.collider);
    h.rigidbody = Sys().BodyOf(q.body);
    // This is the collider's own transform, not that of the body, which may sit on a parent
    // object.
    h.transform = h.collider ? &h.collider->transform() : nullptr;
    h.triangleIndex = q.triangleIndex;
    return h;
}
std::vector<RaycastHit> ConvertAll(const std::vector<QueryHit>& in) {
    std::vector<RaycastHit> out;
    out.reserve(in.size());
    for (const QueryHit& q : in) {
        // Hits keep the world's order, and those without a component are left out, so the result
        // can be shorter than the input.
        RaycastHit h = Convert(q);
        if (h.collider) out.push_back(h);
    }
    return out;
}
} // namespace

Vector3 Physics::gravity() { return Sys().world().gravity(); }
void Physics::SetGravity(const Vector3& g) { Sys().world().SetGravity(g); }
bool Physics::queriesHitTriggers() { return Sys().world().queriesHitTriggers(); }
void Physics::SetQueriesHitTriggers(bool hit) { Sys().world().SetQueriesHitTriggers(hit); }
bool Physics::autoSyncTransforms() { return Sys().autoSyncTransforms; }
void Physics::SetAutoSyncTransforms(bool on) { Sys().autoSyncTransforms = on; }
void Physics::SyncTransforms() { Sys().SyncTransforms(); }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) { Sys().world().IgnoreLayerCollision(a, b, ignore); }
bool Physics::GetIgnoreLayerCollision(int a, int b) { return Sys().world().GetIgnoreLayerCollision(a, b); }
void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    // A null on either side makes this do nothing, and makes the getter below answer false.
    if (a && b) Sys().world().IgnoreCollision(a->id(), b->id(), ignore);
}
bool Physics::GetIgnoreCollision(Collider* a, Collider* b) {
    return a && b && Sys().world().GetIgnoreCollision(a->id(), b->id());
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance, std::uint32_t mask,
                      QueryTriggerInteraction triggers) {
    QueryHit q;
    // When the world finds nothing, hit stays as the caller passed it.
    if (!World().Raycast(origin, direction, q, maxDistance, mask, triggers)) return false;
    hit = Convert(q);
    return hit.collider != nullptr;
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t mask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, mask, triggers);
}
bool Physics::Linecast(const Vector3& from, const Vector3& to, RaycastHit& hit, std::uint32_t mask, QueryTriggerInteraction triggers) {
    const Vector3 d = to - from;
    const float len = d.Magnitude();
    // Equal end points have no direction, and dividing by their zero length would give no usable
    // one.
    if (len <= 0.0f) return false;
    // From (0, 0, 0) to (0, 0, 5) this casts along (0, 0, 1) with a maxDistance of 5, so the ray
    // ends at the second point.
    return Raycast(from, d / len, hit, len, mask, triggers);
}
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t mask,
                                            QueryTriggerInteraction triggers) {
    std::vector<QueryHit> hits;
    World().RaycastAll(origin, direction, hits, maxDistance, mask, triggers);
    return ConvertAll(hits);
}
bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit, float maxDistance,
                         std::uint32_t mask, QueryTriggerInteraction triggers) {
    QueryHit q;
    if (!World().SphereCast(origin, radius, direction, q, maxDistance, mask, triggers)) return false;
    hit = Convert(q);
    return hit.collider != nullptr;
}
std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                                               std::uint32_t mask, QueryTriggerInteraction triggers) {
    std::vector<QueryHit> hits;
    World().SphereCastAll(origin, radius, direction, hits, maxDistance, mask, triggers);
    return ConvertAll(hits);
}
std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, std::uint32_t mask, QueryTriggerInteraction triggers) {
    std::vector<ColliderId> ids;
    World().OverlapSphere(center, radius, ids, mask, triggers);
    // Overlaps carry no point or normal, so the ids are looked up directly instead of going
    // through Convert.
    std::vector<Collider*> out;
    for (ColliderId id : ids)
        if (Collider* c = Sys().ColliderOf(id)) out.push_back(c);
    return out;
}
std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation,
                                           std::uint32_t mask, QueryTriggerInteraction triggers) {
    std::vector<ColliderId> ids;
    World().OverlapBox(center, halfExtents, rotation, ids, mask, triggers);
    std::vector<Collider*> out;
    for (ColliderId id : ids)
        if (Collider* c = Sys().ColliderOf(id)) out.push_back(c);
    return out;
}

} // namespace engine
