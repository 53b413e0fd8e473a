// Wheels of PhysicsWorld: settings, the per-step vehicle update inside the
// world step, the ground cast against Bullet's objects, and sprung masses.
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/FetchAhead.h"
#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/internal/Magic.h"
#include "platform/physics/internal/Packed3.h"
#include "platform/physics/internal/TreeQuery.h"
#include "platform/physics/internal/VehicleConstraint.h"
#include "platform/physics/internal/WheelCast.h"
#include "platform/physics/internal/WorldState.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace engine {

using bt::FromBt;
using bt::ToBt;

namespace {

constexpr float kMinRadius = 0.01f;       // m
constexpr float kMinWheelMass = 0.1f;     // kg
constexpr float kMinSuspension = 0.01f;   // m
constexpr float kMinWidth = 0.01f;        // m
constexpr float kAnchorGain = 0.2f;       // share of an anchor's drift corrected per step
constexpr float kBumpGain = 0.3f;         // share of a bottomed-out wheel's sinking corrected per step
constexpr float kMaxBumpSpeed = 5.0f;     // m/s, fastest push out of the ground
constexpr float kBumpArming = 0.75f;      // share of the travel from which the bump stop is armed
constexpr float kTriangleCacheRoom = 0.3f; // m of spare room around a vehicle's cached mesh triangles

// ---- settings validation ----

struct Checker {
    const char* context;
    bool Finite(float& v, float previous, const char* field) const {
        if (std::isfinite(v)) return true;
        Log::Error(std::string(context) + ": " + field + " is not finite; kept " + std::to_string(previous) + ".");
        v = previous;
        return false;
    }
    void Positive(float& v, float previous, float minimum, const char* field) const {
        if (!Finite(v, previous, field)) return;
        if (v <= 0.0f) {
            Log::Error(std::string(context) + ": " + field + " must be above 0; got " + std::to_string(v) + ", using " +
                       std::to_string(minimum) + ".");
            v = minimum;
        } else if (v < minimum) {
            v = minimum;
        }
    }
    void NonNegative(float& v, float previous, const char* field) const {
        if (!Finite(v, previous, field)) return;
        if (v < 0.0f) {
            Log::Error(std::string(context) + ": " + field + " must be at least 0; got " + std::to_string(v) + ", using 0.");
            v = 0.0f;
        }
    }
    void Vector(Vector3& v, const Vector3& previous, const char* field) const {
        if (v.IsFinite()) return;
        Log::Error(std::string(context) + ": " + field + " is not finite; kept the previous value.");
        v = previous;
    }
    void Curve(WheelFrictionCurve& c, const char* field) const {
        if (c.IsValid()) return;
        Log::Error(std::string(context) + ": " + field +
                   " needs finite values, 0 < extremumSlip <= asymptoteSlip and values and stiffness >= 0; clamped.");
        c = c.Sanitized();
    }
};

WheelSettings Validated(const WheelSettings& in, const WheelSettings& prev, const char* context) {
    const Checker ck{context};
    WheelSettings s = in;
    ck.Vector(s.mountPosition, prev.mountPosition, "mount position");
    if (!s.mountRotation.IsFinite()) {
        Log::Error(std::string(context) + ": mount rotation is not finite; kept the previous value.");
        s.mountRotation = prev.mountRotation;
    }
    s.mountRotation = s.mountRotation.Normalized();
    ck.Vector(s.center, prev.center, "center");
    ck.Positive(s.radius, prev.radius, kMinRadius, "radius");
    ck.Positive(s.mass, prev.mass, kMinWheelMass, "mass");
    ck.Positive(s.width, prev.width, kMinWidth, "width");
    ck.Positive(s.suspensionDistance, prev.suspensionDistance, kMinSuspension, "suspensionDistance");
    ck.Finite(s.forceAppPointDistance, prev.forceAppPointDistance, "forceAppPointDistance");
    ck.NonNegative(s.suspensionSpring.spring, prev.suspensionSpring.spring, "suspensionSpring.spring");
    ck.NonNegative(s.suspensionSpring.damper, prev.suspensionSpring.damper, "suspensionSpring.damper");
    if (ck.Finite(s.suspensionSpring.targetPosition, prev.suspensionSpring.targetPosition, "suspensionSpring.targetPosition") &&
        (s.suspensionSpring.targetPosition < 0.0f || s.suspensionSpring.targetPosition > 1.0f)) {
        Log::Error(std::string(context) + ": suspensionSpring.targetPosition must be 0..1; clamped.");
        s.suspensionSpring.targetPosition = Mathf::Clamp01(s.suspensionSpring.targetPosition);
    }
    ck.Curve(s.forwardFriction, "forwardFriction");
    ck.Curve(s.sidewaysFriction, "sidewaysFriction");
    ck.NonNegative(s.wheelDampingRate, prev.wheelDampingRate, "wheelDampingRate");
    if (s.layer < 0 || s.layer > 31) {
        Log::Error(std::string(context) + ": layer must be 0..31; using 0.");
        s.layer = 0;
    }
    return s;
}

// ---- the ground cast ----

struct WheelProbe {
    wheelcast::Sweep sweep;   // world
    float travel = 0.0f;      // sweep distance to full extension; the sweep may look further
    btVector3 aabbMin, aabbMax;
    int layer = 0;
    wheelcast::Contact best;  // world
    int collider = -1;
    // The wheel's steered frame in the world (its axle is the sweep's), for the step
    // after the cast; a look-ahead leaves them unset.
    Packed3 up, forward;
    // The sweep in the frame of the mesh being tried (scratch of the vehicle pass).
    bool localActive = false;
    wheelcast::Sweep local;
    btVector3 localLo, localHi;
    wheelcast::Contact localContact;

    // Takes a contact found by collider `byCollider` as the nearest so far; its
    // point and normal in the world are `worldPoint` and `worldNormal`.
    void Take(const wheelcast::Contact& c, const btVector3& worldPoint, const btVector3& worldNormal, int byCollider) {
        best.found = true;
        best.t = c.t;
        best.point = worldPoint;
        best.normal = worldNormal;
        best.triangle = c.triangle;
        best.edge = c.edge;
        collider = byCollider;
    }
};

// Where the wheel will be at the end of the step if nothing stops it: a fast
// wheel meeting a ramp or a kerb is stopped at the surface, not inside it.
struct AheadProbe {
    bool active = false;
    WheelProbe probe;
};

// Where a wheel's tyre force goes once the vehicle's tyres are solved together.
struct TyreScatter {
    WheelState* wheel = nullptr;
    btRigidBody* ground = nullptr; // the body under the contact, if any
    bool grounded = false; // else only the spin is the solve's
    bool holdLong = false, holdLat = false;
    float load = 0.0f;
    Packed3 up, forward, side;   // the load's and the contact's directions
    Packed3 arm;                 // the force's point from the centre of mass
    btVector3 app;               // and in the world
};

bool Overlaps(const btVector3& a0, const btVector3& a1, const btVector3& b0, const btVector3& b1) {
    return a0.x() <= b1.x() && a1.x() >= b0.x() && a0.y() <= b1.y() && a1.y() >= b0.y() && a0.z() <= b1.z() && a1.z() >= b0.z();
}

struct TriangleSweeper : btTriangleCallback {
    const wheelcast::Sweep* sweep = nullptr;
    wheelcast::Contact* best = nullptr;
    void processTriangle(btVector3* t, int, int index) override { wheelcast::SweepTriangle(*sweep, t[0], t[1], t[2], index, *best); }
};

struct ConvexSweepResult : btCollisionWorld::ConvexResultCallback {
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        point = r.m_hitPointLocal;
        normal = normalInWorld ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        found = true;
        return r.m_hitFraction;
    }
    btVector3 point, normal;
    bool found = false;
};

struct RayResult : btCollisionWorld::RayResultCallback {
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
    btVector3 normal;
};

// A direction turned by an object's basis, kept while the same bits come in. The
// probes of a vehicle mostly share their directions (one suspension direction for
// all, one axle for a wheel and its look-ahead), and the wheels of a vehicle on one
// face of a box all meet it with the same normal. `Unit` makes the answer unit
// length: contact normals are used as directions of the world.
template <bool Unit>
struct LastTurn {
    btVector3 from, to;
    bool valid = false;
    const btVector3& Turn(const btMatrix3x3& basis, const btVector3& v) {
        if (!valid || !SameBits(v, from)) {
            from = v;
            to = basis * v;
            if constexpr (Unit) to.normalize();
            valid = true;
        }
        return to;
    }
    const btVector3& Turn(const PackedFrame& frame, const btVector3& v) {
        if (!valid || !SameBits(v, from)) {
            from = v;
            to = frame.Turn(Packed3::Of(v)).Bt();
            if constexpr (Unit) to.normalize();
            valid = true;
        }
        return to;
    }
};
using TurnCache = LastTurn<false>;
using NormalCache = LastTurn<true>;

// The probe's sweep in the frame whose inverse is `inv`.
wheelcast::Sweep LocalSweep(const WheelProbe& p, const btTransform& inv, TurnCache& dirs, TurnCache& axles) {
    wheelcast::Sweep local = p.sweep;
    local.start = inv * p.sweep.start;
    local.dir = dirs.Turn(inv.getBasis(), p.sweep.dir);
    local.axle = axles.Turn(inv.getBasis(), p.sweep.axle);
    return local;
}

// One shape of one collider, at its world transform xf, met by the probe's sweep
// turned into the shape's frame (`local`); the caller has found its box overlapping
// the probe's.
void CastShape(WheelProbe& p, const wheelcast::Sweep& local, const btCollisionObject* object, const btCollisionShape* shape,
               const btTransform& xf, int collider, NormalCache& normals) {
    wheelcast::Contact c;
    if (p.best.found) {
        c.found = true; // only something nearer counts
        c.t = p.best.t;
    }
    const float before = c.t;
    const bool hadBefore = c.found;
    switch (shape->getShapeType()) {
    case STATIC_PLANE_PROXYTYPE: {
        auto* plane = static_cast<const btStaticPlaneShape*>(shape);
        wheelcast::SweepPlane(local, plane->getPlaneNormal(), plane->getPlaneConstant(), c);
        break;
    }
    case BOX_SHAPE_PROXYTYPE: {
        wheelcast::SweepBox(local, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), c);
        break;
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case TERRAIN_SHAPE_PROXYTYPE: {
        const btVector3 end = local.start + local.dir * local.length;
        const float reach = std::sqrt(local.radius * local.radius + local.halfWidth * local.halfWidth) + 0.01f;
        btVector3 lo = local.start, hi = local.start;
        lo.setMin(end);
        hi.setMax(end);
        lo -= btVector3(reach, reach, reach);
        hi += btVector3(reach, reach, reach);
        TriangleSweeper cb;
        cb.sweep = &local;
        cb.best = &c;
        static_cast<const btConcaveShape*>(shape)->processAllTriangles(&cb, lo, hi);
        break;
    }
    default: {
        if (!shape->isConvex()) return;
        // Other convex shapes: Bullet's sphere sweep, then the centre-line ray.
        const btVector3 from = p.sweep.start, to = p.sweep.start + p.sweep.dir * p.sweep.length;
        btSphereShape sphere(p.sweep.radius);
        ConvexSweepResult sr;
        btCollisionWorld::objectQuerySingle(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), const_cast<btCollisionObject*>(object),
                                            shape, xf, sr, 0.0f);
        if (sr.found) {
            const float t = sr.m_closestHitFraction * p.sweep.length;
            btVector3 n = sr.normal;
            if (n.length2() > 0) n.normalize();
            const btVector3 centre = from + p.sweep.dir * t;
            const bool ground = -n.dot(p.sweep.dir) >= wheel::kMinGroundNormalDot &&
                                std::fabs((sr.point - centre).dot(p.sweep.axle)) <= p.sweep.halfWidth + 1e-4f;
            if (ground && (!p.best.found || t < p.best.t)) {
                p.best = {true, t, sr.point, n, -1, false};
                p.collider = collider;
                return;
            }
        }
        RayResult rr;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to + p.sweep.dir * p.sweep.radius),
                                        const_cast<btCollisionObject*>(object), shape, xf, rr);
        if (rr.hasHit()) {
            const float tr = rr.m_closestHitFraction * (p.sweep.length + p.sweep.radius);
            btVector3 n = rr.normal;
            if (n.dot(p.sweep.dir) > 0) n = -n;
            if (n.length2() > 0) n.normalize();
            const float t = std::max(0.0f, tr - p.sweep.radius);
            if (-n.dot(p.sweep.dir) >= wheel::kMinGroundNormalDot && (!p.best.found || t < p.best.t)) {
                p.best = {true, t, from + p.sweep.dir * tr, n, -1, false};
                p.collider = collider;
            }
        }
        return;
    }
    }
    if (c.found && (!hadBefore || c.t < before)) p.Take(c, xf * c.point, normals.Turn(xf.getBasis(), c.normal), collider);
}

struct CandidateCollector {
    const WorldState* s = nullptr;
    int ownBody = -1;
    std::uint32_t ownGroup = 0;
    std::vector<const btCollisionObject*>* out = nullptr;
    void process(const btBroadphaseProxy* proxy) const {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex3() != bt::kOwnedTag || o->getUserPointer() != s) return;
        const int body = o->getUserIndex2();
        if (body >= 0) {
            if (body == ownBody) return;
            if (ownGroup != 0 && s->bodies[static_cast<std::size_t>(body)].group == ownGroup) return;
        }
        const int c = o->getUserIndex();
        if (c >= 0) {
            const ColliderRecord& r = s->colliders[static_cast<std::size_t>(c)];
            if (r.desc.isTrigger || !r.Active()) return;
        }
        out->push_back(o);
    }
};

bool WheelMayTouch(const WorldState& s, int collider, int wheelLayer) {
    if (collider < 0) return false;
    const ColliderRecord& r = s.colliders[static_cast<std::size_t>(collider)];
    if (!r.Active() || r.desc.isTrigger) return false;
    if (!s.LayersCollide(wheelLayer, r.desc.layer)) return false;
    return !((r.desc.excludeLayers >> (wheelLayer & 31)) & 1u);
}

bool IsConcave(const btCollisionShape* shape) {
    const int t = shape->getShapeType();
    return t == TRIANGLE_MESH_SHAPE_PROXYTYPE || t == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE || t == TERRAIN_SHAPE_PROXYTYPE;
}

// A collider with an object of its own (static ground, a trigger-free prop) as all
// the probes of a vehicle meet it: its box, inverse transform, box size and whether
// the wheels' layer may touch it are worked out once for them all; a box's are kept
// from step to step while it stays as it was (`frames`).
void CastOwnObject(const WorldState& s, BoxObjectFrames& frames, const btCollisionObject* o, WheelProbe* const* probes, int n) {
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& xf = o->getWorldTransform();
    const int collider = o->getUserIndex();
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
        btVector3 aabbMin, aabbMax;
        shape->getAabb(xf, aabbMin, aabbMax);
        bool inverted = false;
        btTransform inverse;
        TurnCache dirs, axles;
        NormalCache normals;
        int layer = -1;
        bool mayTouch = false;
        for (int i = 0; i < n; ++i) {
            WheelProbe& p = *probes[i];
            if (!Overlaps(aabbMin, aabbMax, p.aabbMin, p.aabbMax)) continue;
            if (p.layer != layer) {
                layer = p.layer;
                mayTouch = WheelMayTouch(s, collider, layer);
            }
            if (!mayTouch) continue;
            if (!inverted) {
                inverse = xf.inverse();
                inverted = true;
            }
            CastShape(p, LocalSweep(p, inverse, dirs, axles), o, shape, xf, collider, normals);
        }
        return;
    }
    const BoxObjectFrame& frame = frames.For(collider, static_cast<const btBoxShape*>(shape), xf);
    const PackedFrame& toShape = frame.toShape;
    const PackedFrame& fromShape = frame.fromShape;
    TurnCache dirs, axles;
    NormalCache normals;
    // The probes go four at a time (wheelcast::SweepBoxes), each with its sweep in the
    // box's frame and what it has met so far.
    wheelcast::Sweep local[4];
    wheelcast::Contact met[4];
    WheelProbe* pending[4];
    int waiting = 0;
    auto sweepWaiting = [&] {
        wheelcast::SweepBoxes(local, met, waiting, frame.box);
        for (int k = 0; k < waiting; ++k) {
            WheelProbe& p = *pending[k];
            const wheelcast::Contact& c = met[k];
            if (c.found && (!p.best.found || c.t < p.best.t))
                p.Take(c, fromShape.Apply(Packed3::Of(c.point)).Bt(), normals.Turn(fromShape, c.normal), collider);
        }
        waiting = 0;
    };
    int layer = -1;
    bool mayTouch = false;
    const Packed3 boxMin = Packed3::Of(frame.aabbMin), boxMax = Packed3::Of(frame.aabbMax);
    for (int i = 0; i < n; ++i) {
        WheelProbe& p = *probes[i];
        // Overlaps(), the six comparisons at once.
        if ((LessEqualBits(boxMin, Packed3::Of(p.aabbMax)) & GreaterEqualBits(boxMax, Packed3::Of(p.aabbMin))) != 7u) continue;
        if (p.layer != layer) {
            layer = p.layer;
            mayTouch = WheelMayTouch(s, collider, layer);
        }
        if (!mayTouch) continue;
        // CastShape's box case, written out: every wheel on a box (a road, a ramp)
        // comes here every step, so the sweep is turned into the box's frame in
        // place, and the box meets the sweeps four at a time without the shape dispatch.
        wheelcast::Sweep& l = local[waiting];
        l.start = toShape.Apply(Packed3::Of(p.sweep.start)).Bt();
        l.dir = dirs.Turn(toShape, p.sweep.dir);
        l.axle = axles.Turn(toShape, p.sweep.axle);
        l.length = p.sweep.length;
        l.radius = p.sweep.radius;
        l.halfWidth = p.sweep.halfWidth;
        l.reach = p.sweep.reach;
        // Only something nearer counts; a contact kept writes all of `c`.
        wheelcast::Contact& c = met[waiting];
        c.found = p.best.found;
        c.t = p.best.found ? p.best.t : 0.0f;
        pending[waiting] = &p;
        if (++waiting == 4) sweepWaiting();
    }
    if (waiting > 0) sweepWaiting();
}

// The colliders of another body (children of its compound shape) against all the probes.
void CastCompound(const WorldState& s, const btCollisionObject* o, WheelProbe* const* probes, int n) {
    btVector3 aabbMin, aabbMax;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), aabbMin, aabbMax);
    btVector3 mn, mx;
    const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
    for (int k = 0; k < n; ++k) {
        WheelProbe& p = *probes[k];
        if (!Overlaps(aabbMin, aabbMax, p.aabbMin, p.aabbMax)) continue;
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            const btCollisionShape* child = compound->getChildShape(i);
            const int c = s.ColliderSlotOfShape(child);
            if (!WheelMayTouch(s, c, p.layer)) continue;
            const btTransform xf = o->getWorldTransform() * compound->getChildTransform(i);
            child->getAabb(xf, mn, mx);
            if (!Overlaps(mn, mx, p.aabbMin, p.aabbMax)) continue;
            TurnCache dirs, axles;
            NormalCache normals;
            CastShape(p, LocalSweep(p, xf.inverse(), dirs, axles), o, child, xf, c, normals);
        }
    }
}

// All the wheels of a vehicle against one triangle mesh or terrain: one walk of its
// tree over the vehicle's box into a buffer, then per wheel the faces of the
// triangles near it, then their edges where those could still win.
struct TriangleBuffer : btTriangleCallback {
    using Tri = wheelcast::Triangle;
    std::vector<Tri>* tris = nullptr;
    void processTriangle(btVector3* t, int, int index) override {
        Tri tri;
        tri.v[0] = t[0];
        tri.v[1] = t[1];
        tri.v[2] = t[2];
        tri.index = index;
        tri.Prepare();
        tris->push_back(tri);
    }
};

void CastConcave(const WorldState& s, VehicleRecord& v, const btCollisionObject* o, WheelProbe* const* probes, int n) {
    static thread_local std::vector<std::uint32_t> near; // triangles whose faces did not decide
    const int collider = o->getUserIndex();
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& xf = o->getWorldTransform();
    btVector3 omn, omx;
    shape->getAabb(xf, omn, omx);
    const btTransform inv = xf.inverse();
    btVector3 allLo(1e30f, 1e30f, 1e30f), allHi(-1e30f, -1e30f, -1e30f);
    int used = 0;
    TurnCache dirs, axles;
    for (int i = 0; i < n; ++i) {
        WheelProbe& p = *probes[i];
        p.localActive = WheelMayTouch(s, collider, p.layer) && Overlaps(omn, omx, p.aabbMin, p.aabbMax);
        if (!p.localActive) continue;
        ++used;
        wheelcast::Sweep& l = p.local;
        l = LocalSweep(p, inv, dirs, axles);
        const btVector3 end = l.start + l.dir * l.length;
        p.localLo = l.start;
        p.localHi = l.start;
        p.localLo.setMin(end);
        p.localHi.setMax(end);
        const btVector3 pad(l.reach + 0.01f, l.reach + 0.01f, l.reach + 0.01f);
        p.localLo -= pad;
        p.localHi += pad;
        allLo.setMin(p.localLo);
        allHi.setMax(p.localHi);
        p.localContact = wheelcast::Contact{};
        if (p.best.found) {
            p.localContact.found = true; // only something nearer counts
            p.localContact.t = p.best.t;
        }
    }
    if (used == 0) return;
    // Consecutive steps see nearly the same triangles: walk the tree for a box with
    // room to spare, and again only once the vehicle's box leaves it (or the ground
    // changed or moved).
    VehicleRecord::TriangleCache* cache = nullptr;
    for (VehicleRecord::TriangleCache& c : v.triangleCaches)
        if (c.object == o) cache = &c;
    if (!cache) {
        v.triangleCaches.emplace_back();
        cache = &v.triangleCaches.back();
        cache->object = o;
    }
    const bool inside = cache->valid && cache->collider == collider && cache->generation == s.colliders[static_cast<std::size_t>(collider)].generation &&
                        cache->shape == shape && cache->transform == xf && allLo.x() >= cache->lo.x() && allLo.y() >= cache->lo.y() &&
                        allLo.z() >= cache->lo.z() && allHi.x() <= cache->hi.x() && allHi.y() <= cache->hi.y() && allHi.z() <= cache->hi.z();
    if (!inside) {
        const btVector3 room(kTriangleCacheRoom, kTriangleCacheRoom, kTriangleCacheRoom);
        cache->lo = allLo - room;
        cache->hi = allHi + room;
        cache->collider = collider;
        cache->generation = s.colliders[static_cast<std::size_t>(collider)].generation;
        cache->shape = shape;
        cache->transform = xf;
        cache->valid = true;
        cache->tris.clear();
        TriangleBuffer cb;
        cb.tris = &cache->tris;
        static_cast<const btConcaveShape*>(shape)->processAllTriangles(&cb, cache->lo, cache->hi);
    }
    const std::vector<TriangleBuffer::Tri>& tris = cache->tris;
    // Any of them may need its edges: sized with the cache, not when a wheel first meets an edge.
    near.reserve(tris.size());
    for (int i = 0; i < n; ++i) {
        WheelProbe& p = *probes[i];
        if (!p.localActive) continue;
        wheelcast::Contact& c = p.localContact;
        near.clear();
        for (std::size_t k = 0; k < tris.size(); ++k) {
            const wheelcast::Triangle& t = tris[k];
            if (!Overlaps(t.lo, t.hi, p.localLo, p.localHi)) continue;
            if (!wheelcast::SweepTriangleFace(p.local, t, c)) near.push_back(static_cast<std::uint32_t>(k));
        }
        for (std::uint32_t k : near) wheelcast::SweepTriangleEdges(p.local, tris[k], c);
        if (!c.found || (p.best.found && !(c.t < p.best.t))) continue;
        p.Take(c, xf * c.point, (xf.getBasis() * c.normal).normalized(), collider);
    }
}

// 3x3 solve by Cramer's rule; false when singular.
bool Solve3(const float a[3][3], const float b[3], float x[3]) {
    auto det3 = [](const float m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const float d = det3(a);
    if (std::fabs(d) < 1e-12f) return false;
    for (int c = 0; c < 3; ++c) {
        float m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = j == c ? b[i] : a[i][j];
        x[c] = det3(m) / d;
    }
    return true;
}

} // namespace

// ============================================================== API

WheelId PhysicsWorld::CreateWheel(BodyId body, const WheelSettings& settings, const char* context) {
    WorldState& s = *state_;
    BodyRecord* b = s.Body(body);
    if (!b) {
        Log::Error(std::string(context) + ": no body to mount the wheel on; no wheel made.");
        return {};
    }
    // Validated (and so copied) before the wheel list can grow: the settings may
    // be another wheel's, read in place through GetWheelSettings.
    const WheelSettings validated = Validated(settings, WheelSettings{}, context);
    std::uint32_t slot;
    if (!s.freeWheels.empty()) {
        slot = s.freeWheels.back();
        s.freeWheels.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(s.wheels.size());
        s.wheels.emplace_back();
    }
    WheelRecord& w = s.wheels[slot];
    w.generation = w.generation + 1;
    w.alive = true;
    w.body = static_cast<int>(body.index);
    w.SetSettings(validated);
    w.inputs = WheelInputs{};
    w.state = WheelState{};
    if (b->vehicle < 0) {
        std::uint32_t v;
        if (!s.freeVehicles.empty()) {
            v = s.freeVehicles.back();
            s.freeVehicles.pop_back();
        } else {
            v = static_cast<std::uint32_t>(s.vehicles.size());
            s.vehicles.emplace_back();
        }
        VehicleRecord& vr = s.vehicles[v];
        vr = VehicleRecord{};
        vr.alive = true;
        vr.body = static_cast<int>(body.index);
        vr.constraint = std::make_unique<VehicleConstraint>(*b->rb);
        s.world->addConstraint(vr.constraint.get(), false);
        b->vehicle = static_cast<int>(v);
    }
    VehicleRecord& vr = s.vehicles[static_cast<std::size_t>(b->vehicle)];
    vr.wheels.push_back(slot);
    vr.constraint->Reserve(3 * vr.wheels.size());
    vr.sprungMassDirty = true;
    vr.seatsValid = false;
    return {slot, w.generation};
}

void PhysicsWorld::DestroyWheel(WheelId id) {
    WorldState& s = *state_;
    WheelRecord* w = s.Wheel(id);
    if (!w) return;
    BodyRecord& b = s.bodies[static_cast<std::size_t>(w->body)];
    if (b.vehicle >= 0) {
        VehicleRecord& vr = s.vehicles[static_cast<std::size_t>(b.vehicle)];
        vr.wheels.erase(std::remove(vr.wheels.begin(), vr.wheels.end(), id.index), vr.wheels.end());
        vr.sprungMassDirty = true;
        vr.seatsValid = false;
        vr.constraint->ClearRows();
        if (vr.wheels.empty()) {
            s.world->removeConstraint(vr.constraint.get());
            vr.constraint.reset();
            vr.alive = false;
            s.freeVehicles.push_back(static_cast<std::uint32_t>(b.vehicle));
            b.vehicle = -1;
        }
    }
    b.rb->activate(true);
    w->alive = false;
    ++removals_;
    w->body = -1;
    s.freeWheels.push_back(id.index);
}

bool PhysicsWorld::IsAlive(WheelId id) const { return state_->Wheel(id) != nullptr; }

WheelSettings PhysicsWorld::ValidateWheelSettings(const WheelSettings& settings, const WheelSettings& previous, const char* context) {
    return Validated(settings, previous, context);
}

void PhysicsWorld::SetWheelSettings(WheelId id, const WheelSettings& settings, const char* context) {
    WheelRecord* w = state_->Wheel(id);
    if (!w) return;
    const WheelSettings old = w->settings;
    w->SetSettings(Validated(settings, old, context));
    state_->MarkVehicleDirty(w->body);
    if (w->settings.enabled != old.enabled || !(w->settings.mountPosition == old.mountPosition))
        state_->bodies[static_cast<std::size_t>(w->body)].rb->activate(true);
}

const WheelSettings* PhysicsWorld::GetWheelSettings(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w ? &w->settings : nullptr;
}

void PhysicsWorld::SetWheelMotorTorque(WheelId id, float t) {
    if (WheelRecord* w = state_->Wheel(id)) w->inputs.motorTorque = std::isfinite(t) ? t : 0.0f;
}
void PhysicsWorld::SetWheelBrakeTorque(WheelId id, float t) {
    if (WheelRecord* w = state_->Wheel(id)) w->inputs.brakeTorque = std::isfinite(t) && t > 0.0f ? t : 0.0f;
}
void PhysicsWorld::SetWheelSteerAngle(WheelId id, float deg) {
    if (WheelRecord* w = state_->Wheel(id)) w->inputs.steerAngle = std::isfinite(deg) ? deg : 0.0f;
}
float PhysicsWorld::GetWheelMotorTorque(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w ? w->inputs.motorTorque : 0.0f;
}
float PhysicsWorld::GetWheelBrakeTorque(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w ? w->inputs.brakeTorque : 0.0f;
}
float PhysicsWorld::GetWheelSteerAngle(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w ? w->inputs.steerAngle : 0.0f;
}
float PhysicsWorld::GetWheelRpm(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w ? w->state.omega * (60.0f / (2.0f * Mathf::PI)) : 0.0f;
}
bool PhysicsWorld::IsWheelGrounded(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w && w->state.grounded;
}
bool PhysicsWorld::GetWheelGroundHit(WheelId id, WheelGroundHit& hit) const {
    const WheelRecord* w = state_->Wheel(id);
    if (!w || !w->state.grounded) {
        hit = WheelGroundHit{};
        return false;
    }
    hit = w->state.hit;
    return true;
}
const WheelGroundHit* PhysicsWorld::FindWheelGroundHit(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w && w->state.grounded ? &w->state.hit : nullptr;
}
void PhysicsWorld::GetWheelWorldPose(WheelId id, Vector3& position, Quaternion& rotation) const {
    const WheelRecord* w = state_->Wheel(id);
    if (!w) {
        position = Vector3::Zero();
        rotation = Quaternion::Identity();
        return;
    }
    const WheelSeat& seat = state_->Seat(*w);
    position = seat.centre;
    rotation = seat.mount * Quaternion::Euler(w->state.spinAngle, w->inputs.steerAngle, 0.0f);
}
Vector3 PhysicsWorld::GetWheelWorldPosition(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w ? state_->Seat(*w).centre : Vector3::Zero();
}
float PhysicsWorld::GetWheelSprungMass(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w ? w->state.sprungMass : 0.0f;
}
float PhysicsWorld::GetWheelSuspensionCompression(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w ? state_->Seat(*w).compression : 0.0f;
}
BodyId PhysicsWorld::GetWheelBody(WheelId id) const {
    const WheelRecord* w = state_->Wheel(id);
    return w ? state_->BodyHandle(w->body) : BodyId{};
}

void PhysicsWorld::ConfigureVehicleSubsteps(BodyId body, float speedThreshold, int stepsBelow, int stepsAbove) {
    BodyRecord* b = state_->Body(body);
    if (!b || b->vehicle < 0) return;
    VehicleRecord& v = state_->vehicles[static_cast<std::size_t>(b->vehicle)];
    if (!std::isfinite(speedThreshold) || speedThreshold < 0.0f || stepsBelow < 1 || stepsAbove < 1) {
        Log::Error("WheelCollider: sub-steps need a finite speed threshold >= 0 and at least one step each; clamped.");
    }
    v.speedThreshold = std::isfinite(speedThreshold) ? std::max(speedThreshold, 0.0f) : v.speedThreshold;
    v.stepsBelow = std::clamp(stepsBelow, 1, 64);
    v.stepsAbove = std::clamp(stepsAbove, 1, 64);
}

// ============================================================== the step

namespace {

void ComputeSprungMasses(WorldState& s, VehicleRecord& v) {
    v.sprungMassDirty = false;
    v.seatsValid = false; // seated with the wheels' old frames
    const BodyRecord& b = s.bodies[static_cast<std::size_t>(v.body)];
    const WheelState* first = nullptr;
    v.wheelsMountedAlike = true;
    for (std::uint32_t w : v.wheels) {
        WheelRecord& wr = s.wheels[w];
        const WheelSettings& ws = wr.settings;
        WheelState& st = wr.state;
        st.localTop = wr.mountTop - b.com;
        st.localUp = ws.mountRotation * Vector3::Up();
        st.localForward = ws.mountRotation * Vector3::Forward();
        st.localRight = ws.mountRotation * Vector3::Right();
        if (!first) first = &st;
        else if (!SameBits(first->localUp, st.localUp) || !SameBits(first->localForward, st.localForward) ||
                 !SameBits(first->localRight, st.localRight))
            v.wheelsMountedAlike = false;
    }
    const float mass = b.desc.mass;
    int n = 0;
    for (std::uint32_t w : v.wheels)
        if (s.wheels[w].settings.enabled) ++n;
    if (n == 0) return;
    // Least-change shares: as equal as possible while their centre is the body's centre of mass.
    float g[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    float sx = 0, sz = 0;
    for (std::uint32_t w : v.wheels) {
        const WheelRecord& wr = s.wheels[w];
        if (!wr.settings.enabled) continue;
        const Vector3 p = wr.mountTop - b.com;
        const float row[3] = {1.0f, p.x, p.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) g[i][j] += row[i] * row[j];
        sx += p.x;
        sz += p.z;
    }
    const float m0 = mass / static_cast<float>(n);
    const float rhs[3] = {0.0f, -m0 * sx, -m0 * sz};
    for (int i = 0; i < 3; ++i) g[i][i] += 1e-6f;
    float lambda[3] = {0, 0, 0};
    if (!Solve3(g, rhs, lambda)) lambda[0] = lambda[1] = lambda[2] = 0.0f;
    float total = 0.0f;
    for (std::uint32_t w : v.wheels) {
        WheelRecord& wr = s.wheels[w];
        if (!wr.settings.enabled) {
            wr.state.sprungMass = 0.0f;
            continue;
        }
        const Vector3 p = wr.mountTop - b.com;
        const float m = std::max(0.0f, m0 + lambda[0] + lambda[1] * p.x + lambda[2] * p.z);
        wr.state.sprungMass = m;
        total += m;
    }
    if (total <= 0.0f) {
        for (std::uint32_t w : v.wheels)
            if (s.wheels[w].settings.enabled) s.wheels[w].state.sprungMass = m0;
        return;
    }
    for (std::uint32_t w : v.wheels) s.wheels[w].state.sprungMass *= mass / total;
}

float WrapDegrees(float a) {
    if (!(a > -1e6f && a < 1e6f)) return 0.0f;
    while (a >= 360.0f) a -= 360.0f;
    while (a < 0.0f) a += 360.0f;
    return a;
}

bool InputsChanged(const WheelInputs& a, const WheelInputs& b) {
    return a.motorTorque != b.motorTorque || a.brakeTorque != b.brakeTorque || a.steerAngle != b.steerAngle;
}

btVector3 GroundVelocity(const WorldState& s, int body, const btVector3& at) {
    if (body < 0) return btVector3(0, 0, 0);
    const btRigidBody& rb = *s.bodies[static_cast<std::size_t>(body)].rb;
    return rb.getVelocityInLocalPoint(at - rb.getCenterOfMassPosition());
}

// What the step of vehicle k + 2 reads, asked for in stages while vehicle k is
// stepped: each stage follows pointers the stage before brought in, so every
// request is for an address already known. Vehicle k + 4's record; k + 3's wheel
// list, body record and constraint; k + 2's rigid body and what the step reads
// of its wheel records. Asked for only one vehicle ahead, the wheel records were
// often still on their way when their step began.
void FetchVehiclesAhead(const WorldState& s, std::size_t k) {
    const std::size_t n = s.vehicles.size();
    if (k + 4 < n) FetchLines(&s.vehicles[k + 4], kVehicleStepBytes);
    if (k + 3 < n && s.vehicles[k + 3].alive) {
        const VehicleRecord& v = s.vehicles[k + 3];
        FetchLines(v.wheels.data(), v.wheels.size() * sizeof(std::uint32_t));
        FetchLines(&s.bodies[static_cast<std::size_t>(v.body)], sizeof(BodyRecord));
        FetchLines(v.constraint.get(), sizeof(VehicleConstraint));
    }
    if (k + 2 < n && s.vehicles[k + 2].alive) {
        const VehicleRecord& v = s.vehicles[k + 2];
        FetchLines(s.bodies[static_cast<std::size_t>(v.body)].rb.get(), sizeof(btRigidBody));
        for (std::uint32_t w : v.wheels) FetchLines(&s.wheels[w], kWheelStepBytes);
    }
}

// The step's working room for one vehicle at a time, grown only for a vehicle with
// more wheels than any before it: a vehicle's step then only takes the pointers.
struct VehicleScratch {
    std::vector<const btCollisionObject*> candidates;
    std::vector<WheelProbe> probes;
    std::vector<AheadProbe> ahead;
    std::vector<WheelProbe*> castList; // every wheel's probe and look-ahead
    std::vector<TyreInput> tyreIn;
    std::vector<TyreOutput> tyreOut;
    std::vector<TyreScatter> tyreScatter;
    std::size_t wheels = 0;

    void Fit(std::size_t n) {
        if (n <= wheels) return;
        probes.resize(n);
        ahead.resize(n);
        castList.resize(2 * n);
        tyreIn.resize(n);
        tyreOut.resize(n);
        tyreScatter.resize(n);
        wheels = n;
    }
};

} // namespace

void WorldState::StepVehicles(float dt) {
    static thread_local VehicleScratch scratch;
    std::vector<const btCollisionObject*>& candidates = scratch.candidates;
    // Fewer vehicles stay in the caches from one step to the next.
    const bool fetchAhead = vehicles.size() >= kFetchAheadFrom;
    for (std::size_t k = 0; k < vehicles.size(); ++k) {
        if (fetchAhead) FetchVehiclesAhead(*this, k);
        VehicleRecord& v = vehicles[k];
        if (!v.alive) continue;
        BodyRecord& b = bodies[static_cast<std::size_t>(v.body)];
        btRigidBody& rb = *b.rb;
        v.constraint->ClearRows();
        if (v.sprungMassDirty) ComputeSprungMasses(*this, v);
        // The tables are read through plain pointers from here on: the step's many
        // stores could otherwise be taken to move them, and each look-up be made again.
        const std::size_t wheelCount = v.wheels.size();
        const std::uint32_t* const ids = v.wheels.data();
        WheelRecord* const table = wheels.data();
        if (rb.getActivationState() == ISLAND_SLEEPING) {
            bool wake = false;
            for (std::size_t i = 0; i < wheelCount; ++i) {
                const WheelRecord& wr = table[ids[i]];
                if (InputsChanged(wr.inputs, wr.state.lastInputs) || wr.inputs.motorTorque != 0.0f) wake = true;
            }
            if (!wake) continue;
            rb.activate(true);
        }
        const bool kinematic = b.desc.isKinematic;
        const btTransform& xf = rb.getWorldTransform();
        const btVector3 com = rb.getCenterOfMassPosition();
        const float speed = rb.getLinearVelocity().length();
        const int substeps = speed < v.speedThreshold ? v.stepsBelow : v.stepsAbove;

        // One sweep per wheel, one broad-phase query for all of them. Each wheel's frame
        // is turned with the body here rather than read from its seat: reading the seat
        // would cost a cache line of every wheel's record, turning it a few instructions.
        // Wheels mounted alike share their axes, turned once for them all.
        const PackedFrame frame = PackedFrame::Of(xf);
        const bool axesShared = v.wheelsMountedAlike;
        Packed3 up, fwd0, right0;
        scratch.Fit(wheelCount);
        WheelProbe* const probe = scratch.probes.data();
        AheadProbe* const aheadOf = scratch.ahead.data();
        // Convex things per wheel; meshes and terrains once for the whole vehicle.
        WheelProbe** const castList = scratch.castList.data();
        int casts = 0;
        // The per-wheel vector arithmetic below is Packed3's: btVector3's operations,
        // one register per vector.
        const Packed3 linearVelocity = Packed3::Of(rb.getLinearVelocity());
        const Packed3 angularVelocity = Packed3::Of(rb.getAngularVelocity());
        const Packed3 centreOfMass = Packed3::Of(com);
        const Packed3 gravity = Packed3::Of(world->getGravity());
        const Packed3 linearFactor = Packed3::Of(rb.getLinearFactor());
        Packed3 allMin(1e30f, 1e30f, 1e30f), allMax(-1e30f, -1e30f, -1e30f);
        for (std::size_t i = 0; i < wheelCount; ++i) {
            WheelRecord& wr = table[ids[i]];
            const WheelSettings& ws = wr.settings;
            WheelProbe& p = probe[i];
            p.best = wheelcast::Contact{};
            p.collider = -1;
            p.layer = ws.layer;
            WheelState& ws0 = wr.state;
            if (wr.inputs.steerAngle != ws0.cachedSteer) {
                ws0.cachedSteer = wr.inputs.steerAngle;
                ws0.steerCos = std::cos(ws0.cachedSteer * Mathf::Deg2Rad);
                ws0.steerSin = std::sin(ws0.cachedSteer * Mathf::Deg2Rad);
            }
            if (i == 0 || !axesShared) {
                up = frame.Turn(Packed3::Of(ws0.localUp));
                fwd0 = frame.Turn(Packed3::Of(ws0.localForward));
                right0 = frame.Turn(Packed3::Of(ws0.localRight));
            }
            const Packed3 mountTop = frame.Apply(Packed3::Of(ws0.localTop));
            // Steering turns the wheel about its up: positive towards its right.
            p.forward = fwd0 * ws0.steerCos + right0 * ws0.steerSin;
            const Packed3 right = right0 * ws0.steerCos - fwd0 * ws0.steerSin;
            // The cast starts two radii above the top of the travel: a wheel driven into
            // rising ground within a step still finds the surface above it.
            const Packed3 start = mountTop + up * wr.headroom;
            const Packed3 dir = -up;
            p.up = up;
            p.sweep.start = start.Bt();
            p.sweep.dir = dir.Bt();
            p.travel = wr.travel;
            // A wheel dropping onto the ground looks as far below as it falls in this step.
            const Packed3 mountVelocity = linearVelocity + Cross(angularVelocity, mountTop - centreOfMass);
            const float falling = kinematic ? 0.0f : std::max(0.0f, -Dot(mountVelocity, up) * dt);
            p.sweep.length = p.travel + falling;
            p.sweep.radius = ws.radius;
            p.sweep.halfWidth = wr.halfWidth;
            p.sweep.reach = wr.reach;
            p.sweep.axle = right.Bt();
            const Packed3 end = start + dir * p.sweep.length;
            const float reach = wr.reach + 0.01f;
            const Packed3 pad(reach, reach, reach);
            const Packed3 boxMin = Min(start, end) - pad;
            const Packed3 boxMax = Max(start, end) + pad;
            p.aabbMin = boxMin.Bt();
            p.aabbMax = boxMax.Bt();
            AheadProbe& a = aheadOf[i];
            a.active = false;
            if (!ws.enabled) continue;
            castList[casts++] = &p;
            allMin = Min(allMin, boxMin);
            allMax = Max(allMax, boxMax);
            // Moving more than half a radius per step: look where the step ends too.
            const Packed3 motion = mountVelocity * dt;
            const Packed3 across = motion - dir * Dot(motion, dir);
            if (!kinematic && Length(across) > 0.5f * ws.radius) {
                // The same sweep moved on; what the cast fills in starts empty.
                a.active = true;
                a.probe.sweep = p.sweep;
                a.probe.sweep.start = (start + motion).Bt();
                a.probe.travel = p.travel;
                const Packed3 aheadMin = boxMin + motion, aheadMax = boxMax + motion;
                a.probe.aabbMin = aheadMin.Bt();
                a.probe.aabbMax = aheadMax.Bt();
                a.probe.layer = p.layer;
                a.probe.best = wheelcast::Contact{};
                a.probe.collider = -1;
                allMin = Min(allMin, aheadMin);
                allMax = Max(allMax, aheadMax);
                castList[casts++] = &a.probe;
            }
        }
        v.seatsValid = false; // the step moves what the seats were worked out from
        candidates.clear();
        if (allMin.X() <= allMax.X()) {
            CandidateCollector collect;
            collect.s = this;
            collect.ownBody = v.body;
            collect.ownGroup = b.group;
            collect.out = &candidates;
            bt::ForEachOverlappingProxy(*broadphase, allMin.Bt(), allMax.Bt(), rb.getBroadphaseHandle(),
                                        [&](const btBroadphaseProxy* proxy) { collect.process(proxy); });
        }
        for (const btCollisionObject* o : candidates) {
            if (o->getUserIndex() < 0) {
                CastCompound(*this, o, castList, casts);
            } else if (IsConcave(o->getCollisionShape())) {
                CastConcave(*this, v, o, castList, casts);
            } else {
                CastOwnObject(*this, boxFrames, o, castList, casts);
            }
        }

        // The tyres are solved together once every wheel has its contact; each wheel
        // queues its tyre and where the force goes.
        TyreInput* const tyreInput = scratch.tyreIn.data();
        TyreScatter* const scatter = scratch.tyreScatter.data();
        std::size_t tyres = 0;
        // The least body mass a tyre force is taken to move, whatever the wheel's sprung share.
        const float minMref = 0.05f * b.desc.mass / static_cast<float>(wheelCount);
        for (std::size_t i = 0; i < wheelCount; ++i) {
            WheelRecord& wr = table[ids[i]];
            const WheelSettings& ws = wr.settings;
            WheelState& st = wr.state;
            const WheelProbe& p = probe[i];
            const WheelInputs in = wr.inputs;
            st.lastInputs = in;
            if (!ws.enabled) {
                st.grounded = false;
                st.hit = WheelGroundHit{};
                st.compression = 0.0f;
                st.lateralAnchored = st.longitudinalAnchored = false;
                continue;
            }
            const WheelProbe* aheadHit = aheadOf[i].active && aheadOf[i].probe.best.found ? &aheadOf[i].probe : nullptr;

            const float r = ws.radius;
            const float d = ws.suspensionDistance;

            st.grounded = p.best.found && p.best.t <= p.travel;
            // Negative: the ground is that far below the fully extended wheel.
            const float rawCompression = p.best.found ? p.travel - p.best.t : 0.0f;
            st.compression = st.grounded ? std::clamp(rawCompression, 0.0f, d) : 0.0f;
            const Packed3 up = p.up;
            const Packed3 top = Packed3::Of(p.sweep.start) - up * wr.topFromStart;
            const Packed3 centre = top - up * (d - st.compression);
            // The collider under the contact: its body, and below its handle, read from one record.
            const bool onCollider = st.grounded && p.collider >= 0 && p.collider < static_cast<int>(colliders.size());
            const ColliderRecord* under = onCollider ? &colliders[static_cast<std::size_t>(p.collider)] : nullptr;
            st.groundBody = under ? under->body : -1;
            // The body under the contact, when it is one: taken once for its velocity and frame.
            btRigidBody* ground = st.groundBody >= 0 ? bodies[static_cast<std::size_t>(st.groundBody)].rb.get() : nullptr;

            const float mref = std::max(st.sprungMass, minMref);
            // Every field of the tyre's input is written here, grounded or not.
            TyreInput& tin = tyreInput[tyres];
            tin.vx = tin.vy = tin.load = 0.0f;
            tin.omega = st.omega;
            tin.motorTorque = in.motorTorque;
            tin.brakeTorque = in.brakeTorque;
            tin.radius = r;
            tin.inertia = wr.inertia;
            tin.dampingRate = ws.wheelDampingRate;
            tin.effectiveMass = mref;
            tin.forward = ws.forwardFriction;
            tin.sideways = ws.sidewaysFriction;
            tin.dt = dt;
            tin.substeps = substeps;
            tin.holdLongitudinal = tin.holdLateral = false;

            // Where the suspension's and the tyre's forces act, and its arm from the centre of mass.
            const Packed3 forcePoint = centre + up * wr.appOffset;
            const Packed3 forceArm = forcePoint - centreOfMass;
            const btVector3 arm = forceArm.Bt();
            // The bump stop's rows take the ground's velocity and how fast the wheel
            // closes on it; a grounded wheel also holds its patch (below).
            bool bump = false;
            Packed3 bumpGroundVelocity(0.0f, 0.0f, 0.0f);
            float closing = 0.0f;
            bool holdLong = false, holdLat = false;
            float lo = 0.0f, hi = 0.0f, maxY = 0.0f;
            Packed3 groundAtContact(0.0f, 0.0f, 0.0f);
            btVector3 bf, bs, drift(0, 0, 0);

            st.posePlanes = 0;
            if (!st.grounded) {
                st.hit = WheelGroundHit{};
                st.lateralAnchored = st.longitudinalAnchored = false;
                scatter[tyres] = TyreScatter{};
                scatter[tyres++].wheel = &st;
                auto keepPlane = [&](const wheelcast::Contact& c) {
                    st.posePlanePoint[st.posePlanes] = FromBt(c.point);
                    st.posePlaneNormal[st.posePlanes] = FromBt(c.normal);
                    st.posePlaneEdge[st.posePlanes] = c.edge;
                    ++st.posePlanes;
                };
                if (p.best.found) keepPlane(p.best);
                if (aheadHit) keepPlane(aheadHit->best);
                if (p.best.found || aheadHit) {
                    int groundBody = p.collider >= 0 ? colliders[static_cast<std::size_t>(p.collider)].body : -1;
                    if (p.best.found) bumpGroundVelocity = Packed3::Of(GroundVelocity(*this, groundBody, p.best.point));
                    closing = -Dot(linearVelocity + Cross(angularVelocity, centre - centreOfMass) - bumpGroundVelocity, up);
                    bump = true;
                }
            } else {
                const btVector3 q = p.best.point;
                const btVector3& bn = p.best.normal;
                const Vector3 n = FromBt(bn);
                const Packed3 normal = Packed3::Of(bn);
                auto groundVelocity = [&](const btVector3& at) {
                    return ground ? ground->getVelocityInLocalPoint(at - ground->getCenterOfMassPosition()) : btVector3(0, 0, 0);
                };
                const Packed3 groundAtCentre = ground ? Packed3::Of(groundVelocity(centre.Bt())) : Packed3(0.0f, 0.0f, 0.0f);
                const Packed3 bodyAtCentre = linearVelocity + Cross(angularVelocity, centre - centreOfMass);
                const float compressionSpeed = -Dot(bodyAtCentre - groundAtCentre, up);

                // Suspension: the sprung weight at the target position, plus spring and damper
                // around it; bounded so a stiff spring cannot blow up at a long step.
                const float gUp = std::max(0.0f, -Dot(gravity, up));
                const float spring = std::min(ws.suspensionSpring.spring, mref / (dt * dt));
                const float damper = std::min(ws.suspensionSpring.damper, mref / dt);
                float load = st.sprungMass * gUp + spring * (st.compression - wr.targetCompression) + damper * compressionSpeed;
                if (!(load > 0.0f)) load = 0.0f;
                tin.load = load;

                // Contact frame in the ground plane.
                const Packed3& forward = p.forward;
                Packed3 fwdG = forward - normal * Dot(forward, normal);
                if (Dot(fwdG, fwdG) < 1e-8f) fwdG = Cross(Packed3::Of(p.sweep.axle), normal);
                fwdG = Normalized(fwdG);
                const Packed3 sideG = Normalized(Cross(normal, fwdG));
                if (ground) groundAtContact = Packed3::Of(groundVelocity(q));
                const Packed3 rel =
                    linearVelocity + Cross(angularVelocity, Packed3::Of(q) - centreOfMass) - groundAtContact;
                const float vx = Dot(rel, fwdG), vy = Dot(rel, sideG);
                tin.vx = vx;
                tin.vy = vy;

                const float maxX = wr.forwardGrip * load;
                maxY = wr.sidewaysGrip * load;

                // Static grip: a slow tyre's patch is held by the solver, with the
                // friction limit as the bound, instead of creeping on a speed-divided slip.
                const bool slow = std::fabs(vx) < wheel::kStaticSpeed && std::fabs(vy) < wheel::kStaticSpeed && load > 0.0f;
                holdLat = slow && !kinematic;
                lo = std::max(-maxX, (in.motorTorque - in.brakeTorque) / r);
                hi = std::min(maxX, (in.motorTorque + in.brakeTorque) / r);
                holdLong = holdLat && in.brakeTorque > std::fabs(in.motorTorque) && std::fabs(st.omega * r) < wheel::kStaticSpeed &&
                           lo < 0.0f && hi > 0.0f;
                tin.holdLateral = holdLat;
                tin.holdLongitudinal = holdLong;

                // Anchor of the patch, in the ground's frame so a moving ground carries it.
                auto toGround = [&](const btVector3& pw) {
                    if (!ground) return FromBt(pw);
                    return FromBt(ground->getWorldTransform().inverse() * pw);
                };
                auto fromGround = [&](const Vector3& pl) {
                    if (!ground) return ToBt(pl);
                    return ground->getWorldTransform() * ToBt(pl);
                };
                if (holdLat || holdLong) {
                    bf = fwdG.Bt();
                    bs = sideG.Bt();
                    if (!(st.lateralAnchored || st.longitudinalAnchored)) st.anchorLocal = toGround(q);
                    drift = fromGround(st.anchorLocal) - q;
                    drift -= bn * drift.dot(bn);
                    if (!holdLong) drift -= bf * drift.dot(bf); // rolling: only the side is held
                    if (!holdLat) drift -= bs * drift.dot(bs);
                    // Still sliding to a stop, or dragged off its anchor: hold where it is now.
                    if (drift.length() > wheel::kAnchorSlipDistance || Length(rel) > wheel::kAnchorSpeed) drift = btVector3(0, 0, 0);
                    st.anchorLocal = toGround(q + drift);
                }
                st.lateralAnchored = holdLat;
                st.longitudinalAnchored = holdLong;

                scatter[tyres++] = {&st, ground, true, holdLong, holdLat, load, up, fwdG, sideG, forceArm, forcePoint.Bt()};

                st.hit.point = FromBt(q);
                st.hit.normal = n;
                st.hit.forwardDir = fwdG.V3();
                st.hit.sidewaysDir = sideG.V3();
                st.hit.force = load;
                st.hit.collider = under && under->alive ? ColliderId{static_cast<std::uint32_t>(p.collider), under->generation} : ColliderId{};
                st.posePlanes = 1;
                st.posePlanePoint[0] = st.hit.point;
                st.posePlaneNormal[0] = n;
                st.posePlaneEdge[0] = p.best.edge;
                if (aheadHit) {
                    st.posePlanes = 2;
                    st.posePlanePoint[1] = FromBt(aheadHit->best.point);
                    st.posePlaneNormal[1] = FromBt(aheadHit->best.normal);
                    st.posePlaneEdge[1] = aheadHit->best.edge;
                }
                bumpGroundVelocity = groundAtContact;
                closing = compressionSpeed;
                bump = true;
            }
            if (kinematic || !bump) continue;

            // Solver rows of the bump stop: it acts like a rigid contact along the ground's
            // normal, armed a little before the stop (this step's own forces may still
            // push the wheel there), and speculatively for the ground the step ends on.
            if (p.best.found) {
                const float predicted = rawCompression + closing * dt;
                if (predicted > kBumpArming * d) {
                    const btVector3 bn = p.best.normal;
                    const float along = std::max(Dot(up, Packed3::Of(bn)), wheel::kMinGroundNormalDot);
                    float push = rawCompression > d ? kBumpGain * (rawCompression - d) * along / dt : -(d - rawCompression) * along / dt;
                    push = std::min(push, kMaxBumpSpeed);
                    v.constraint->AddRow({bn, arm, Dot(bumpGroundVelocity, Packed3::Of(bn)) + push, 0.0f, SIMD_INFINITY});
                }
            }
            if (aheadHit) {
                const WheelProbe& a = *aheadHit;
                const float aheadCompression = a.travel - a.best.t;
                if (aheadCompression > d) {
                    const btVector3 an = a.best.normal;
                    const float rise = (aheadCompression - d) * std::max(Dot(up, Packed3::Of(an)), wheel::kMinGroundNormalDot);
                    const btVector3 now = rb.getVelocityInLocalPoint(arm);
                    v.constraint->AddRow({an, arm, now.dot(an) + rise / dt, 0.0f, SIMD_INFINITY});
                }
            }
            // The patch held by the solver, after the bump stop.
            if (holdLong)
                v.constraint->AddRow({bf, arm, Dot(groundAtContact, Packed3::Of(bf)) + kAnchorGain * drift.dot(bf) / dt, lo * dt, hi * dt});
            if (holdLat)
                v.constraint->AddRow({bs, arm, Dot(groundAtContact, Packed3::Of(bs)) + kAnchorGain * drift.dot(bs) / dt, -maxY * dt, maxY * dt});
        }

        // All wheels share the step's sub-steps, so their tyres solve side by side.
        TyreOutput* const solved = scratch.tyreOut.data();
        SolveTyres(tyreInput, solved, static_cast<int>(tyres));
        for (std::size_t k = 0; k < tyres; ++k) {
            const TyreScatter& t = scatter[k];
            const TyreOutput& out = solved[k];
            WheelState& st = *t.wheel;
            st.omega = t.holdLong ? 0.0f : out.omega;
            st.spinAngle = WrapDegrees(st.spinAngle + st.omega * dt * Mathf::Rad2Deg);
            if (!t.grounded) continue;
            st.hit.forwardSlip = t.holdLong ? 0.0f : out.forwardSlip;
            st.hit.sidewaysSlip = t.holdLat ? 0.0f : out.sidewaysSlip;
            if (kinematic) continue;
            // rb.applyForce(force, arm), its torque's cross product in Packed3.
            const Packed3 tyreForce = t.up * t.load + t.forward * out.fx + t.side * out.fy;
            const btVector3 force = tyreForce.Bt();
            rb.applyCentralForce(force);
            rb.applyTorque(Cross(t.arm, Scale(tyreForce, linearFactor)).Bt());
            if (t.ground) {
                btRigidBody& g = *t.ground;
                if (!g.isStaticOrKinematicObject()) {
                    g.applyForce(-force, t.app - g.getCenterOfMassPosition());
                    g.activate(true);
                }
            }
        }
    }
}

namespace {

// A wheel's frame (before steering) and the top of its travel, in the world.
struct WheelFrame {
    btVector3 up, forward, right;
    btVector3 top;
};

// The wheel's compression with its frame at `frame`: the cast saw the ground where
// the step began and the body has moved since, so the wheel is seated on the
// grounds of that cast from the body's pose now, and the wheel that is drawn (and
// measured) is where the tyre now touches.
float SeatedCompression(const WheelRecord& wr, const WheelFrame& frame) {
    const WheelState& st = wr.state;
    const WheelSettings& ws = wr.settings;
    if (!ws.enabled || st.posePlanes == 0) return st.compression;
    const Packed3 up = Packed3::Of(frame.up);
    wheelcast::Sweep sweep;
    sweep.start = (Packed3::Of(frame.top) + up * wr.headroom).Bt();
    sweep.dir = (-up).Bt();
    sweep.length = wr.travel;
    sweep.radius = ws.radius;
    sweep.halfWidth = wr.halfWidth;
    sweep.reach = wr.reach;
    sweep.axle = (Packed3::Of(frame.right) * st.steerCos - Packed3::Of(frame.forward) * st.steerSin).Bt();
    // Between the ground where the step began and the one ahead: the higher holds
    // the tyre (over a crest the wheel rides the edge, not the air). Only how far
    // the tyre travels counts here, not where it touches.
    float compression = 0.0f;
    for (int k = 0; k < st.posePlanes; ++k) {
        const btVector3 point = ToBt(st.posePlanePoint[k]);
        float t;
        bool found;
        if (st.posePlaneEdge[k]) {
            found = wheelcast::PointDistance(sweep, point, t);
        } else {
            const btVector3 n = ToBt(st.posePlaneNormal[k]);
            found = wheelcast::PlaneDistance(sweep, n, Dot(Packed3::Of(n), Packed3::Of(point)), t);
        }
        if (found) compression = std::max(compression, sweep.length - t);
    }
    return std::clamp(compression, 0.0f, ws.suspensionDistance);
}

} // namespace

void WorldState::SeatWheels(VehicleRecord& v) {
    // Done on demand: wheels nobody looks at cost nothing; the others are seated
    // together, on their body's transform.
    // Each wheel's seat reads most of its record, and the first pose query of a
    // vehicle in a frame finds them all cold: asked for together, before the first
    // is worked on, they come in at once rather than one wheel after another. Fewer
    // vehicles stay in the caches.
    if (vehicles.size() >= kFetchAheadFrom)
        for (std::uint32_t w : v.wheels) FetchLines(&wheels[w], sizeof(WheelRecord));
    const BodyRecord& b = bodies[static_cast<std::size_t>(v.body)];
    const btTransform& xf = b.rb->getWorldTransform();
    const PackedFrame frame = PackedFrame::Of(xf);
    const PackedFrame pose = PackedFrame::Of(b.pose.rotation, b.pose.position);
    // The wheels of a body are mostly mounted alike: the mount's world rotation and
    // its up are turned again only for a mount rotation of other bits.
    // The same holds for the wheel's axes in the body's frame: they are turned with
    // the body again only when they differ in their bits from the last wheel's.
    const Quaternion* lastMountRotation = nullptr;
    Quaternion mount;
    Vector3 mountUp;
    const WheelState* lastAxes = nullptr;
    WheelFrame seatFrame;
    for (std::uint32_t w : v.wheels) {
        WheelRecord& wr = wheels[w];
        const WheelState& st = wr.state;
        const WheelSettings& ws = wr.settings;
        WheelSeat& seat = wr.seat;
        if (!lastAxes || !SameBits(lastAxes->localUp, st.localUp) || !SameBits(lastAxes->localForward, st.localForward) ||
            !SameBits(lastAxes->localRight, st.localRight)) {
            seatFrame.up = frame.Turn(Packed3::Of(st.localUp)).Bt();
            seatFrame.forward = frame.Turn(Packed3::Of(st.localForward)).Bt();
            seatFrame.right = frame.Turn(Packed3::Of(st.localRight)).Bt();
            lastAxes = &st;
        }
        seatFrame.top = frame.Apply(Packed3::Of(st.localTop)).Bt();
        seat.compression = SeatedCompression(wr, seatFrame);
        // From the body's pose as the world keeps it, so a pose written between
        // steps shows at once.
        if (!lastMountRotation || std::memcmp(lastMountRotation, &ws.mountRotation, sizeof(Quaternion)) != 0) {
            lastMountRotation = &ws.mountRotation;
            mount = b.pose.rotation * ws.mountRotation;
            mountUp = mount * Vector3::Up();
        }
        seat.mount = mount;
        const Packed3 top = pose.Apply(Packed3::Of(wr.mountTop)); // b.pose.position + b.pose.rotation * wr.mountTop
        seat.centre = (top - Packed3::Of(mountUp) * (ws.suspensionDistance - seat.compression)).V3();
    }
    v.seatTransform = xf;
    v.seatPose = b.pose;
    v.seatsValid = true;
}

const WheelSeat& WorldState::Seat(const WheelRecord& wr) {
    const BodyRecord& b = bodies[static_cast<std::size_t>(wr.body)];
    VehicleRecord& v = vehicles[static_cast<std::size_t>(b.vehicle)];
    if (!v.seatsValid || !SameBits(v.seatTransform, b.rb->getWorldTransform()) || !SameBits(v.seatPose, b.pose)) SeatWheels(v);
    return wr.seat;
}

} // namespace engine
