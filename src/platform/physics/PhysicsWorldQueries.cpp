// Ray, sphere and overlap queries of PhysicsWorld.
#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/internal/Magic.h"
#include "platform/physics/internal/WorldState.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine {

using bt::FromBt;
using bt::ToBt;

namespace {

// Bounds the ray's end point: an infinite distance passes RayInputs and becomes 1e6 here, so the
// segment handed to Bullet keeps a finite length.
constexpr float kMaxQueryDistance = 1e6f;

// Decides in two stages what a query may report. MayAccept looks at a whole Bullet object before
// the costly shape test, and Accepts gives the final word on one collider. It holds the world
// state by reference, so it lives no longer than the query.
struct QueryFilter {
    const WorldState& s;
    std::uint32_t mask;
    bool triggers;

    // A slot out of range, -1 included, is refused, so callers can pass the result of a failed
    // look-up straight in.
    bool Accepts(int slot) const {
        if (slot < 0 || slot >= static_cast<int>(s.colliders.size())) return false;
        const ColliderRecord& r = s.colliders[static_cast<std::size_t>(slot)];
        if (!r.Active()) return false;
        // The layer picks one bit of the mask: layer 3 with mask 8 gives 8 >> 3 = 1 and passes.
        // The & 31 keeps the shift within the width of the mask.
        if (!((mask >> (r.desc.layer & 31)) & 1u)) return false;
        return triggers || !r.desc.isTrigger;
    }
    // The tag and the world pointer are checked first, because only on this world's own objects do
    // the user indices mean slots of its tables. An object with a collider slot is decided here; a
    // body's object is only tested for a shared layer bit, and its children go through Accepts one
    // by one later.
    bool MayAccept(const btCollisionObject* o) const {
        if (!o || o->getUserIndex3() != bt::kOwnedTag || o->getUserPointer() != &s) return false;
        if (o->getUserIndex() >= 0) return Accepts(o->getUserIndex());
        const int body = o->getUserIndex2();
        return body >= 0 && (s.bodies[static_cast<std::size_t>(body)].layerBits & mask) != 0;
    }
};

// Collide includes triggers, UseGlobal follows the world's setting, and anything else leaves them
// out.
bool HitTriggers(const WorldState& s, QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && s.queriesHitTriggers);
}

// Child index of a compound hit, or the triangle of a mesh hit.
int ShapeIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// Collects ray hits per collider: the nearest one, or one per collider.
struct RaySink {
    RaySink(const QueryFilter& f, const btVector3& a, const btVector3& b, std::vector<QueryHit>* out)
        : filter(f), from(a), to(b), all(out) {}
    // Kept by reference: the filter must outlive the sink.
    const QueryFilter& filter;
    btVector3 from, to;
    // Null selects nearest-hit mode, where best, bestFraction and found are used; otherwise hits
    // go to this list and those three stay as they are.
    std::vector<QueryHit>* all;
    QueryHit best;
    float bestFraction = 1.0f;
    bool found = false;

    // Takes a candidate at a fraction of the segment from..to, 0 being the start and 1 the end.
    // The filter is applied again here, so a hit from any path obeys the same rules.
    void Add(int slot, float fraction, btVector3 normal, int triangle) {
        if (!filter.Accepts(slot) || fraction < 0.0f || fraction > 1.0f) return;
        // Only a strictly nearer hit replaces the best; at equal fractions the first one stays.
        if (!all && found && !(fraction < bestFraction)) return;
        const btVector3 dir = to - from;
        // The reported normal faces against the ray, even when the back of a triangle was hit.
        if (normal.dot(dir) > 0) normal = -normal;
        // A zero normal stays zero, since normalizing it would divide by zero.
        if (normal.length2() > 0) normal.normalize();
        QueryHit h;
        h.point = FromBt(from.lerp(to, fraction));
        h.normal = FromBt(normal);
        // The fraction is of the whole segment: 0.25 of a 40 m ray is 10 m.
        h.distance = fraction * dir.length();
        h.collider = filter.s.ColliderHandle(slot);
        h.body = filter.s.BodyHandle(filter.s.colliders[static_cast<std::size_t>(slot)].body);
        h.triangleIndex = triangle;
        if (all) {
            // A mesh can be hit in several triangles, but the list keeps one entry per collider,
            // the nearest.
            auto it = std::find_if(all->begin(), all->end(), [&](const QueryHit& x) { return x.collider == h.collider; });
            if (it == all->end())
                all->push_back(h);
            else if (h.distance < it->distance)
                *it = h;
            return;
        }
        best = h;
        bestFraction = fraction;
        found = true;
    }
};

// Bullet's answer for one shape, handed to the sink under a known collider.
struct ShapeRayResult : btCollisionWorld::RayResultCallback {
    ShapeRayResult(RaySink& sink, int slot, bool mesh) : sink(sink), slot(slot), mesh(mesh) {
        // The default sub-simplex cast lands centimetres off on large shapes.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const int triangle = mesh && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        sink.Add(slot, r.m_hitFraction, n, triangle);
        // In nearest mode the ray is cut at this hit so that Bullet drops whatever lies behind it.
        // In list mode it keeps its length, and Add sorts out the repeats.
        if (!sink.all) m_closestHitFraction = r.m_hitFraction;
        return m_closestHitFraction;
    }
    RaySink& sink;
    int slot;
    bool mesh;
};

// Exact ray against a box centred at the origin; a ray that starts inside does not hit it.
bool RayBox(const btVector3& from, const btVector3& to, const btVector3& half, float& fraction, btVector3& normal) {
    const btVector3 d = to - from;
    // The part of the segment inside every slab tested so far, as fractions. Each axis can only
    // narrow it, and the axis that last raised t0 is the face the ray enters through.
    float t0 = 0.0f, t1 = 1.0f;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float o = from[i], v = d[i];
        // Parallel to this pair of faces there is no crossing to divide for: the start either lies
        // between them, and the axis sets no limit, or the ray misses.
        if (std::fabs(v) < 1e-12f) {
            if (o < -half[i] || o > half[i]) return false;
            continue;
        }
        // Fractions at which the ray crosses the lower and the upper face. With o = -5, v = 10 and
        // half = 1 they are 0.4 and 0.6: it enters by the lower face, so the normal's sign is -1.
        // With v negative the two come out swapped, and the sign with them.
        float a = (-half[i] - o) / v, b = (half[i] - o) / v;
        float s = -1.0f;
        if (a > b) {
            std::swap(a, b);
            s = 1.0f;
        }
        // Strictly above, with t0 starting at 0: a start on or behind the entry face sets no axis,
        // which is how a ray from inside is recognised below.
        if (a > t0) {
            t0 = a;
            axis = i;
            sign = s;
        }
        if (b < t1) t1 = b;
        // It would leave one slab before entering another, so it misses the box.
        if (t0 > t1) return false;
    }
    if (axis < 0) return false; // inside at the start
    fraction = t0;
    normal = btVector3(0, 0, 0);
    normal[axis] = sign;
    return true;
}

// Walks down through compounds to single shapes, carrying the world transform along. The slot
// names the collider of a single shape; for a compound it is not used, because each child looks up
// its own.
void RayShape(RaySink& sink, const btCollisionObject* o, const btCollisionShape* shape, const btTransform& xf, int slot) {
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            const btCollisionShape* child = compound->getChildShape(i);
            RayShape(sink, o, child, xf * compound->getChildTransform(i), sink.filter.s.ColliderSlotOfShape(child));
        }
        return;
    }
    // Tested before the shape is, so a refused collider costs no narrow-phase work.
    if (!sink.filter.Accepts(slot)) return;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        // The segment is moved into the box's frame instead of the box into the world. A rigid
        // transform keeps fractions along a segment, so f is valid for the world ray as it is;
        // only the normal has to be turned back.
        const btTransform inv = xf.inverse();
        float f;
        btVector3 n;
        if (RayBox(inv * sink.from, inv * sink.to, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), f, n))
            sink.Add(slot, f, xf.getBasis() * n, -1);
        return;
    }
    ShapeRayResult result(sink, slot, shape->isConcave());
    // Starts from the best hit of the earlier shapes, so Bullet can reject anything farther at
    // once.
    if (!sink.all && sink.found) result.m_closestHitFraction = sink.bestFraction;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), sink.from), btTransform(btQuaternion::getIdentity(), sink.to),
                                    const_cast<btCollisionObject*>(o), shape, xf, result);
}

// Feeds the objects whose boxes the ray may cross into RayShape. The inverse direction, signs and
// length belong to Bullet's base class and must be set before rayTest, which reads them for its
// box tests.
struct RayBroadphase : btBroadphaseRayCallback {
    explicit RayBroadphase(RaySink& sink) : sink(sink) {
        btVector3 dir = sink.to - sink.from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            // A zero component has no inverse; the large value stands for a slab that is never
            // crossed along that axis.
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        // The inverses come from the unit direction, so the limit is in units of length: 40 for a
        // 40 m ray, not 1.
        m_lambda_max = dir.dot(sink.to - sink.from);
    }
    // Returning true goes on to the next object. Objects do not come in order of distance, so the
    // first hit cannot end the walk.
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!sink.filter.MayAccept(o)) return true;
        const int slot = o->getUserIndex() >= 0 ? o->getUserIndex() : -1;
        RayShape(sink, o, o->getCollisionShape(), o->getWorldTransform(), slot);
        return true;
    }
    RaySink& sink;
};

// Receives Bullet's hits for a swept sphere. It follows the same two modes as RaySink: with a list
// it keeps the nearest hit of each collider, without one only the nearest of all.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    SweepCollector(const QueryFilter& f, const btVector3& from, const btVector3& to, float radius, std::vector<QueryHit>* all)
        : filter(f), from(from), to(to), radius(radius), all(all) {}
    // Replaces Bullet's own group and mask test, so the query's layer mask alone decides by layer.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.MayAccept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        // A sphere that starts inside a collider does not report it.
        if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;
        const btCollisionObject* o = r.m_hitCollisionObject;
        const int index = ShapeIndex(r.m_localShapeInfo);
        // The index means two things: on an object with its own collider it is a triangle, on a
        // body's compound it is the child. Only the second may be used to find the collider, hence
        // the -1 for the first.
        const int slot = filter.s.ColliderSlotOf(o, o->getUserIndex() >= 0 ? -1 : index);
        // Returning the unchanged fraction leaves the sweep at its length, so colliders behind a
        // refused one are still found.
        if (!filter.Accepts(slot)) return m_closestHitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const btVector3 dir = to - from;
        if (n.dot(dir) > 0) n = -n;
        if (n.length2() > 0) n.normalize();
        QueryHit h;
        h.point = FromBt(r.m_hitPointLocal);
        h.normal = FromBt(n);
        // How far the sphere's centre travels, not the distance to the contact point: a 20 m sweep
        // stopped at 0.3 gives 6 m.
        h.distance = r.m_hitFraction * dir.length();
        h.collider = filter.s.ColliderHandle(slot);
        h.body = filter.s.BodyHandle(filter.s.colliders[static_cast<std::size_t>(slot)].body);
        h.triangleIndex = o->getUserIndex() >= 0 ? index : -1;
        if (all) {
            auto it = std::find_if(all->begin(), all->end(), [&](const QueryHit& x) { return x.collider == h.collider; });
            if (it == all->end())
                all->push_back(h);
            else if (h.distance < it->distance)
                *it = h;
            // The fraction is not shortened in list mode, so farther colliders still report.
            // Neither is found set; callers go by the list.
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        best = h;
        found = true;
        return r.m_hitFraction;
    }
    const QueryFilter& filter;
    btVector3 from, to;
    float radius;
    std::vector<QueryHit>* all;
    QueryHit best;
    bool found = false;
};

// Gathers the colliders that touch the probe, each once, from the contact points Bullet generates
// for each pair.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    OverlapCollector(const QueryFilter& f, const btCollisionObject* probe, std::vector<ColliderId>& out)
        : filter(f), probe(probe), out(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.MayAccept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                             int, int) override {
        // Bullet also reports points that are close but still apart, with a positive distance.
        // Exactly 0 counts as touching.
        if (cp.getDistance() > 0.0f) return 0;
        // Bullet may put the probe on either side of the pair.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
        int slot = -1;
        // The shape in contact can be a part, such as one triangle of a mesh, that no collider
        // owns. The wrappers are climbed until a shape is known to the world; failing that, the
        // object's own collider is taken.
        for (const btCollisionObjectWrapper* p = other; p && slot < 0; p = p->m_parent)
            slot = filter.s.ColliderSlotOfShape(p->getCollisionShape());
        if (slot < 0) slot = filter.s.ColliderSlotOf(other->getCollisionObject(), -1);
        if (!filter.Accepts(slot)) return 0;
        const ColliderId id = filter.s.ColliderHandle(slot);
        // One pair can yield several contact points, so the handle is looked for before it is
        // added.
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
        return 0;
    }
    const QueryFilter& filter;
    const btCollisionObject* probe;
    std::vector<ColliderId>& out;
};

// Common entry check of the ray and sphere casts. The end points are written only on success; a
// direction that normalizes to zero is refused, since it gives no segment to test.
bool RayInputs(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from, btVector3& to) {
    if (!origin.IsFinite() || !direction.IsFinite() || std::isnan(maxDistance) || maxDistance <= 0.0f) return false;
    const Vector3 d = direction.Normalized();
    if (d.SqrMagnitude() == 0.0f) return false;
    const float len = std::min(maxDistance, kMaxQueryDistance);
    from = ToBt(origin);
    to = ToBt(origin + d * len);
    return true;
}

// Equal distances are ordered by collider index, so the result does not depend on the order in
// which the broad phase visits objects.
void SortHits(std::vector<QueryHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const QueryHit& a, const QueryHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.collider.index < b.collider.index;
    });
}

} // namespace

// When nothing is hit or the input is refused, the caller's hit keeps its old contents.
bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, QueryHit& hit, float maxDistance,
                           std::uint32_t layerMask, QueryTriggerInteraction triggers) const {
    btVector3 from, to;
    if (!RayInputs(origin, direction, maxDistance, from, to)) return false;
    const QueryFilter filter{*state_, layerMask, HitTriggers(*state_, triggers)};
    RaySink sink(filter, from, to, nullptr);
    RayBroadphase broad(sink);
    state_->broadphase->rayTest(from, to, broad);
    if (!sink.found) return false;
    hit = sink.best;
    return true;
}

int PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<QueryHit>& hits, float maxDistance,
                             std::uint32_t layerMask, QueryTriggerInteraction triggers) const {
    // Cleared before the inputs are checked, so refused input leaves an empty list and not the
    // last query's hits.
    hits.clear();
    btVector3 from, to;
    if (!RayInputs(origin, direction, maxDistance, from, to)) return 0;
    const QueryFilter filter{*state_, layerMask, HitTriggers(*state_, triggers)};
    RaySink sink(filter, from, to, &hits);
    RayBroadphase broad(sink);
    state_->broadphase->rayTest(from, to, broad);
    SortHits(hits);
    return static_cast<int>(hits.size());
}

namespace {
// Shared body of both sphere casts: the caller passes either best or all. The return value tells
// of a hit only in nearest mode; with a list it is false even when hits were gathered.
bool Sweep(const WorldState& s, const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
           std::uint32_t mask, QueryTriggerInteraction triggers, QueryHit* best, std::vector<QueryHit>* all) {
    btVector3 from, to;
    if (!RayInputs(origin, direction, maxDistance, from, to) || !std::isfinite(radius) || radius <= 0.0f) return false;
    const QueryFilter filter{s, mask, HitTriggers(s, triggers)};
    btSphereShape sphere(radius);
    SweepCollector c(filter, from, to, radius, all);
    s.world->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to), c);
    if (best && c.found) *best = c.best;
    return c.found;
}
} // namespace

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, QueryHit& hit, float maxDistance,
                              std::uint32_t layerMask, QueryTriggerInteraction triggers) const {
    return Sweep(*state_, origin, radius, direction, maxDistance, layerMask, triggers, &hit, nullptr);
}

int PhysicsWorld::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction, std::vector<QueryHit>& hits,
                                float maxDistance, std::uint32_t layerMask, QueryTriggerInteraction triggers) const {
    hits.clear();
    // The result is ignored on purpose: in list mode the size of the list is the answer.
    Sweep(*state_, origin, radius, direction, maxDistance, layerMask, triggers, nullptr, &hits);
    SortHits(hits);
    return static_cast<int>(hits.size());
}

namespace {
// The probe is a temporary object that is never added to the world; contactTest only borrows its
// shape and transform. It carries no owner tag, so the filter could not take it for a collider.
int Overlap(const WorldState& s, btCollisionShape& shape, const btTransform& at, std::vector<ColliderId>& out, std::uint32_t mask,
            QueryTriggerInteraction triggers) {
    out.clear();
    const QueryFilter filter{s, mask, HitTriggers(s, triggers)};
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(at);
    OverlapCollector c(filter, &probe, out);
    s.world->contactTest(&probe, c);
    // Sorted by index so that the same overlaps come out in the same order.
    std::sort(out.begin(), out.end(), [](ColliderId a, ColliderId b) { return a.index < b.index; });
    return static_cast<int>(out.size());
}
} // namespace

int PhysicsWorld::OverlapSphere(const Vector3& center, float radius, std::vector<ColliderId>& out, std::uint32_t layerMask,
                                QueryTriggerInteraction triggers) const {
    out.clear();
    if (!center.IsFinite() || !std::isfinite(radius) || radius <= 0.0f) return 0;
    btSphereShape sphere(radius);
    return Overlap(*state_, sphere, btTransform(btQuaternion::getIdentity(), ToBt(center)), out, layerMask, triggers);
}

int PhysicsWorld::OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation,
                             std::vector<ColliderId>& out, std::uint32_t layerMask, QueryTriggerInteraction triggers) const {
    out.clear();
    if (!center.IsFinite() || !halfExtents.IsFinite() || !rotation.IsFinite()) return 0;
    // Negative half extents are read as their size, so (-1, 2, 3) is the box (1, 2, 3); a zero on
    // any axis is refused below.
    const Vector3 h(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z));
    if (h.x <= 0.0f || h.y <= 0.0f || h.z <= 0.0f) return 0;
    btBoxShape box(ToBt(h));
    // The margin must fit inside the box: at most 0.01, and at most half of the thinnest half
    // extent. A half extent of 0.004 gives 0.002. Bullet's box takes the margin out of its core,
    // so the outer size stays the same.
    box.setMargin(std::min(0.01f, 0.5f * std::min(h.x, std::min(h.y, h.z))));
    return Overlap(*state_, box, btTransform(ToBt(rotation.Normalized()), ToBt(center)), out, layerMask, triggers);
}


// ============================================================== collider geometry

namespace {

// Where the collider's Bullet shape sits in the world.
btTransform ShapeFrame(const WorldState& s, const ColliderRecord& r) {
    // Read from right to left: the shape's build offset, then the collider's place on the body,
    // then the body's pose as the world keeps it. A collider without a body has its world pose
    // instead.
    if (r.body >= 0) return ToBt(s.bodies[static_cast<std::size_t>(r.body)].pose) * ToBt(r.localPose) * r.build.offset;
    return ToBt(r.worldPose) * r.build.offset;
}

// Widens the box to take in one local point; mn and mx must start as an inverted box or hold
// earlier points.
void Grow(const btTransform& t, const btVector3& local, btVector3& mn, btVector3& mx) {
    const btVector3 p = t * local;
    mn.setMin(p);
    mx.setMax(p);
}

} // namespace

// For an unknown or inactive collider it returns false and leaves mn and mx alone.
bool PhysicsWorld::GetColliderBounds(ColliderId id, Vector3& mn, Vector3& mx) const {
    const ColliderRecord* r = state_->Collider(id);
    if (!r || !r->Active()) return false;
    const btTransform t = ShapeFrame(*state_, *r);
    const btCollisionShape* shape = r->build.shape.get();
    // An inverted box, so that the first point grown into it sets both corners.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    // Bullet's box of a hull carries its margin twice and is the box of a box once
    // turned: measure the authored geometry instead.
    switch (r->desc.shape.type) {
    case ShapeType::Box: {
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        // Each row of the absolute rotation, dotted with the half extents, gives the reach along
        // that world axis. A unit half-extent cube turned 45 degrees about y reaches 0.707 + 0.707
        // = 1.414 along x.
        const btMatrix3x3 m = t.getBasis().absolute();
        const btVector3 e(m[0].dot(half), m[1].dot(half), m[2].dot(half));
        lo = t.getOrigin() - e;
        hi = t.getOrigin() + e;
        break;
    }
    case ShapeType::Sphere: {
        const btScalar radius = static_cast<const btSphereShape*>(shape)->getRadius();
        lo = t.getOrigin() - btVector3(radius, radius, radius);
        hi = t.getOrigin() + btVector3(radius, radius, radius);
        break;
    }
    case ShapeType::Capsule: {
        const auto* c = static_cast<const btCapsuleShape*>(shape);
        const btScalar radius = c->getRadius();
        // The centre of one cap; the other is its mirror image. Boxing the two centres and adding
        // the radius is exact for any rotation, because the caps are spheres.
        btVector3 end(0, 0, 0);
        end[c->getUpAxis()] = c->getHalfHeight();
        const btVector3 a = t * end, b = t * -end, rr(radius, radius, radius);
        lo = a;
        lo.setMin(b);
        hi = a;
        hi.setMax(b);
        lo -= rr;
        hi += rr;
        break;
    }
    case ShapeType::ConvexMesh:
    case ShapeType::ConcaveMesh:
        // The shape that was built decides, not the authored type: a hull supplies its own points,
        // anything else the stored vertices.
        if (shape->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE) {
            const auto* hull = static_cast<const btConvexHullShape*>(shape);
            for (int i = 0; i < hull->getNumPoints(); ++i) Grow(t, hull->getUnscaledPoints()[i], lo, hi);
        } else {
            const std::vector<float>& v = r->build.vertexStore;
            // Three floats make a vertex, and the bound drops an incomplete one at the end: 7
            // floats give 2 vertices.
            for (std::size_t i = 0; i + 2 < v.size(); i += 3) Grow(t, btVector3(v[i], v[i + 1], v[i + 2]), lo, hi);
        }
        break;
    case ShapeType::Terrain:
    case ShapeType::Plane: shape->getAabb(t, lo, hi); break;
    }
    mn = FromBt(lo);
    mx = FromBt(hi);
    return true;
}

// Works in the shape's own frame and turns the answer back. A point inside a solid shape is its
// own closest point. Meshes that are not hulls, terrains and planes answer with their bounding
// box, and so does a hull whose distance solve fails.
bool PhysicsWorld::ClosestPointOnCollider(ColliderId id, const Vector3& point, Vector3& closest) const {
    const ColliderRecord* r = state_->Collider(id);
    if (!r || !r->Active() || !point.IsFinite()) return false;
    const btTransform t = ShapeFrame(*state_, *r);
    const btCollisionShape* shape = r->build.shape.get();
    const btVector3 p = ToBt(point);
    const btVector3 local = t.invXform(p);
    switch (r->desc.shape.type) {
    case ShapeType::Box: {
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        btVector3 q = local;
        // Clamps each axis to the box: with half extents of 1, local (5, 0.5, 0) becomes (1, 0.5,
        // 0), and a point inside does not move.
        q.setMax(-half);
        q.setMin(half);
        closest = FromBt(t * q);
        return true;
    }
    case ShapeType::Sphere: {
        const btScalar radius = static_cast<const btSphereShape*>(shape)->getRadius();
        const btScalar d = local.length();
        // The inside test comes first and also keeps a point at the centre, where d is 0, away
        // from the division. Outside, the point is pulled to the surface: d = 4 with radius 1
        // scales it by 0.25.
        closest = d <= radius ? point : FromBt(t * (local * (radius / d)));
        return true;
    }
    case ShapeType::Capsule: {
        const auto* c = static_cast<const btCapsuleShape*>(shape);
        const int axis = c->getUpAxis();
        btVector3 onAxis(0, 0, 0);
        // The nearest point of the segment between the cap centres; from there on the capsule is a
        // sphere around that point.
        onAxis[axis] = std::clamp(local[axis], -c->getHalfHeight(), c->getHalfHeight());
        const btVector3 out = local - onAxis;
        const btScalar d = out.length();
        closest = d <= c->getRadius() ? point : FromBt(t * (onAxis + out * (c->getRadius() / d)));
        return true;
    }
    case ShapeType::ConvexMesh:
    case ShapeType::ConcaveMesh:
        if (shape->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE) {
            btGjkEpaSolver2::sResults res;
            // The query point goes in as a sphere of radius 0, so the distance is the point's own;
            // zero or less means it is on or in the hull.
            const btScalar d = btGjkEpaSolver2::SignedDistance(p, 0.0f, static_cast<const btConvexShape*>(shape), t, res);
            if (d <= 0.0f) {
                closest = point;
                return true;
            }
            // A solve that did not converge returns a huge distance; it is dropped here and the
            // bounds answer instead.
            if (d < BT_LARGE_FLOAT && bt::IsFinite(res.witnesses[0])) {
                closest = FromBt(res.witnesses[0]);
                return true;
            }
        }
        break;
    case ShapeType::Terrain:
    case ShapeType::Plane: break;
    }
    // Triangle soups and terrains have no inside: their bounds answer.
    Vector3 mn, mx;
    GetColliderBounds(id, mn, mx);
    // Clamping to the box returns a point within the bounds unchanged, even where it is off the
    // surface.
    closest = Vector3::Max(mn, Vector3::Min(mx, point));
    return true;
}

} // namespace engine
