/*
 * Runs the rigid-body simulation on top of Bullet: it owns the tables of bodies and colliders,
 * mirrors them into Bullet objects, advances them, and turns raw contact data into enter, stay and
 * exit events. Callers hold handles; the setters check the input, change the record behind the
 * handle, then rebuild or refresh the Bullet side from that record. Solid colliders on a body
 * become children of its compound shape, while static colliders and triggers get collision objects
 * of their own. A step applies queued forces and kinematic targets, lets Bullet solve, reads the
 * poses back, handles joints and then collects contacts. Slot numbers and a tag stored in Bullet's
 * user fields lead callbacks from its objects back to the records.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/BlockPool.h"
#include "platform/core/FetchAhead.h"
#include "platform/core/Log.h"
#include "platform/physics/internal/Magic.h"
#include "platform/physics/internal/SolverWorld.h"
#include "platform/physics/internal/VehicleConstraint.h"
#include "platform/physics/internal/WorldState.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {

using bt::FromBt;
using bt::ToBt;

namespace {

// Floor for a body's mass in kg. CheckedMass substitutes it for zero, negative or non-finite
// input, because Bullet treats mass 0 as an immovable body.
constexpr float kMinMass = 1e-3f;
constexpr float kContactOffset = 0.01f; // m: points this close count as touching
// All bits set, so Bullet's own group and mask test would pass for everything added with it. The
// real decision is made in OverlapFilter and CollidersMayTouch.
constexpr int kGroupAll = -1;

// Stands in wherever a collider has no material. It is built on first use and then shared by every
// world in the process.
const PhysicMaterial& DefaultMaterial() {
    static PhysicMaterial m("Default");
    return m;
}

// Gives the world state behind a Bullet object, or null for a null object or one without our tag.
// The tag is tested before the cast because the user pointer of an untagged object could be of
// another type.
WorldState* StateOf(const btCollisionObject* o) {
    return o && o->getUserIndex3() == bt::kOwnedTag ? static_cast<WorldState*>(o->getUserPointer()) : nullptr;
}

// The collider behind a wrapper: the nearest shape in the chain made by us.
int ColliderOfWrapper(const btCollisionObjectWrapper* w, WorldState*& state) {
    state = nullptr;
    // For a child of a compound, the wrapper chain runs from the child's shape up to the whole
    // body. Starting at the innermost wrapper finds the single collider that was hit, not the body
    // that carries it.
    for (const btCollisionObjectWrapper* p = w; p; p = p->m_parent) {
        const btCollisionShape* shape = p->getCollisionShape();
        if (shape && shape->getUserIndex2() == bt::kOwnedTag) {
            state = static_cast<WorldState*>(shape->getUserPointer());
            return shape->getUserIndex();
        }
    }
    // No tagged shape in the chain: fall back to the object's own user index. That is the slot for
    // a collider's own object but -1 for a body, so a caller must accept a negative result even
    // when state is set.
    if (w) {
        const btCollisionObject* o = w->getCollisionObject();
        if ((state = StateOf(o))) return o->getUserIndex();
    }
    return -1;
}

// Friction and bounce from the two colliders' materials when a contact starts.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                    int, int) {
    // Bullet calls this for objects flagged CF_CUSTOM_MATERIAL_CALLBACK. The values written into
    // the contact point are those the solver then uses, replacing the ones Bullet made from the
    // two objects' plain friction and restitution.
    WorldState* s0 = nullptr;
    WorldState* s1 = nullptr;
    const int c0 = ColliderOfWrapper(w0, s0);
    const int c1 = ColliderOfWrapper(w1, s1);
    auto material = [](WorldState* s, int c) -> const PhysicMaterial& {
        // A missing state, an index out of range or an empty material all end at the default, so
        // the combination below has two real materials to work on.
        if (s && c >= 0 && c < static_cast<int>(s->colliders.size()))
            if (PhysicMaterial* m = s->colliders[static_cast<std::size_t>(c)].desc.material.Get()) return *m;
        return DefaultMaterial();
    };
    const PhysicMaterial& a = material(s0, c0);
    const PhysicMaterial& b = material(s1, c1);
    cp.m_combinedFriction = std::max(0.0f, PhysicMaterial::Combine(a.dynamicFriction, a.frictionCombine, b.dynamicFriction, b.frictionCombine));
    // Restitution is held to 0..1, since a value above 1 would send bodies off faster than they
    // arrived and add energy with each bounce. Friction has just a lower bound of 0, so grippy
    // materials may exceed 1.
    cp.m_combinedRestitution = std::clamp(PhysicMaterial::Combine(a.bounciness, a.bounceCombine, b.bounciness, b.bounceCombine), 0.0f, 1.0f);
    return true;
}

// Child against child inside compound shapes: per-collider layers and ignored pairs.
bool OnChildPair(const btCollisionShape* a, const btCollisionShape* b) {
    // Shapes without our tag are let through. The placeholder of an empty body does carry the tag,
    // but with index -1, which CollidersMayTouch refuses, so a body with no solid collider touches
    // nothing here.
    if (!a || !b || a->getUserIndex2() != bt::kOwnedTag || b->getUserIndex2() != bt::kOwnedTag) return true;
    auto* s = static_cast<WorldState*>(a->getUserPointer());
    // Slot numbers mean something just within one world, so shapes of two different worlds cannot
    // be compared by index.
    if (s != b->getUserPointer()) return true;
    return s->CollidersMayTouch(a->getUserIndex(), b->getUserIndex());
}

// Bullet allocates through these. Its bodies, shapes and lists then come from
// the block pool, beside the components that own them and in the same large
// pages, and allocation tests see its share too. Bullet frees by address
// alone, so each block carries its size ahead of it.
std::atomic<std::uint64_t> gBackendAllocations{0};
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's pool grows by one heap block at a time, which would count
// the solver's rare growth to a new peak as the game's own allocation; on the
// plain heap its blocks are checked all the same.
void* CountedAlloc(std::size_t size) {
    // Relaxed order is enough: the counter is a statistic and no other data is published through
    // it.
    gBackendAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void CountedFree(void* p) { std::free(p); }
#else
// Bullet aligns its blocks itself when only the plain allocator is ours: it
// asks for more, skips a pointer and rounds up, which puts every object 32
// bytes into its pool block. Its 56-byte tree nodes then straddle two lines,
// and each node a broad-phase query tests costs two misses. Here the
// alignment is done with the size just ahead of the object: an object of up
// to 48 bytes shares one line with it, and a larger one starts on a line of
// its own (the pool starts blocks of 64 bytes and more on one), so a node is
// one line and a body's fields share lines as they are laid out.
struct alignas(16) BackendBlock {
    std::uint32_t bytes;  // given to the pool
    std::uint32_t offset; // of the object from the block's start
};
// 16 bytes, though the two fields take 8: the struct's alignment rounds its size up. An object
// placed right after a header is therefore 16-byte aligned as long as the block is.
constexpr std::size_t kBackendHeader = sizeof(BackendBlock);
constexpr std::size_t kLine = 64;
void* CountedAlloc(std::size_t size, int alignment) {
    gBackendAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(alignment);
    std::size_t bytes, offset;
    // Three layouts. Alignment 32 and size 100 asks for 16 + 32 + 100 = 148 bytes and fixes the
    // offset later. Alignment 16 and size 48 gives a 64-byte block with the object at 16.
    // Alignment 16 and size 56 gives 120 bytes with the object at 64.
    if (align > kBackendHeader) {
        bytes = kBackendHeader + align + size; // rounded up to the alignment below, within the block
        offset = 0;
    } else if (size <= kLine - kBackendHeader) {
        bytes = kLine;
        offset = kBackendHeader;
    } else {
        bytes = kLine + size;
        offset = kLine;
    }
    auto* block = static_cast<unsigned char*>(BlockPool::Allocate(bytes));
    if (offset == 0) {
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + kBackendHeader;
        // Rounds the first address past the header up to the alignment, which must be a power of
        // two. With a block at 0x1000 and alignment 32, start is 0x1010 and the object lands at
        // 0x1020, so the offset is 32. The offset is at most 16 + align - 1, which the size asked
        // for above covers.
        offset = ((start + align - 1) & ~(align - 1)) - reinterpret_cast<std::uintptr_t>(block);
    }
    unsigned char* object = block + offset;
    // The header sits directly before the object in all three layouts, whatever the offset, so
    // CountedFree can find it from the object's address alone.
    auto* header = reinterpret_cast<BackendBlock*>(object) - 1;
    header->bytes = static_cast<std::uint32_t>(bytes);
    header->offset = static_cast<std::uint32_t>(offset);
    return object;
}
void CountedFree(void* p) {
    if (!p) return;
    const BackendBlock* header = static_cast<const BackendBlock*>(p) - 1;
    // Both the block's start and the byte count must be the ones used at allocation, because the
    // pool is given the size back instead of looking it up.
    BlockPool::Free(static_cast<unsigned char*>(p) - header->offset, header->bytes);
}
#endif
// Set before main runs, so no block Bullet made with its own allocator is
// ever handed to ours to free.
const bool gBackendAllocatorSet = [] {
#if defined(__SANITIZE_ADDRESS__)
    btAlignedAllocSetCustom(&CountedAlloc, &CountedFree);
#else
    btAlignedAllocSetCustomAligned(&CountedAlloc, &CountedFree);
#endif
    return true;
}();

// These hooks are globals in Bullet, shared by all worlds. Installing them again for each new
// world is harmless, since the functions are the same and find their world through the user
// pointers of the shapes and objects.
void InstallCallbacks() {
    gContactAddedCallback = &OnContactAdded;
    gCompoundChildShapePairCallback = &OnChildPair;
    gCompoundCompoundChildShapePairCallback = &OnChildPair;
}

bool Finite(float v) { return std::isfinite(v); }

} // namespace

// ============================================================== state

WorldState::WorldState(PhysicsWorld& o) : owner(o) {
    // The order below matters: the dispatcher needs the configuration, and the world takes plain
    // pointers to dispatcher, broad phase, solver and configuration, so these must exist first and
    // outlive it.
    InstallCallbacks();
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    // A moving body's box in the broad phase reaches half its size ahead along its
    // motion, so a car at speed re-enters the tree every few steps, not every step.
    broadphase->setVelocityPrediction(0.5f);
    solver = std::make_unique<ImpulseSolver>();
    world = std::make_unique<SolverWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
    world->setGravity(btVector3(0, -9.81f, 0));
    filter = std::make_unique<OverlapFilter>(*this);
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    // The last argument asks for the callback at the start of each tick, before Bullet solves.
    // Passing this makes the state available to PreTick through the world's user info.
    world->setInternalTickCallback(&WorldState::PreTick, this, true);
    // A tiny sphere that fills the compound of a body without solid colliders, so the body still
    // has a shape with a valid box. One instance serves all such bodies; index -1 marks it as
    // belonging to no collider.
    placeholderShape = std::make_unique<btSphereShape>(0.01f);
    placeholderShape->setUserIndex(-1);
    placeholderShape->setUserIndex2(bt::kOwnedTag);
    placeholderShape->setUserPointer(this);
    // Row i holds the layers that layer i collides with. Every layer starts out colliding with
    // every other and with itself.
    layerMatrix.fill(0xFFFFFFFFu);
    world->getSolverInfo().m_numIterations = 10;
    // Room set aside up front lets ordinary steps fill these lists without allocating; a busier
    // scene still grows them.
    events.reserve(64);
    points.reserve(256);
    pairsNow.reserve(64);
    pairsBefore.reserve(64);
    pointsNow.reserve(256);
}

WorldState::~WorldState() {
    // Constraints before bodies, objects before their shapes.
    for (auto& v : vehicles)
        if (v.constraint) world->removeConstraint(v.constraint.get());
    for (auto& j : joints)
        if (j.constraint && !j.broken) world->removeConstraint(j.constraint.get());
    for (auto& j : joints) j.constraint.reset(); // before the stand-ins they reference
    for (auto& c : colliders)
        if (c.object && c.objectInWorld) world->removeCollisionObject(c.object.get());
    for (auto& b : bodies)
        if (b.rb) world->removeRigidBody(b.rb.get());
    vehicles.clear();
    joints.clear();
    // Destroyed here by hand, while the dispatcher, broad phase and solver it points to are still
    // alive, instead of leaving the order to the members' declaration.
    world.reset();
}

// Turns a slot back into a handle with its current generation. Slot -1, used for static colliders,
// and dead slots give the none handle, so callers can pass a collider's body field straight in.
BodyId WorldState::BodyHandle(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(bodies.size()) || !bodies[static_cast<std::size_t>(slot)].alive) return {};
    return {static_cast<std::uint32_t>(slot), bodies[static_cast<std::size_t>(slot)].generation};
}
int WorldState::ColliderSlotOfShape(const btCollisionShape* shape) const {
    if (!shape || shape->getUserIndex2() != bt::kOwnedTag || shape->getUserPointer() != this) return -1;
    return shape->getUserIndex();
}

// Finds which collider a contact belongs to. A collider's own object stores its slot as user
// index; a body stores -1 there and its own slot in index 2, and then the contact's child index
// picks the shape inside the compound. Returns -1 for foreign objects, the placeholder or an index
// out of range.
int WorldState::ColliderSlotOf(const btCollisionObject* o, int childIndex) const {
    if (!o || o->getUserIndex3() != bt::kOwnedTag || o->getUserPointer() != this) return -1;
    if (o->getUserIndex() >= 0) return o->getUserIndex();
    const int body = o->getUserIndex2();
    if (body < 0 || body >= static_cast<int>(bodies.size())) return -1;
    const btCompoundShape* compound = bodies[static_cast<std::size_t>(body)].compound.get();
    if (!compound || childIndex < 0 || childIndex >= compound->getNumChildShapes()) return -1;
    return ColliderSlotOfShape(compound->getChildShape(childIndex));
}

// The list is kept sorted so this is a binary search. The lower slot goes in the high half of the
// key, which makes the order of arguments irrelevant: slots 7 and 3 both ways give (3 << 32) | 7.
bool WorldState::PairIgnored(int a, int b) const {
    if (ignoredPairs.empty()) return false;
    const std::uint64_t lo = static_cast<std::uint64_t>(std::min(a, b)), hi = static_cast<std::uint64_t>(std::max(a, b));
    return std::binary_search(ignoredPairs.begin(), ignoredPairs.end(), (lo << 32) | hi);
}

// The exact rule for two colliders: both active, not on the same body, layers allowed by the
// matrix, neither one excluding the other's layer, and the pair not ignored. The broad phase asks
// it when both sides are single colliders, and the child-pair callback asks it inside compounds.
bool WorldState::CollidersMayTouch(int a, int b) const {
    if (a < 0 || b < 0 || a >= static_cast<int>(colliders.size()) || b >= static_cast<int>(colliders.size())) return false;
    const ColliderRecord& ca = colliders[static_cast<std::size_t>(a)];
    const ColliderRecord& cb = colliders[static_cast<std::size_t>(b)];
    if (!ca.Active() || !cb.Active()) return false;
    if (ca.body >= 0 && ca.body == cb.body) return false;
    if (!LayersCollide(ca.desc.layer, cb.desc.layer)) return false;
    // Exclusion by either side is enough to refuse the pair, hence the mirrored test on the next
    // line. Masking with 31 keeps the shift within the 32-bit mask.
    if ((ca.desc.excludeLayers >> (cb.desc.layer & 31)) & 1u) return false;
    if ((cb.desc.excludeLayers >> (ca.desc.layer & 31)) & 1u) return false;
    return !PairIgnored(a, b);
}

// Decides whether two overlapping boxes become a pair at all. For a compound body it can just
// answer whether some child might touch, so it errs on the side of letting pairs through and
// OnChildPair settles them child by child.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (StateOf(o0) != &state_ || StateOf(o1) != &state_)
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) && (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
    const int c0 = o0->getUserIndex(), c1 = o1->getUserIndex();
    const int b0 = o0->getUserIndex2(), b1 = o1->getUserIndex2();
    // A trigger riding on a body must not report that body, nor a second trigger on it.
    if (b0 >= 0 && b0 == b1) return false;
    // Applies to two whole bodies, both without a collider slot; triggers carried by jointed
    // bodies still see the other body.
    if (c0 < 0 && c1 < 0 && b0 >= 0 && b1 >= 0 && state_.JointKeepsApart(b0, b1)) return false;
    auto dynamic = [&](int b) { return b >= 0 && !state_.bodies[static_cast<std::size_t>(b)].desc.isKinematic; };
    auto trigger = [&](int c) { return c >= 0 && state_.colliders[static_cast<std::size_t>(c)].desc.isTrigger; };
    if (!dynamic(b0) && !dynamic(b1)) {
        // Static and kinematic things only meet through triggers, and only when one of them moves.
        if (!(trigger(c0) || trigger(c1)) || (b0 < 0 && b1 < 0)) return false;
    }
    // Two single colliders can be judged exactly, so the coarse layer masks below are needed just
    // when a compound body is involved.
    if (c0 >= 0 && c1 >= 0) return state_.CollidersMayTouch(c0, c1);
    // Yields the layers a side occupies and those it accepts. A body uses the unions gathered by
    // RebuildBody over its solid children; with no such child its layerBits are 0 and the pair is
    // refused.
    auto bits = [&](int c, int b, std::uint32_t& layers, std::uint32_t& with) {
        if (c >= 0) {
            const ColliderRecord& r = state_.colliders[static_cast<std::size_t>(c)];
            if (!r.Active()) return false;
            layers = 1u << (r.desc.layer & 31);
            with = state_.layerMatrix[static_cast<std::size_t>(r.desc.layer & 31)] & ~r.desc.excludeLayers;
        } else {
            const BodyRecord& r = state_.bodies[static_cast<std::size_t>(b)];
            layers = r.layerBits;
            with = r.collidesWith;
        }
        return layers != 0;
    };
    std::uint32_t l0 = 0, w0 = 0, l1 = 0, w1 = 0;
    if (!bits(c0, b0, l0, w0) || !bits(c1, b1, l1, w1)) return false;
    // Both directions must hold. A body with children on layers 0 and 5 passes against a floor
    // that accepts layer 0 but not 5; the layer 5 child is then turned away in OnChildPair.
    return (l0 & w1) && (l1 & w0);
}

// ============================================================== structure

Pose WorldState::BodyPoseFromBullet(int slot) const {
    // Bullet's origin is the centre of mass, while a Pose describes the object's frame, so the
    // rotated offset is taken off. With com (0, 1, 0), no rotation and Bullet's origin at height
    // 5, the frame is at height 4.
    const BodyRecord& b = bodies[static_cast<std::size_t>(slot)];
    const btTransform& t = b.rb->getWorldTransform();
    Pose p;
    // The state's world is always ours; it keeps the rotation for the next step's
    // prediction, which starts from this very basis unless the body is moved.
    p.rotation = FromBt(static_cast<SolverWorld&>(*world).TurnOf(*b.rb));
    p.position = FromBt(t.getOrigin()) - p.rotation * b.com;
    return p;
}

// The inverse of BodyPoseFromBullet. Bullet works out a kinematic body's velocity from the gap
// between the interpolation and world transforms, so setting both makes this a jump without
// velocity. Step sets just the world transform when it wants a moving platform to push things.
void WorldState::BodyPoseToBullet(int slot) {
    BodyRecord& b = bodies[static_cast<std::size_t>(slot)];
    btTransform t(ToBt(b.pose.rotation), ToBt(b.pose.position + b.pose.rotation * b.com));
    b.rb->setWorldTransform(t);
    b.rb->setInterpolationWorldTransform(t);
}

// Moves the separate objects riding on a body, such as its triggers, to where the body now is. It
// reads b.pose, so callers must bring that up to date first.
void WorldState::SyncCarriedObjects(int slot) {
    BodyRecord& b = bodies[static_cast<std::size_t>(slot)];
    if (b.carriedObjects == 0) return;
    // Most bodies carry no object of its own (solid colliders are compound children):
    // the body's frame is made only for the first that does.
    bool haveFrame = false;
    btTransform bodyFrame;
    for (std::uint32_t c : b.colliders) {
        ColliderRecord& r = colliders[c];
        if (!r.object || !r.objectInWorld) continue;
        if (!haveFrame) {
            bodyFrame = ToBt(b.pose);
            haveFrame = true;
        }
        r.object->setWorldTransform(bodyFrame * ToBt(r.localPose) * r.build.offset);
        // Bullet's cached box must follow the new transform, or queries and pairing would still
        // see the object at its old place.
        world->updateSingleAabb(r.object.get());
    }
}

void WorldState::RefreshFiltering(btCollisionObject* o) {
    if (o && o->getBroadphaseHandle()) world->refreshBroadphaseProxy(o);
}

// Safe to call when there is no object. The object leaves the world before it is freed, because
// the world and its broad phase hold raw pointers to it.
void WorldState::RemoveColliderObject(int slot) {
    ColliderRecord& r = colliders[static_cast<std::size_t>(slot)];
    if (r.object && r.objectInWorld) {
        world->removeCollisionObject(r.object.get());
        // A destroyed body lets go of its colliders (body -1) before their objects go:
        // its count no longer matters, and CreateBody starts the slot's from none.
        if (r.body >= 0) --bodies[static_cast<std::size_t>(r.body)].carriedObjects;
    }
    r.objectInWorld = false;
    r.object.reset();
}

// Brings a collider's own object in line with its record by throwing the old one away and making a
// new one. Starting afresh also drops the pairs the old object had, so changed layers or flags
// take effect at once.
void WorldState::RefreshCollider(int slot) {
    ColliderRecord& r = colliders[static_cast<std::size_t>(slot)];
    RemoveColliderObject(slot);
    // A solid collider on a body lives inside the body's compound and needs no object here. Static
    // colliders and triggers do.
    const bool ownObject = r.Active() && (r.body < 0 || r.desc.isTrigger);
    if (!ownObject) return;
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.build.shape.get());
    // Without this flag Bullet skips OnContactAdded and the contact would use the plain friction
    // values instead of the colliders' materials.
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (r.body < 0) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (r.desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r.object->setCollisionFlags(flags);
    r.object->setUserPointer(this);
    r.object->setUserIndex(slot);
    r.object->setUserIndex2(r.body);
    r.object->setUserIndex3(bt::kOwnedTag);
    r.object->setFriction(DefaultMaterial().dynamicFriction);
    // Triggers stay awake so resting bodies inside them keep being reported.
    if (r.desc.isTrigger) r.object->forceActivationState(DISABLE_DEACTIVATION);
    const btTransform frame = r.body >= 0 ? ToBt(bodies[static_cast<std::size_t>(r.body)].pose) * ToBt(r.localPose) : ToBt(r.worldPose);
    r.object->setWorldTransform(frame * r.build.offset);
    world->addCollisionObject(r.object.get(), kGroupAll, kGroupAll);
    r.objectInWorld = true;
    // Keeps the count in step with the objects in the world. SyncCarriedObjects trusts 0 to mean
    // there is nothing to move, and RemoveColliderObject takes the one back.
    if (r.body >= 0) ++bodies[static_cast<std::size_t>(r.body)].carriedObjects;
}

// Derives centre of mass, inertia and child placement from the solid colliders, then pushes them
// to Bullet. It relies on each collider's childIndex being current, so RebuildBody fills the
// compound before calling it.
void WorldState::UpdateMassProperties(int slot) {
    BodyRecord& b = bodies[static_cast<std::size_t>(slot)];
    // Solid colliders share the mass by volume.
    float totalVolume = 0.0f;
    Vector3 weighted;
    float minHalf = 1e9f;
    for (std::uint32_t c : b.colliders) {
        const ColliderRecord& r = colliders[c];
        if (r.childIndex < 0) continue;
        // A flat or degenerate shape can have no volume; the floor keeps its weight above zero, so
        // the divisions by totalVolume below stay defined whenever there is a solid collider.
        const float v = std::max(r.build.volume, 1e-9f);
        const Vector3 centre = r.localPose.position + r.localPose.rotation * FromBt(r.build.offset.getOrigin());
        weighted += centre * v;
        totalVolume += v;
        minHalf = std::min(minHalf, r.build.minHalfExtent);
    }
    const Vector3 oldCom = b.com;
    // The average of the shape centres, weighted by volume: volume 3 at x = 0 and volume 1 at x =
    // 4 give x = 1. A centre set by SetCenterOfMass is left alone, and a body without solid
    // colliders has its centre at its origin.
    if (!b.comExplicit) b.com = totalVolume > 0.0f ? weighted / totalVolume : Vector3::Zero();
    // The thinnest half extent later decides when continuous detection starts. It is kept at 1 cm
    // or more, and is half a metre when there is no solid collider.
    b.minHalfExtent = totalVolume > 0.0f ? std::max(minHalf, 0.01f) : 0.5f;

    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    const float mass = b.desc.mass;
    for (std::uint32_t c : b.colliders) {
        const ColliderRecord& r = colliders[c];
        if (r.childIndex < 0) continue;
        // Each shape gets mass by its share of the volume: with 8 kg and volumes 3 and 1, the
        // parts weigh 6 and 2 kg.
        const float mi = mass * std::max(r.build.volume, 1e-9f) / totalVolume;
        btVector3 local(0, 0, 0);
        r.build.shape->calculateLocalInertia(mi, local);
        const btTransform frame = ToBt(r.localPose) * r.build.offset;
        const btMatrix3x3& rot = frame.getBasis();
        btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
        // Turns the shape's own moments from its local axes into the body's axes before they are
        // added up.
        btMatrix3x3 part = rot * diag * rot.transpose();
        const btVector3 d = frame.getOrigin() - ToBt(b.com);
        const float dd = d.length2();
        // Parallel-axis term for a shape away from the centre of mass. With mi = 2 and d = (0, 3,
        // 0), dd is 9, so the shape adds 18 about x and z and nothing about y.
        btMatrix3x3 shift(dd - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), dd - d.y() * d.y(),
                          -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(), dd - d.z() * d.z());
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) tensor[i][j] += part[i][j] + mi * shift[i][j];
    }
    if (b.inertiaExplicit) {
        // Set by game code: kept until reset.
    } else if (totalVolume > 0.0f) {
        // A floor for each moment, because Bullet reads a zero moment as infinite resistance and
        // the body could not turn about that axis.
        const float floor = 1e-6f * std::max(mass, kMinMass);
        b.inertia = Vector3(std::max(tensor[0][0], floor), std::max(tensor[1][1], floor), std::max(tensor[2][2], floor));
    } else {
        b.inertia = Vector3::One() * (0.1f * mass); // a solid ball of 0.5 m
    }
    // Children sit around the centre of mass, which is Bullet's body origin.
    for (std::uint32_t c : b.colliders) {
        const ColliderRecord& r = colliders[c];
        if (r.childIndex < 0) continue;
        btTransform child = btTransform(btQuaternion::getIdentity(), ToBt(-b.com)) * ToBt(r.localPose) * r.build.offset;
        b.compound->updateChildTransform(r.childIndex, child, false);
    }
    b.compound->recalculateLocalAabb();
    // When the centre moves inside a spinning body, the velocity at the new centre differs by w x
    // shift. Spin (0, 2, 0) and shift (1, 0, 0) add (0, 0, -2), which leaves each point of the
    // body moving as before.
    if (!(oldCom == b.com) && b.rb) {
        // The object stays put; the centre of mass moves inside it.
        const btVector3 w = b.rb->getAngularVelocity();
        const btVector3 shift = ToBt(b.pose.rotation * (b.com - oldCom));
        b.rb->setLinearVelocity(b.rb->getLinearVelocity() + w.cross(shift));
    }
    // The origin handed to Bullet depends on com and the mass settings on inertia, so both are
    // sent again after the changes above. Wheels count on the same values, hence the vehicle is
    // marked too.
    BodyPoseToBullet(slot);
    ApplyBodyFlags(slot);
    MarkVehicleDirty(slot);
}

// Writes the record's whole set of options into the Bullet body. It can be called again at any
// time, so setters change one field of desc and then call this instead of patching Bullet piece by
// piece.
void WorldState::ApplyBodyFlags(int slot) {
    BodyRecord& b = bodies[static_cast<std::size_t>(slot)];
    btRigidBody& rb = *b.rb;
    int flags = rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (b.desc.isKinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        rb.setCollisionFlags(flags);
        // Zero mass means infinite mass to Bullet, so contacts cannot push a kinematic body.
        // Bullet also marks a zero-mass body static, which is why the other branch clears both
        // flags.
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        flags &= ~btCollisionObject::CF_STATIC_OBJECT;
        rb.setCollisionFlags(flags);
        rb.setMassProps(b.desc.mass, ToBt(b.inertia));
        // A threshold of 0 means the body never falls asleep. The next branch undoes that state
        // when the threshold is raised or the body stops being kinematic, since Bullet would
        // otherwise keep it awake for good.
        if (b.desc.sleepThreshold <= 0.0f) {
            rb.forceActivationState(DISABLE_DEACTIVATION);
        } else if (rb.getActivationState() == DISABLE_DEACTIVATION) {
            rb.forceActivationState(ACTIVE_TAG);
        }
        // The threshold is an energy per kilogram, v*v/2, while Bullet wants a speed: 0.005
        // becomes sqrt(0.01) = 0.1 m/s. The same number serves as the angular limit in rad/s.
        const float threshold = std::sqrt(2.0f * std::max(b.desc.sleepThreshold, 0.0f));
        rb.setSleepingThresholds(threshold, threshold);
    }
    rb.updateInertiaTensor();
    // Must follow setMassProps, as Bullet turns the acceleration into a force with the mass it has
    // at that moment. The flag keeps Bullet from giving the body the world's gravity when it is
    // added again.
    if (b.desc.useGravity) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(world->getGravity());
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    const std::uint32_t k = b.desc.constraints;
    // A factor of 0 removes the solver's effect along that world axis, and 1 leaves it free.
    rb.setLinearFactor(btVector3((k & FreezePositionX) ? 0.0f : 1.0f, (k & FreezePositionY) ? 0.0f : 1.0f, (k & FreezePositionZ) ? 0.0f : 1.0f));
    rb.setAngularFactor(btVector3((k & FreezeRotationX) ? 0.0f : 1.0f, (k & FreezeRotationY) ? 0.0f : 1.0f, (k & FreezeRotationZ) ? 0.0f : 1.0f));
    rb.setDamping(0, 0); // drag is ours: unbounded coefficients, applied per step
    if (b.desc.collisionDetectionMode != CollisionDetectionMode::Discrete && !b.desc.isKinematic) {
        // Sweeping starts once the body moves further in a step than its smallest half extent, the
        // point where it could pass through something thin. A half extent of 0.5 m is swept as a
        // sphere of radius 0.4 m. The non-discrete modes are all handled alike.
        rb.setCcdMotionThreshold(b.minHalfExtent);
        rb.setCcdSweptSphereRadius(b.minHalfExtent * 0.8f);
    } else {
        rb.setCcdMotionThreshold(0);
        rb.setCcdSweptSphereRadius(0);
    }
}

// Rebuilds the compound from the collider list and puts the body back into the world. Whatever
// changes a carried collider's shape, layer, trigger state or activity goes through here, because
// each can alter mass, pairs and the layer unions together.
void WorldState::RebuildBody(int slot) {
    BodyRecord& b = bodies[static_cast<std::size_t>(slot)];
    btCompoundShape& compound = *b.compound;
    while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    // Unions over the solid children, for the coarse test in OverlapFilter; triggers stay out,
    // since they are filtered through their own objects.
    b.layerBits = 0;
    b.collidesWith = 0;
    for (std::uint32_t c : b.colliders) {
        ColliderRecord& r = colliders[c];
        r.childIndex = -1;
        if (r.Active() && !r.desc.isTrigger) {
            r.childIndex = compound.getNumChildShapes();
            // Added at the identity for now. The right place depends on the centre of mass, which
            // UpdateMassProperties works out and then applies to all children.
            compound.addChildShape(btTransform::getIdentity(), r.build.shape.get());
            b.layerBits |= 1u << (r.desc.layer & 31);
            b.collidesWith |= layerMatrix[static_cast<std::size_t>(r.desc.layer & 31)] & ~r.desc.excludeLayers;
        }
    }
    if (compound.getNumChildShapes() == 0) compound.addChildShape(btTransform::getIdentity(), placeholderShape.get());
    UpdateMassProperties(slot);
    // Re-enter the world so pairs, islands and the body's kind are all re-evaluated.
    world->removeRigidBody(b.rb.get());
    world->addRigidBody(b.rb.get(), kGroupAll, kGroupAll);
    // Bullet assigns gravity and may change the activation state while adding a body, so the
    // record's settings are applied once more.
    ApplyBodyFlags(slot);
    // The triggers among them get their objects back with fresh filtering; for solid ones this
    // just makes sure no separate object is left.
    for (std::uint32_t c : b.colliders) RefreshCollider(static_cast<int>(c));
    b.rb->activate(true);
}

// Wakes the moving bodies whose boxes overlap the region. Needed after geometry is moved or
// removed, because a sleeping body does not notice that its support is gone and would hang in the
// air.
void WorldState::WakeBodiesNear(const btVector3& mn, const btVector3& mx) {
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* p) override {
            auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
            if (auto* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
            return true;
        }
    } waker;
    // 5 cm of margin reaches bodies resting on the surface with a small gap, whose boxes may not
    // quite overlap it.
    const btVector3 pad(0.05f, 0.05f, 0.05f);
    broadphase->aabbTest(mn - pad, mx + pad, waker);
}

// To be called when a body's mass or pose changes by other means than the simulation. Cached
// sprung masses and seats are marked stale, and the wheels let go of their anchors, which referred
// to the old placement. Bodies without a vehicle return at once.
void WorldState::MarkVehicleDirty(int bodySlot) {
    const int v = bodies[static_cast<std::size_t>(bodySlot)].vehicle;
    if (v < 0) return;
    VehicleRecord& rec = vehicles[static_cast<std::size_t>(v)];
    rec.sprungMassDirty = true;
    rec.seatsValid = false;
    for (std::uint32_t w : rec.wheels) {
        wheels[w].state.lateralAnchored = false;
        wheels[w].state.longitudinalAnchored = false;
    }
}

// ============================================================== world

PhysicsWorld::PhysicsWorld() : state_(std::make_unique<WorldState>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

Vector3 PhysicsWorld::gravity() const { return FromBt(state_->world->getGravity()); }
// Each living body is given the new value through ApplyBodyFlags, which respects those with
// gravity turned off, and is woken so that sleepers react to the change. A non-finite vector is
// refused and the old gravity stays.
void PhysicsWorld::SetGravity(const Vector3& g) {
    if (!g.IsFinite()) {
        Log::Error("PhysicsWorld: gravity must be finite; kept " + std::to_string(gravity().y) + " m/s^2 downwards.");
        return;
    }
    state_->world->setGravity(ToBt(g));
    for (std::size_t i = 0; i < state_->bodies.size(); ++i)
        if (state_->bodies[i].alive) {
            state_->ApplyBodyFlags(static_cast<int>(i));
            state_->bodies[i].rb->activate(true);
        }
}
bool PhysicsWorld::queriesHitTriggers() const { return state_->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { state_->queriesHitTriggers = hit; }
int PhysicsWorld::solverIterations() const { return state_->world->getSolverInfo().m_numIterations; }
void PhysicsWorld::SetSolverIterations(int n) { state_->world->getSolverInfo().m_numIterations = std::clamp(n, 1, 255); }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("PhysicsWorld: layer collision needs layers 0..31; got " + std::to_string(a) + " and " + std::to_string(b) + ".");
        return;
    }
    // Both rows are changed so the matrix stays symmetric: for layers 3 and 5, row 3 loses bit 5
    // and row 5 loses bit 3.
    auto& m = state_->layerMatrix;
    if (ignore) {
        m[static_cast<std::size_t>(a)] &= ~(1u << b);
        m[static_cast<std::size_t>(b)] &= ~(1u << a);
    } else {
        m[static_cast<std::size_t>(a)] |= 1u << b;
        m[static_cast<std::size_t>(b)] |= 1u << a;
    }
    // Pairs already found stand until re-filtered.
    for (std::size_t i = 0; i < state_->bodies.size(); ++i)
        if (state_->bodies[i].alive) state_->RebuildBody(static_cast<int>(i));
    // Static colliders alone: RebuildBody has already refreshed those carried by bodies.
    for (std::size_t i = 0; i < state_->colliders.size(); ++i)
        if (state_->colliders[i].alive && state_->colliders[i].body < 0) state_->RefreshCollider(static_cast<int>(i));
}
bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !state_->LayersCollide(a, b);
}
std::uint32_t PhysicsWorld::LayerCollisionMask(int layer) const {
    return layer >= 0 && layer < 32 ? state_->layerMatrix[static_cast<std::size_t>(layer)] : 0u;
}

void PhysicsWorld::IgnoreCollision(ColliderId a, ColliderId b, bool ignore) {
    ColliderRecord* ra = state_->Collider(a);
    ColliderRecord* rb = state_->Collider(b);
    // Dead handles and a collider paired with itself are skipped silently.
    if (!ra || !rb || a == b) return;
    const std::uint64_t lo = std::min(a.index, b.index), hi = std::max(a.index, b.index);
    const std::uint64_t key = (lo << 32) | hi;
    auto& v = state_->ignoredPairs;
    // Inserting at the lower bound keeps the list sorted, which PairIgnored's binary search
    // depends on, and the presence test keeps duplicates out so that one erase is enough.
    auto it = std::lower_bound(v.begin(), v.end(), key);
    const bool present = it != v.end() && *it == key;
    if (ignore && !present) v.insert(it, key);
    if (!ignore && present) v.erase(it);
    // Re-entering the world discards pairs made under the old rule. Both sides are refreshed.
    for (ColliderRecord* r : {ra, rb}) {
        if (r->body >= 0)
            state_->RebuildBody(r->body);
        else
            state_->RefreshCollider(static_cast<int>(r == ra ? a.index : b.index));
    }
}
bool PhysicsWorld::GetIgnoreCollision(ColliderId a, ColliderId b) const {
    if (!state_->Collider(a) || !state_->Collider(b)) return false;
    return state_->PairIgnored(static_cast<int>(a.index), static_cast<int>(b.index));
}

std::uint64_t PhysicsWorld::stepCount() const { return state_->steps; }
// Counts for the whole process, not for one world, because Bullet's allocator is global.
std::uint64_t PhysicsWorld::BackendAllocations() { return gBackendAllocations.load(std::memory_order_relaxed); }
const std::vector<ContactEvent>& PhysicsWorld::ContactEvents() const { return state_->events; }
const std::vector<WorldContact>& PhysicsWorld::ContactPoints() const { return state_->points; }
const std::vector<JointId>& PhysicsWorld::BrokenJoints() const { return state_->brokenJoints; }

// ============================================================== step

namespace {
// The records lie in a row the processor follows on its own; each body's Bullet
// object does not. A walk over the bodies asks for the object two bodies on.
void FetchRigidBodyAhead(const WorldState& s, std::size_t i) {
    if (i + 2 < s.bodies.size() && s.bodies[i + 2].alive) FetchLines(s.bodies[i + 2].rb.get(), sizeof(btRigidBody));
}
// After the step a body's carried colliders are looked at too (SyncCarriedObjects):
// the list of two bodies on, then whether each collider of the next has an object of its own.
void FetchCarriedAhead(const WorldState& s, std::size_t i) {
    if (i + 2 < s.bodies.size() && s.bodies[i + 2].carriedObjects > 0) {
        const std::vector<std::uint32_t>& list = s.bodies[i + 2].colliders;
        FetchLines(list.data(), list.size() * sizeof(std::uint32_t));
    }
    if (i + 1 < s.bodies.size() && s.bodies[i + 1].carriedObjects > 0)
        for (std::uint32_t c : s.bodies[i + 1].colliders) {
            FetchLines(&s.colliders[c].object, sizeof(s.colliders[c].object));
            FetchLines(&s.colliders[c].objectInWorld, sizeof(bool));
        }
}
} // namespace

void PhysicsWorld::Step(float dt) {
    // Written as a negated comparison so that NaN is rejected as well as zero and negative steps;
    // the second test turns away infinity.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    WorldState& s = *state_;
    // Kept for GetRenderPose, which needs the length of the last step to extrapolate.
    s.stepDt = dt;
    // Fewer bodies stay in the caches from one step to the next.
    const bool fetchAhead = s.bodies.size() >= kFetchAheadFrom;
    for (std::size_t i = 0; i < s.bodies.size(); ++i) {
        if (fetchAhead) FetchRigidBodyAhead(s, i);
        BodyRecord& b = s.bodies[i];
        if (!b.alive) continue;
        btRigidBody& rb = *b.rb;
        // Velocities as they were before forces and contacts. CollectContacts uses them for the
        // impact speed, because after the solve the two bodies have already stopped each other.
        b.preStepVelocity = rb.getLinearVelocity();
        b.preStepAngularVelocity = rb.getAngularVelocity();
        if (b.desc.isKinematic) {
            // A target is used up by one step. Only the world transform changes here, so Bullet
            // sees the distance travelled and gives the body a matching velocity, with which it
            // pushes and carries others.
            if (b.hasKinematicTarget) {
                b.hasKinematicTarget = false;
                rb.setWorldTransform(btTransform(ToBt(b.kinematicTarget.rotation),
                                                 ToBt(b.kinematicTarget.position + b.kinematicTarget.rotation * b.com)));
            }
            continue;
        }
        // Everything queued since the last step goes in at once and is cleared, so a force lasts
        // one step and must be added again to persist. The flag spares idle bodies these calls.
        if (b.queued) {
            rb.applyCentralForce(b.force);
            rb.applyTorque(b.torque);
            rb.applyCentralImpulse(b.impulse);
            rb.applyTorqueImpulse(b.angularImpulse);
            b.force = b.torque = b.impulse = b.angularImpulse = btVector3(0, 0, 0);
            b.queued = false;
        }
        // Dividing by 1 + drag * dt keeps the speed from changing sign however large the drag:
        // drag 10 at 0.02 s leaves 1 / 1.2 = 83 %, whereas subtracting drag * v * dt would reverse
        // the motion once drag * dt passes 1.
        if (b.desc.drag > 0.0f) rb.setLinearVelocity(rb.getLinearVelocity() * (1.0f / (1.0f + b.desc.drag * dt)));
        if (b.desc.angularDrag > 0.0f)
            rb.setAngularVelocity(rb.getAngularVelocity() * (1.0f / (1.0f + b.desc.angularDrag * dt)));
        const float w = rb.getAngularVelocity().length();
        // Scales the vector down to the limit while keeping its axis. It happens again after the
        // solve, since contacts and joints can add spin.
        if (w > b.desc.maxAngularVelocity && w > 0.0f) rb.setAngularVelocity(rb.getAngularVelocity() * (b.desc.maxAngularVelocity / w));
    }
    // Bullet adds to a joint's feedback while solving, so without this the reported load would
    // pile up from step to step.
    for (auto& j : s.joints)
        if (j.alive && j.feedback) *j.feedback = btJointFeedback();

    // Zero sub-steps tells Bullet to take dt as one single step instead of accumulating time.
    // PreTick runs inside this call, so joints and vehicles act after the forces above and before
    // the solve.
    s.world->stepSimulation(dt, 0, dt);

    for (std::size_t i = 0; i < s.bodies.size(); ++i) {
        if (fetchAhead) {
            FetchRigidBodyAhead(s, i);
            FetchCarriedAhead(s, i);
        }
        BodyRecord& b = s.bodies[i];
        if (!b.alive) continue;
        btRigidBody& rb = *b.rb;
        if (!bt::IsFinite(rb.getWorldTransform().getOrigin()) || !bt::IsFinite(rb.getLinearVelocity()) ||
            !bt::IsFinite(rb.getAngularVelocity())) {
            // Never let a blown-up body poison the world: back to its last good pose, at rest.
            if (!b.reportedBadInput) {
                Log::Error("PhysicsWorld: body " + std::to_string(i) + " reached a value that is not finite; reset to its last pose.");
                b.reportedBadInput = true;
            }
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            // b.pose has not been overwritten yet in this pass, so it still holds the pose of the
            // previous step.
            s.BodyPoseToBullet(static_cast<int>(i));
            continue;
        }
        // The two poses bracket the last step, which is what interpolated drawing blends between.
        b.previousPose = b.pose;
        b.pose = s.BodyPoseFromBullet(static_cast<int>(i));
        if (!b.desc.isKinematic) {
            const float w = rb.getAngularVelocity().length();
            if (w > b.desc.maxAngularVelocity && w > 0.0f)
                rb.setAngularVelocity(rb.getAngularVelocity() * (b.desc.maxAngularVelocity / w));
        }
        // Has to follow the new b.pose, from which the carried objects take their place.
        s.SyncCarriedObjects(static_cast<int>(i));
    }
    // Joint records are only ever added: a world that never had a joint has no
    // limit to bounce off, no joint to project and none to break.
    if (!s.joints.empty()) {
        s.BounceLimits();
        s.ProjectJoints();
        s.CheckJointBreaks(dt);
    }
    s.CollectContacts();
    ++s.steps;
}

// Bullet calls this without an object, so the state comes from the user info set in the
// constructor.
void WorldState::PreTick(btDynamicsWorld* w, btScalar dt) {
    auto* s = static_cast<WorldState*>(w->getWorldUserInfo());
    if (!s->joints.empty()) s->PrepareJoints();
    s->StepVehicles(dt);
}

void WorldState::PostTick(btDynamicsWorld*, btScalar) {}

// Builds this step's list of touching pairs from Bullet's manifolds and compares it with the last
// step's to make events. The events and points it fills stay valid until the next step clears
// them.
void WorldState::CollectContacts() {
    events.clear();
    points.clear();
    const int n = dispatcher->getNumManifolds();
    // Nothing touching now and nothing before: no pair to enter, stay or leave.
    if (n == 0 && pairsBefore.empty()) return;
    pairsNow.clear();
    pointsNow.clear();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        // Bullet keeps a manifold while two boxes overlap, even when the shapes do not touch, so
        // an empty one is no contact.
        if (np == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // The first point's child index stands for the whole manifold, since each manifold is
        // treated as one pair of colliders.
        const int c0 = ColliderSlotOf(o0, m->getContactPoint(0).m_index0);
        const int c1 = ColliderSlotOf(o1, m->getContactPoint(0).m_index1);
        if (c0 < 0 || c1 < 0 || c0 == c1) continue;
        const ColliderRecord& r0 = colliders[static_cast<std::size_t>(c0)];
        const ColliderRecord& r1 = colliders[static_cast<std::size_t>(c1)];
        const bool trigger = r0.desc.isTrigger || r1.desc.isTrigger;
        // Solids count as touching from 1 cm apart, so a resting body does not flicker between
        // exit and enter. A trigger needs real overlap.
        const float threshold = trigger ? 0.0f : kContactOffset;
        const bool swap = c0 > c1; // A is the lower slot
        const std::uint32_t first = static_cast<std::uint32_t>(pointsNow.size());
        btVector3 impulse(0, 0, 0);
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > threshold) continue;
            // Bullet's normal points from its second object to its first. When the slots are
            // swapped, its second object is our A, so the sign is turned to keep one meaning for
            // listeners.
            btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB; // from B towards A
            impulse += normal * pt.m_appliedImpulse;
            WorldContact cp;
            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.normal = FromBt(normal);
            cp.separation = pt.getDistance();
            cp.impulse = pt.m_appliedImpulse;
            if (!trigger) pointsNow.push_back(cp);
            else if (pointsNow.size() == first) pointsNow.push_back(cp); // a trigger keeps one, for the relative velocity
        }
        // No point passed the distance threshold, so the pair does not count as touching this
        // step.
        if (pointsNow.size() == first) continue;
        PairEntry e;
        const int a = swap ? c1 : c0, b = swap ? c0 : c1;
        // Made of slots without generations, so a destroyed collider and its successor in the same
        // slot share a key. The merge below tells them apart by comparing the full handles.
        e.key = (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint64_t>(b);
        e.a = ColliderHandle(a);
        e.b = ColliderHandle(b);
        e.bodyA = BodyHandle(colliders[static_cast<std::size_t>(a)].body);
        e.bodyB = BodyHandle(colliders[static_cast<std::size_t>(b)].body);
        e.trigger = trigger;
        e.impulse = FromBt(impulse);
        e.firstPoint = first;
        e.pointCount = static_cast<std::uint32_t>(pointsNow.size()) - first;
        // Relative velocity before this step's solve: what the collision was at.
        auto velocityAt = [&](int bodySlot, const Vector3& p) {
            // Static colliders have no body and stand still.
            if (bodySlot < 0) return Vector3::Zero();
            const BodyRecord& br = bodies[static_cast<std::size_t>(bodySlot)];
            const btVector3 arm = ToBt(p) - br.rb->getCenterOfMassPosition();
            return FromBt(br.preStepVelocity + br.preStepAngularVelocity.cross(arm));
        };
        const Vector3 p = pointsNow[first].point;
        // B seen from A at the first contact point: with A at rest and B falling at 3 m/s this is
        // (0, -3, 0).
        e.relativeVelocity = velocityAt(colliders[static_cast<std::size_t>(b)].body, p) - velocityAt(colliders[static_cast<std::size_t>(a)].body, p);
        pairsNow.push_back(e);
    }
    // One entry per pair, in key order (a pair can span several manifolds).
    // Manifold order breaks ties (std::stable_sort would allocate a buffer every step).
    std::sort(pairsNow.begin(), pairsNow.end(),
              [](const PairEntry& x, const PairEntry& y) { return x.key != y.key ? x.key < y.key : x.firstPoint < y.firstPoint; });
    // Compacts in place, w being the next slot to write. Keys 5, 5, 9 become 5, 9, with the two
    // impulses of pair 5 added up. Sorting has put equal keys next to each other, so looking at
    // the last one written is enough.
    std::size_t w = 0;
    for (std::size_t i = 0; i < pairsNow.size(); ++i) {
        if (w > 0 && pairsNow[w - 1].key == pairsNow[i].key) {
            pairsNow[w - 1].impulse += pairsNow[i].impulse;
            continue; // the later manifold's points are dropped from the merged entry
        }
        pairsNow[w++] = pairsNow[i];
    }
    pairsNow.resize(w);

    auto emit = [&](const PairEntry& e, ContactPhase phase) {
        ContactEvent ev;
        ev.phase = phase;
        ev.isTrigger = e.trigger;
        ev.colliderA = e.a;
        ev.colliderB = e.b;
        ev.bodyA = e.bodyA;
        ev.bodyB = e.bodyB;
        ev.relativeVelocity = e.relativeVelocity;
        ev.impulse = e.impulse;
        ev.firstPoint = static_cast<std::uint32_t>(points.size());
        // Points are copied from the scratch list into the published one, which makes the event's
        // indices refer to points. An exit carries none: its entry is from the last step, and its
        // firstPoint refers to a list that has since been overwritten.
        if (phase != ContactPhase::Exit && !e.trigger) {
            for (std::uint32_t k = 0; k < e.pointCount; ++k) points.push_back(pointsNow[e.firstPoint + k]);
            ev.pointCount = e.pointCount;
        }
        events.push_back(ev);
    };
    // Walks two sorted lists side by side. With 3, 7 before and 7, 9 now, it sends exit 3, stay 7,
    // enter 9, so events come out in key order.
    std::size_t i = 0, j = 0;
    while (i < pairsNow.size() || j < pairsBefore.size()) {
        if (j >= pairsBefore.size() || (i < pairsNow.size() && pairsNow[i].key < pairsBefore[j].key)) {
            emit(pairsNow[i++], ContactPhase::Enter);
        } else if (i >= pairsNow.size() || pairsBefore[j].key < pairsNow[i].key) {
            PairEntry gone = pairsBefore[j++];
            gone.relativeVelocity = Vector3::Zero();
            gone.impulse = Vector3::Zero();
            emit(gone, ContactPhase::Exit);
        } else {
            // Same slots; a reused slot with a new generation is a new pair.
            if (pairsNow[i].a != pairsBefore[j].a || pairsNow[i].b != pairsBefore[j].b) {
                PairEntry gone = pairsBefore[j];
                emit(gone, ContactPhase::Exit);
                emit(pairsNow[i], ContactPhase::Enter);
            } else {
                emit(pairsNow[i], ContactPhase::Stay);
            }
            ++i;
            ++j;
        }
    }
    // This step's pairs become the reference for the next. Swapping keeps both buffers and their
    // capacity.
    std::swap(pairsNow, pairsBefore);
}

// ============================================================== bodies

namespace {
bool ValidPose(const Pose& p) { return bt::IsFinite(p); }

float CheckedMass(float mass, const char* what) {
    if (!Finite(mass) || mass <= 0.0f) {
        Log::Error(std::string(what) + ": mass must be a finite value above 0; got " + std::to_string(mass) +
                   ", using " + std::to_string(kMinMass) + " kg.");
        return kMinMass;
    }
    return mass;
}

// Two kinds of bad input end differently: a negative value becomes 0, while NaN or infinity
// becomes the fallback. Setters pass the current value as fallback, which leaves the body as it
// was.
float CheckedNonNegative(float v, float fallback, const char* what, const char* field) {
    if (!Finite(v) || v < 0.0f) {
        Log::Error(std::string(what) + ": " + field + " must be a finite value of at least 0; got " + std::to_string(v) + ".");
        return Finite(v) ? 0.0f : fallback;
    }
    return v;
}
} // namespace

// Bad values are logged and replaced instead of failing, so the caller gets a live body in any
// case.
BodyId PhysicsWorld::CreateBody(const BodyDesc& d, const Pose& pose) {
    WorldState& s = *state_;
    BodyDesc desc = d;
    desc.mass = CheckedMass(desc.mass, "Rigidbody");
    desc.drag = CheckedNonNegative(desc.drag, 0.0f, "Rigidbody", "drag");
    desc.angularDrag = CheckedNonNegative(desc.angularDrag, 0.05f, "Rigidbody", "angularDrag");
    desc.maxAngularVelocity = CheckedNonNegative(desc.maxAngularVelocity, 7.0f, "Rigidbody", "maxAngularVelocity");
    desc.sleepThreshold = CheckedNonNegative(desc.sleepThreshold, 0.005f, "Rigidbody", "sleepThreshold");
    Pose p = pose;
    if (!ValidPose(p)) {
        Log::Error("Rigidbody: pose is not finite; the body starts at the origin.");
        p = Pose{};
    }
    p.rotation = p.rotation.Normalized();
    std::uint32_t slot;
    // Slots of destroyed bodies are used again before the table grows. The reference to the record
    // is taken after this, as growing may move the records.
    if (!s.freeBodies.empty()) {
        slot = s.freeBodies.back();
        s.freeBodies.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(s.bodies.size());
        s.bodies.emplace_back();
    }
    BodyRecord& b = s.bodies[slot];
    // A slot's first body gets generation 1, since 0 means none. For a reused slot the step up
    // makes handles to the former body differ from the new one.
    b.generation = b.generation + 1;
    b.alive = true;
    b.desc = desc;
    // A reused slot still holds the former body's data, so each field that this creation does not
    // take from desc has to be put back by hand.
    b.colliders.clear();
    b.carriedObjects = 0;
    b.com = Vector3::Zero();
    b.comExplicit = false;
    b.inertiaExplicit = false;
    b.pose = b.previousPose = p;
    b.force = b.torque = b.impulse = b.angularImpulse = btVector3(0, 0, 0);
    b.queued = b.hasKinematicTarget = b.reportedBadInput = false;
    b.group = 0;
    b.vehicle = -1;
    b.compound = std::make_unique<btCompoundShape>(true, 0);
    b.compound->addChildShape(btTransform::getIdentity(), s.placeholderShape.get());
    // The unit inertia is provisional and replaced by RebuildBody below. There is no motion state,
    // because poses are read from and written to the body directly.
    btRigidBody::btRigidBodyConstructionInfo info(desc.mass, nullptr, b.compound.get(), btVector3(1, 1, 1));
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(&s);
    // Index -1 and the body slot in index 2 are how OverlapFilter and ColliderSlotOf tell a body
    // from a collider's own object. The tag in index 3 vouches for the user pointer.
    b.rb->setUserIndex(-1);
    b.rb->setUserIndex2(static_cast<int>(slot));
    b.rb->setUserIndex3(bt::kOwnedTag);
    b.rb->setFriction(DefaultMaterial().dynamicFriction);
    // The pose goes in before the body joins the world, so its first box in the broad phase is at
    // the right place.
    s.BodyPoseToBullet(static_cast<int>(slot));
    s.world->addRigidBody(b.rb.get(), kGroupAll, kGroupAll);
    s.RebuildBody(static_cast<int>(slot));
    return {slot, b.generation};
}

// Taken apart from the outside in: wheels and joints go first, then the body leaves the world, and
// its colliders are set up again as static ones. A dead handle does nothing.
void PhysicsWorld::DestroyBody(BodyId id) {
    WorldState& s = *state_;
    BodyRecord* b = s.Body(id);
    if (!b) return;
    const int slot = static_cast<int>(id.index);
    // Wheels and joints hang on the body: they go with it.
    for (std::size_t w = 0; w < s.wheels.size(); ++w)
        if (s.wheels[w].alive && s.wheels[w].body == slot) DestroyWheel({static_cast<std::uint32_t>(w), s.wheels[w].generation});
    for (std::size_t j = 0; j < s.joints.size(); ++j) {
        JointRecord& jr = s.joints[j];
        if (!jr.alive) continue;
        const JointId jid{static_cast<std::uint32_t>(j), jr.generation};
        if (jr.desc.body == id) {
            DestroyJoint(jid);
        } else if (jr.desc.connectedBody == id) {
            SetJointConnectedBody(jid, BodyId{}); // hangs on the world where it is
        }
    }
    // Its colliders stay as static geometry where they are.
    const Pose framePose = b->pose;
    // A copy, because the record's own list is emptied before the colliders are handled.
    std::vector<std::uint32_t> carried = b->colliders;
    b->colliders.clear();
    // The box is read while the body still exists; its neighbours are woken at the end, once the
    // static colliders are in place.
    btVector3 mn, mx;
    b->rb->getAabb(mn, mx);
    s.world->removeRigidBody(b->rb.get());
    b->rb.reset();
    b->compound.reset();
    for (std::uint32_t c : carried) {
        ColliderRecord& r = s.colliders[c];
        r.body = -1;
        r.childIndex = -1;
        // The collider's place in the world is the body's last pose combined with its local one,
        // so nothing visibly jumps when the body disappears.
        r.worldPose = Pose{framePose.position + framePose.rotation * r.localPose.position, framePose.rotation * r.localPose.rotation};
        // A concave shape was made convex for the body; rebuild it as authored.
        std::string error;
        r.shapeOk = bt::BuildShape(r.desc.shape, false, r.build, error);
        if (r.shapeOk) {
            // A newly built shape carries no tags, and the contact callbacks find the collider
            // through them. The same three values are set in SetColliderShape.
            r.build.shape->setUserIndex(static_cast<int>(c));
            r.build.shape->setUserIndex2(bt::kOwnedTag);
            r.build.shape->setUserPointer(&s);
        }
        s.RefreshCollider(static_cast<int>(c));
    }
    b->alive = false;
    ++removals_;
    s.freeBodies.push_back(id.index);
    s.WakeBodiesNear(mn, mx);
}

bool PhysicsWorld::IsAlive(BodyId id) const { return state_->Body(id) != nullptr; }

// A hint to load the record ahead of use, so it checks just that the index is in range and not
// whether the handle is still current.
void PhysicsWorld::FetchBodyRecord(BodyId id) const {
    if (id.IsNone() || id.index >= state_->bodies.size()) return;
    const BodyRecord& b = state_->bodies[id.index];
    FetchLines(&b, sizeof(b.generation) + sizeof(b.alive));
    FetchLines(&b.pose, sizeof(Pose));
}

// Like the other getters here, a dead handle yields a neutral default instead of an error.
Pose PhysicsWorld::GetBodyPose(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->pose : Pose{};
}

// A teleport. Both poses are set so that interpolation does not draw the body gliding across the
// gap, and a pending kinematic target is dropped so the next step does not undo the move. Velocity
// is kept.
void PhysicsWorld::SetBodyPose(BodyId id, const Pose& pose) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    if (!ValidPose(pose)) {
        Log::Error("Rigidbody: pose is not finite; the body stays where it is.");
        return;
    }
    b->pose = b->previousPose = Pose{pose.position, pose.rotation.Normalized()};
    b->hasKinematicTarget = false;
    state_->BodyPoseToBullet(static_cast<int>(id.index));
    // Updates the body's box now, so queries made before the next step find it at the new place.
    state_->world->updateSingleAabb(b->rb.get());
    state_->SyncCarriedObjects(static_cast<int>(id.index));
    state_->MarkVehicleDirty(static_cast<int>(id.index));
    b->rb->activate(true);
}

// For a kinematic body the target waits for the next step, which moves it there with a velocity; a
// second call before that step replaces the first. Other bodies are teleported at once.
void PhysicsWorld::MoveBody(BodyId id, const Pose& pose) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    if (!b->desc.isKinematic) {
        SetBodyPose(id, pose);
        return;
    }
    if (!ValidPose(pose)) {
        Log::Error("Rigidbody: move target is not finite; ignored.");
        return;
    }
    b->kinematicTarget = Pose{pose.position, pose.rotation.Normalized()};
    b->hasKinematicTarget = true;
}

Pose PhysicsWorld::GetRenderPose(BodyId id, float alpha) const {
    const BodyRecord* b = state_->Body(id);
    if (!b) return Pose{};
    // A non-finite alpha counts as 1, the newest pose, and values outside 0..1 are clamped.
    alpha = std::clamp(Finite(alpha) ? alpha : 1.0f, 0.0f, 1.0f);
    switch (b->desc.interpolation) {
    case RigidbodyInterpolation::None: return b->pose;
    case RigidbodyInterpolation::Interpolate:
        // Blends the last two step poses, so drawing trails the simulation by up to one step: from
        // x = 2 to x = 4 with alpha 0.25 the body is drawn at 2.5.
        return Pose{Vector3::LerpUnclamped(b->previousPose.position, b->pose.position, alpha),
                    Quaternion::Slerp(b->previousPose.rotation, b->pose.rotation, alpha)};
    case RigidbodyInterpolation::Extrapolate: {
        // Continues from the newest pose with the current velocity: at 10 m/s, alpha 0.5 and a
        // 0.02 s step, 0.1 m ahead.
        const float t = alpha * state_->stepDt;
        const Vector3 v = FromBt(b->rb->getLinearVelocity());
        const Vector3 w = FromBt(b->rb->getAngularVelocity());
        const float angle = w.Magnitude() * t;
        // The factor turns radians into the degrees AngleAxis is given. With no spin there is no
        // axis to turn about, hence the identity.
        Quaternion spin = angle > 0.0f ? Quaternion::AngleAxis(angle * 57.2957795f, w) : Quaternion::Identity();
        return Pose{b->pose.position + v * t, (spin * b->pose.rotation).Normalized()};
    }
    }
    return b->pose;
}

Vector3 PhysicsWorld::GetVelocity(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? FromBt(b->rb->getLinearVelocity()) : Vector3::Zero();
}
// Acts at once and is not queued like forces. A zero vector does not wake the body, so game code
// may hold a sleeper at rest each frame without keeping it awake.
void PhysicsWorld::SetVelocity(BodyId id, const Vector3& v) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    if (!v.IsFinite()) {
        if (!b->reportedBadInput) Log::Error("Rigidbody: velocity is not finite; ignored.");
        b->reportedBadInput = true;
        return;
    }
    b->rb->setLinearVelocity(ToBt(v));
    if (v.SqrMagnitude() > 0.0f) b->rb->activate(true);
}
Vector3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? FromBt(b->rb->getAngularVelocity()) : Vector3::Zero();
}
// Clamped here as well as in Step, so a getter called right afterwards shows the value that will
// be used.
void PhysicsWorld::SetAngularVelocity(BodyId id, const Vector3& w) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    if (!w.IsFinite()) {
        if (!b->reportedBadInput) Log::Error("Rigidbody: angular velocity is not finite; ignored.");
        b->reportedBadInput = true;
        return;
    }
    Vector3 v = w;
    const float m = v.Magnitude();
    if (m > b->desc.maxAngularVelocity && m > 0.0f) v *= b->desc.maxAngularVelocity / m;
    b->rb->setAngularVelocity(ToBt(v));
    if (m > 0.0f) b->rb->activate(true);
}
Vector3 PhysicsWorld::GetPointVelocity(BodyId id, const Vector3& p) const {
    const BodyRecord* b = state_->Body(id);
    if (!b) return Vector3::Zero();
    // Linear velocity plus spin about the centre of mass, so the point is first made relative to
    // that centre and not to the object's origin.
    return FromBt(b->rb->getVelocityInLocalPoint(ToBt(p) - b->rb->getCenterOfMassPosition()));
}

float PhysicsWorld::GetMass(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->desc.mass : 0.0f;
}
void PhysicsWorld::SetMass(BodyId id, float mass) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    b->desc.mass = CheckedMass(mass, "Rigidbody");
    // Inertia is proportional to mass and is worked out again, unless game code has set it.
    state_->UpdateMassProperties(static_cast<int>(id.index));
}
float PhysicsWorld::GetDrag(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->desc.drag : 0.0f;
}
void PhysicsWorld::SetDrag(BodyId id, float drag) {
    if (BodyRecord* b = state_->Body(id)) b->desc.drag = CheckedNonNegative(drag, b->desc.drag, "Rigidbody", "drag");
}
float PhysicsWorld::GetAngularDrag(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->desc.angularDrag : 0.0f;
}
void PhysicsWorld::SetAngularDrag(BodyId id, float drag) {
    if (BodyRecord* b = state_->Body(id))
        b->desc.angularDrag = CheckedNonNegative(drag, b->desc.angularDrag, "Rigidbody", "angularDrag");
}
bool PhysicsWorld::GetUseGravity(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b && b->desc.useGravity;
}
void PhysicsWorld::SetUseGravity(BodyId id, bool use) {
    BodyRecord* b = state_->Body(id);
    if (!b || b->desc.useGravity == use) return;
    b->desc.useGravity = use;
    state_->ApplyBodyFlags(static_cast<int>(id.index));
    b->rb->activate(true);
}
bool PhysicsWorld::IsKinematic(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b && b->desc.isKinematic;
}
// Turning kinematic stops the body; turning back leaves its velocity as it is. The full rebuild is
// needed because static and kinematic pairs are filtered by a different rule, so existing pairs
// have to be judged afresh.
void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    BodyRecord* b = state_->Body(id);
    if (!b || b->desc.isKinematic == kinematic) return;
    b->desc.isKinematic = kinematic;
    if (kinematic) {
        b->rb->setLinearVelocity(btVector3(0, 0, 0));
        b->rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    b->hasKinematicTarget = false;
    state_->RebuildBody(static_cast<int>(id.index));
    state_->MarkVehicleDirty(static_cast<int>(id.index));
}
RigidbodyInterpolation PhysicsWorld::GetInterpolation(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->desc.interpolation : RigidbodyInterpolation::None;
}
// Nothing to refresh: the mode is read when GetRenderPose is called and does not touch the
// simulation.
void PhysicsWorld::SetInterpolation(BodyId id, RigidbodyInterpolation mode) {
    if (BodyRecord* b = state_->Body(id)) b->desc.interpolation = mode;
}
CollisionDetectionMode PhysicsWorld::GetCollisionDetectionMode(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->desc.collisionDetectionMode : CollisionDetectionMode::Discrete;
}
void PhysicsWorld::SetCollisionDetectionMode(BodyId id, CollisionDetectionMode mode) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    b->desc.collisionDetectionMode = mode;
    state_->ApplyBodyFlags(static_cast<int>(id.index));
}
std::uint32_t PhysicsWorld::GetConstraints(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->desc.constraints : 0u;
}
void PhysicsWorld::SetConstraints(BodyId id, std::uint32_t constraints) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    // Bits outside the six axis flags are dropped, so the getter returns just what has an effect.
    b->desc.constraints = constraints & FreezeAll;
    state_->ApplyBodyFlags(static_cast<int>(id.index));
    // Frozen axes stop at once, not at the next contact.
    const btVector3 lf = b->rb->getLinearFactor(), af = b->rb->getAngularFactor();
    b->rb->setLinearVelocity(b->rb->getLinearVelocity() * lf);
    b->rb->setAngularVelocity(b->rb->getAngularVelocity() * af);
}
float PhysicsWorld::GetMaxAngularVelocity(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->desc.maxAngularVelocity : 0.0f;
}
// No call into Bullet is needed, because Step reads the limit from the record and applies it to
// the present spin.
void PhysicsWorld::SetMaxAngularVelocity(BodyId id, float w) {
    if (BodyRecord* b = state_->Body(id))
        b->desc.maxAngularVelocity = CheckedNonNegative(w, b->desc.maxAngularVelocity, "Rigidbody", "maxAngularVelocity");
}
float PhysicsWorld::GetSleepThreshold(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->desc.sleepThreshold : 0.0f;
}
void PhysicsWorld::SetSleepThreshold(BodyId id, float e) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    b->desc.sleepThreshold = CheckedNonNegative(e, b->desc.sleepThreshold, "Rigidbody", "sleepThreshold");
    state_->ApplyBodyFlags(static_cast<int>(id.index));
}

Vector3 PhysicsWorld::GetCenterOfMass(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->com : Vector3::Zero();
}
// From here on the centre no longer follows the colliders, until ResetCenterOfMass. Joints are
// rebuilt because Bullet holds their frames relative to the centre of mass, which has just moved.
void PhysicsWorld::SetCenterOfMass(BodyId id, const Vector3& local) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    if (!local.IsFinite()) {
        Log::Error("Rigidbody: centre of mass is not finite; kept.");
        return;
    }
    b->com = local;
    b->comExplicit = true;
    state_->UpdateMassProperties(static_cast<int>(id.index));
    RebuildJointsOf(id);
}
void PhysicsWorld::ResetCenterOfMass(BodyId id) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    b->comExplicit = false;
    state_->UpdateMassProperties(static_cast<int>(id.index));
    RebuildJointsOf(id);
}
Vector3 PhysicsWorld::GetWorldCenterOfMass(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? FromBt(b->rb->getCenterOfMassPosition()) : Vector3::Zero();
}
Vector3 PhysicsWorld::GetInertiaTensor(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->inertia : Vector3::Zero();
}
void PhysicsWorld::SetInertiaTensor(BodyId id, const Vector3& moments) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    // Moments must be above 0, since Bullet would take 0 as unable to turn and a negative one
    // would make the body spin against the torque.
    if (!moments.IsFinite() || moments.x <= 0.0f || moments.y <= 0.0f || moments.z <= 0.0f) {
        Log::Error("Rigidbody: inertia tensor needs three finite moments above 0; kept.");
        return;
    }
    b->inertia = moments;
    b->inertiaExplicit = true;
    state_->ApplyBodyFlags(static_cast<int>(id.index));
    b->rb->activate(true);
}
void PhysicsWorld::ResetInertiaTensor(BodyId id) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    b->inertiaExplicit = false;
    state_->UpdateMassProperties(static_cast<int>(id.index));
}

namespace {
// Out of line and cold: building the message would otherwise keep the check
// below from being inlined into every force adder, which games call many
// times a step with good values.
[[gnu::cold, gnu::noinline]] void ReportNotFinite(BodyRecord& b, const char* what) {
    if (!b.reportedBadInput)
        Log::Error(std::string("Rigidbody: ") + what + " is not finite; ignored (reported once per body).");
    b.reportedBadInput = true;
}
// The gate for all force adders. Kinematic bodies fail it without a message, as forces mean
// nothing to them; bad vectors are logged once per body.
inline bool QueueCheck(BodyRecord& b, const Vector3& v, const char* what) {
    if (v.IsFinite()) [[likely]]
        return !b.desc.isKinematic;
    ReportNotFinite(b, what);
    return false;
}
btVector3 InertiaTimes(const btRigidBody& rb, const btVector3& v) {
    // World inertia = inverse of the world inverse inertia.
    const btMatrix3x3& inv = rb.getInvInertiaTensorWorld();
    const float det = inv.determinant();
    // A kinematic body's inverse inertia is all zeros and cannot be inverted; such a matrix gives
    // no torque instead of dividing by zero.
    if (std::fabs(det) < 1e-20f) return btVector3(0, 0, 0);
    return inv.inverse() * v;
}
} // namespace

// Forces and impulses gather in the record until Step applies them, so any number of calls add up.
// The modes that ignore mass are multiplied by it here to cancel the later division: 5 m/s^2 on 2
// kg is queued as 10 N.
void PhysicsWorld::AddForce(BodyId id, const Vector3& f, ForceMode mode) {
    BodyRecord* b = state_->Body(id);
    if (!b || !QueueCheck(*b, f, "force")) return;
    const btVector3 v = ToBt(f);
    switch (mode) {
    case ForceMode::Force: b->force += v; break;
    case ForceMode::Acceleration: b->force += v * b->desc.mass; break;
    case ForceMode::Impulse: b->impulse += v; break;
    case ForceMode::VelocityChange: b->impulse += v * b->desc.mass; break;
    }
    b->queued = true;
    // A sleeping body is not simulated, so it has to be woken for the queue to have an effect.
    b->rb->activate(true);
}
void PhysicsWorld::AddRelativeForce(BodyId id, const Vector3& f, ForceMode mode) {
    const BodyRecord* b = state_->Body(id);
    // The direction is turned into world space with the pose at the time of the call; turning the
    // body afterwards does not turn the queued force.
    if (b) AddForce(id, b->pose.rotation * f, mode);
}
void PhysicsWorld::AddTorque(BodyId id, const Vector3& t, ForceMode mode) {
    BodyRecord* b = state_->Body(id);
    if (!b || !QueueCheck(*b, t, "torque")) return;
    const btVector3 v = ToBt(t);
    switch (mode) {
    case ForceMode::Force: b->torque += v; break;
    // The angular counterpart of multiplying by mass: the inertia depends on the axis, so the
    // vector goes through the world inertia matrix.
    case ForceMode::Acceleration: b->torque += InertiaTimes(*b->rb, v); break;
    case ForceMode::Impulse: b->angularImpulse += v; break;
    case ForceMode::VelocityChange: b->angularImpulse += InertiaTimes(*b->rb, v); break;
    }
    b->queued = true;
    b->rb->activate(true);
}
void PhysicsWorld::AddRelativeTorque(BodyId id, const Vector3& t, ForceMode mode) {
    const BodyRecord* b = state_->Body(id);
    if (b) AddTorque(id, b->pose.rotation * t, mode);
}
void PhysicsWorld::AddForceAtPosition(BodyId id, const Vector3& f, const Vector3& p, ForceMode mode) {
    BodyRecord* b = state_->Body(id);
    if (!b || !QueueCheck(*b, f, "force") || !QueueCheck(*b, p, "force position")) return;
    // A force off the centre of mass also turns the body, by arm x force: 10 N along y at 1 m
    // along x gives 10 Nm about z.
    const btVector3 arm = ToBt(p) - b->rb->getCenterOfMassPosition();
    btVector3 v = ToBt(f);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) v *= b->desc.mass;
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        b->force += v;
        b->torque += arm.cross(v);
    } else {
        b->impulse += v;
        b->angularImpulse += arm.cross(v);
    }
    b->queued = true;
    b->rb->activate(true);
}

void PhysicsWorld::Sleep(BodyId id) {
    BodyRecord* b = state_->Body(id);
    if (!b || b->desc.isKinematic) return;
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    // Forced, because Bullet ignores an ordinary state change on a body set to never deactivate.
    // Velocities are cleared first so it does not resume an old motion on waking.
    b->rb->forceActivationState(ISLAND_SLEEPING);
    if (b->desc.sleepThreshold <= 0.0f) b->rb->setActivationState(ISLAND_SLEEPING);
}
// A body that must never sleep, or a kinematic one, is put back into the never-deactivate state. A
// plain activate after Sleep would leave it merely active and free to doze off again.
void PhysicsWorld::WakeUp(BodyId id) {
    BodyRecord* b = state_->Body(id);
    if (!b) return;
    if (b->desc.sleepThreshold <= 0.0f || b->desc.isKinematic)
        b->rb->forceActivationState(DISABLE_DEACTIVATION);
    else
        b->rb->activate(true);
}
bool PhysicsWorld::IsSleeping(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b && b->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::SetBodyGroup(BodyId id, std::uint32_t group) {
    if (BodyRecord* b = state_->Body(id)) b->group = group;
}
std::uint32_t PhysicsWorld::GetBodyGroup(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->group : 0u;
}
std::uint64_t PhysicsWorld::GetBodyUserData(BodyId id) const {
    const BodyRecord* b = state_->Body(id);
    return b ? b->desc.userData : 0u;
}

// ============================================================== colliders

namespace {
int CheckedLayer(int layer, const char* what) {
    if (layer < 0 || layer > 31) {
        Log::Error(std::string(what) + ": layer must be 0..31; got " + std::to_string(layer) + ", using 0.");
        return 0;
    }
    return layer;
}
} // namespace

ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& desc, const Pose& worldPose) {
    return CreateColliderOn(desc, BodyId{}, worldPose);
}

// If the body is gone the collider is still made, as a static one, and the local pose is then
// taken as a world pose.
ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& desc, BodyId body, const Pose& localPose) {
    if (!state_->Body(body)) {
        Log::Error("Collider: the body to carry it is gone; made a static collider at the given pose.");
        return CreateColliderOn(desc, BodyId{}, localPose);
    }
    return CreateColliderOn(desc, body, localPose);
}

ColliderId PhysicsWorld::CreateColliderOn(const ColliderDesc& desc, BodyId body, const Pose& pose) {
    WorldState& s = *state_;
    std::uint32_t slot;
    if (!s.freeColliders.empty()) {
        slot = s.freeColliders.back();
        s.freeColliders.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(s.colliders.size());
        s.colliders.emplace_back();
    }
    ColliderRecord& r = s.colliders[slot];
    r.generation = r.generation + 1;
    r.alive = true;
    r.desc = desc;
    r.desc.layer = CheckedLayer(desc.layer, "Collider");
    // The handle is used without a check, because CreateCollider has already made sure the body is
    // alive or passed none.
    r.body = body ? static_cast<int>(body.index) : -1;
    r.childIndex = -1;
    Pose p = ValidPose(pose) ? pose : Pose{};
    if (!ValidPose(pose)) Log::Error("Collider: pose is not finite; placed at the origin.");
    p.rotation = p.rotation.Normalized();
    if (r.body >= 0)
        r.localPose = p;
    else
        r.worldPose = p;
    const ColliderId id{slot, r.generation};
    // Finishes the set-up: builds the shape, enters the collider in the body's list and puts it
    // into the world. The pose has to be stored before this. If the shape cannot be built, the
    // handle is still valid and a later shape can revive the collider.
    SetColliderShape(id, desc.shape, "Collider");
    return id;
}

// The order protects Bullet from dangling pointers: the own object goes first, then the body is
// rebuilt without this collider, and only then is the shape freed.
void PhysicsWorld::DestroyCollider(ColliderId id) {
    WorldState& s = *state_;
    ColliderRecord* r = s.Collider(id);
    if (!r) return;
    Vector3 mn, mx;
    // Bounds are read while the collider still exists, for waking its neighbours at the end.
    const bool hadBounds = GetColliderBounds(id, mn, mx);
    s.RemoveColliderObject(static_cast<int>(id.index));
    const int body = r->body;
    if (body >= 0) {
        auto& list = s.bodies[static_cast<std::size_t>(body)].colliders;
        list.erase(std::remove(list.begin(), list.end(), id.index), list.end());
    }
    r->alive = false;
    r->shapeOk = false;
    r->desc.material.Reset();
    r->desc.shape.mesh.reset();
    r->desc.shape.terrain.reset();
    // Ignored pairs are stored by slot. Left in place, they would apply to whatever collider gets
    // this slot next.
    auto& ig = s.ignoredPairs;
    ig.erase(std::remove_if(ig.begin(), ig.end(),
                            [&](std::uint64_t k) { return (k >> 32) == id.index || (k & 0xFFFFFFFFu) == id.index; }),
             ig.end());
    if (body >= 0) s.RebuildBody(body);
    r->build = bt::ShapeBuild();
    r->body = -1;
    s.freeColliders.push_back(id.index);
    // What rested on it, or drove on it, must notice it is gone.
    if (hadBounds) s.WakeBodiesNear(ToBt(mn), ToBt(mx));
    // Wheels remember the collider they last hit, and the car's body box may lie outside the woken
    // region, so the bodies of such wheels are woken directly.
    for (auto& w : s.wheels)
        if (w.alive && w.state.hit.collider == id && w.body >= 0) s.bodies[static_cast<std::size_t>(w.body)].rb->activate(true);
}

bool PhysicsWorld::IsAlive(ColliderId id) const { return state_->Collider(id) != nullptr; }

void PhysicsWorld::SetColliderPose(ColliderId id, const Pose& pose) {
    WorldState& s = *state_;
    ColliderRecord* r = s.Collider(id);
    if (!r) return;
    if (!ValidPose(pose)) {
        Log::Error("Collider: pose is not finite; the collider stays where it is.");
        return;
    }
    const Pose p{pose.position, pose.rotation.Normalized()};
    if (r->body >= 0) {
        r->localPose = p;
        // A solid child changes the body's centre and inertia when it moves, so these are worked
        // out again. A trigger with an object of its own weighs nothing and just has to follow.
        if (r->childIndex >= 0 || !r->object)
            s.UpdateMassProperties(r->body);
        s.SyncCarriedObjects(r->body);
        s.bodies[static_cast<std::size_t>(r->body)].rb->activate(true);
        return;
    }
    Vector3 mn0, mx0;
    const bool had = GetColliderBounds(id, mn0, mx0);
    r->worldPose = p;
    if (r->object) {
        r->object->setWorldTransform(ToBt(p) * r->build.offset);
        s.world->updateSingleAabb(r->object.get());
    }
    Vector3 mn1, mx1;
    // Bodies are woken at both ends of the move: those that lost their support at the old place
    // and those now touched at the new one.
    if (had) s.WakeBodiesNear(ToBt(mn0), ToBt(mx0));
    if (GetColliderBounds(id, mn1, mx1)) s.WakeBodiesNear(ToBt(mn1), ToBt(mx1));
}

Pose PhysicsWorld::GetColliderWorldPose(ColliderId id) const {
    const ColliderRecord* r = state_->Collider(id);
    if (!r) return Pose{};
    if (r->body < 0) return r->worldPose;
    const Pose& bp = state_->bodies[static_cast<std::size_t>(r->body)].pose;
    return Pose{bp.position + bp.rotation * r->localPose.position, bp.rotation * r->localPose.rotation};
}

// Moves a collider to another body. With a none or dead body it becomes static, and the given pose
// is then taken as a world pose.
void PhysicsWorld::AttachCollider(ColliderId id, BodyId body, const Pose& localPose) {
    WorldState& s = *state_;
    ColliderRecord* r = s.Collider(id);
    if (!r) return;
    if (!body || !s.Body(body)) {
        DetachCollider(id, localPose);
        return;
    }
    const int old = r->body;
    s.RemoveColliderObject(static_cast<int>(id.index));
    if (old >= 0) {
        auto& list = s.bodies[static_cast<std::size_t>(old)].colliders;
        list.erase(std::remove(list.begin(), list.end(), id.index), list.end());
        // The old body gives up the shape and recomputes its mass before the shape is replaced
        // below.
        s.RebuildBody(old);
    }
    r->body = static_cast<int>(body.index);
    r->localPose = ValidPose(localPose) ? Pose{localPose.position, localPose.rotation.Normalized()} : Pose{};
    // The shape is built anew because the result depends on the carrier: a concave mesh is made
    // convex for a body and kept as authored when static.
    SetColliderShape(id, r->desc.shape, "Collider");
}

void PhysicsWorld::DetachCollider(ColliderId id, const Pose& worldPose) {
    WorldState& s = *state_;
    ColliderRecord* r = s.Collider(id);
    if (!r) return;
    const int old = r->body;
    s.RemoveColliderObject(static_cast<int>(id.index));
    if (old >= 0) {
        auto& list = s.bodies[static_cast<std::size_t>(old)].colliders;
        list.erase(std::remove(list.begin(), list.end(), id.index), list.end());
    }
    r->body = -1;
    r->childIndex = -1;
    r->worldPose = ValidPose(worldPose) ? Pose{worldPose.position, worldPose.rotation.Normalized()} : Pose{};
    // Runs after the collider has left the list and its body field is cleared, so the old compound
    // no longer holds its shape when SetColliderShape replaces it.
    if (old >= 0) s.RebuildBody(old);
    SetColliderShape(id, r->desc.shape, "Collider");
}

BodyId PhysicsWorld::GetColliderBody(ColliderId id) const {
    const ColliderRecord* r = state_->Collider(id);
    return r ? state_->BodyHandle(r->body) : BodyId{};
}

// The common end of creating, attaching, detaching and reshaping. The new shape is built aside,
// the old one is released by all who use it, and then they change places. On failure the error is
// logged, the collider is switched off and false is returned.
bool PhysicsWorld::SetColliderShape(ColliderId id, const ShapeDesc& shape, const char* context) {
    WorldState& s = *state_;
    ColliderRecord* r = s.Collider(id);
    if (!r) return false;
    const int slot = static_cast<int>(id.index);
    s.RemoveColliderObject(slot);
    r->desc.shape = shape;
    std::string error;
    bt::ShapeBuild build;
    const bool ok = bt::BuildShape(shape, r->body >= 0, build, error);
    if (!ok) {
        Log::Error(std::string(context) + ": " + error + "; the collider is disabled.");
    } else if (!build.warning.empty()) {
        Log::Error(std::string(context) + ": " + build.warning + ".");
    }
    // The body's compound may still point at the old shape: detach it first.
    if (r->body >= 0 && r->childIndex >= 0) {
        r->shapeOk = false;
        s.RebuildBody(r->body);
    }
    // The old shape is freed here, which is why its object was removed and the compound rebuilt
    // beforehand.
    r->build = std::move(build);
    r->shapeOk = ok;
    if (ok) {
        r->build.shape->setUserIndex(slot);
        r->build.shape->setUserIndex2(bt::kOwnedTag);
        r->build.shape->setUserPointer(&s);
    }
    if (r->body >= 0) {
        auto& list = s.bodies[static_cast<std::size_t>(r->body)].colliders;
        // The search prevents a double entry when just the shape changes. A collider whose shape
        // failed is listed too, so it stays tied to its body.
        if (std::find(list.begin(), list.end(), id.index) == list.end()) list.push_back(id.index);
        s.RebuildBody(r->body);
    } else {
        s.RefreshCollider(slot);
    }
    return ok;
}

const ShapeDesc* PhysicsWorld::GetColliderShape(ColliderId id) const {
    const ColliderRecord* r = state_->Collider(id);
    return r ? &r->desc.shape : nullptr;
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
    WorldState& s = *state_;
    ColliderRecord* r = s.Collider(id);
    // Compares the request with the stored flag, not with Active(), so a collider whose shape
    // failed can still be switched on and off.
    if (!r || r->desc.enabled == enabled) return;
    Vector3 mn, mx;
    const bool had = GetColliderBounds(id, mn, mx);
    r->desc.enabled = enabled;
    if (r->body >= 0)
        s.RebuildBody(r->body);
    else
        s.RefreshCollider(static_cast<int>(id.index));
    // Only switching off can take support away from a sleeper, so enabling wakes no neighbours
    // here.
    if (had && !enabled) s.WakeBodiesNear(ToBt(mn), ToBt(mx));
}
bool PhysicsWorld::IsColliderEnabled(ColliderId id) const {
    const ColliderRecord* r = state_->Collider(id);
    return r && r->Active();
}
// On a body this moves the collider between the compound and an object of its own, which also
// changes the body's mass distribution; the rebuild covers both.
void PhysicsWorld::SetColliderTrigger(ColliderId id, bool isTrigger) {
    WorldState& s = *state_;
    ColliderRecord* r = s.Collider(id);
    if (!r || r->desc.isTrigger == isTrigger) return;
    r->desc.isTrigger = isTrigger;
    if (r->body >= 0)
        s.RebuildBody(r->body);
    else
        s.RefreshCollider(static_cast<int>(id.index));
}
bool PhysicsWorld::IsColliderTrigger(ColliderId id) const {
    const ColliderRecord* r = state_->Collider(id);
    return r && r->desc.isTrigger;
}
void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
    WorldState& s = *state_;
    ColliderRecord* r = s.Collider(id);
    if (!r) return;
    layer = CheckedLayer(layer, "Collider");
    // Compared after the check, so an invalid layer on a collider already on layer 0 costs a log
    // line but no rebuild.
    if (r->desc.layer == layer) return;
    r->desc.layer = layer;
    if (r->body >= 0)
        s.RebuildBody(r->body);
    else
        s.RefreshCollider(static_cast<int>(id.index));
}
int PhysicsWorld::GetColliderLayer(ColliderId id) const {
    const ColliderRecord* r = state_->Collider(id);
    return r ? r->desc.layer : 0;
}
void PhysicsWorld::SetColliderExcludeLayers(ColliderId id, std::uint32_t layers) {
    WorldState& s = *state_;
    ColliderRecord* r = s.Collider(id);
    if (!r || r->desc.excludeLayers == layers) return;
    // Excluded layers are part of the body's layer unions and of pairs already found, so the
    // change needs the same rebuild as a new layer.
    r->desc.excludeLayers = layers;
    if (r->body >= 0)
        s.RebuildBody(r->body);
    else
        s.RefreshCollider(static_cast<int>(id.index));
}
void PhysicsWorld::SetColliderMaterial(ColliderId id, PhysicMaterial* material) {
    // No rebuild: OnContactAdded looks the material up when a contact point is added, so new
    // points use it while existing ones keep their values.
    if (ColliderRecord* r = state_->Collider(id)) r->desc.material.Reset(material);
}
PhysicMaterial* PhysicsWorld::GetColliderMaterial(ColliderId id) const {
    const ColliderRecord* r = state_->Collider(id);
    return r ? r->desc.material.Get() : nullptr;
}
std::uint64_t PhysicsWorld::GetColliderUserData(ColliderId id) const {
    const ColliderRecord* r = state_->Collider(id);
    return r ? r->desc.userData : 0u;
}
void PhysicsWorld::SetColliderUserData(ColliderId id, std::uint64_t data) {
    if (ColliderRecord* r = state_->Collider(id)) r->desc.userData = data;
}

} // namespace engine
