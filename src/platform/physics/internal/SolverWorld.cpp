#include "platform/physics/internal/SolverWorld.h"

#include "platform/core/FetchAhead.h"
#include "platform/physics/internal/VehicleConstraint.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btTransformUtil.h>

namespace engine {
namespace {

int IslandOf(const btTypedConstraint* c) {
    const btCollisionObject& a = c->getRigidBodyA();
    const btCollisionObject& b = c->getRigidBodyB();
    return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
}

// A vehicle whose wheels hand the solver no rows this step (none touches a bump
// stop, none is slow enough to grip) has nothing for it: the solver would only
// ask for its rows and visit it in every iteration.
bool Idle(const btTypedConstraint& c) {
    const VehicleConstraint* v = VehicleConstraint::Of(c);
    return v && v->RowCount() == 0;
}

// A manifold without points gives the solver nothing to do as long as neither
// side is kinematic: the island brings its dynamic bodies anyway and a static
// side only stands for Bullet's fixed body, while a kinematic one would be
// converted and written back.
bool Empty(const btPersistentManifold& m) {
    return m.getNumContacts() == 0 && !m.getBody0()->isKinematicObject() && !m.getBody1()->isKinematicObject();
}

// btTransformUtil::integrateTransform, step for step, with the rotation of the
// current basis handed in instead of worked out again.
void Integrate(const btTransform& current, const btVector3& linvel, const btVector3& angvel, btScalar timeStep,
               const btQuaternion& orn0, btTransform& predicted) {
    predicted.setOrigin(current.getOrigin() + linvel * timeStep);
    btVector3 axis;
    btScalar fAngle2 = angvel.length2();
    btScalar fAngle = 0;
    if (fAngle2 > SIMD_EPSILON) fAngle = btSqrt(fAngle2);
    if (fAngle * timeStep > ANGULAR_MOTION_THRESHOLD) fAngle = ANGULAR_MOTION_THRESHOLD / timeStep;
    if (fAngle < btScalar(0.001))
        axis = angvel * (btScalar(0.5) * timeStep - (timeStep * timeStep * timeStep) * (btScalar(0.020833333333)) * fAngle * fAngle);
    else
        axis = angvel * (btSin(btScalar(0.5) * fAngle * timeStep) / fAngle);
    btQuaternion dorn(axis.x(), axis.y(), axis.z(), btCos(fAngle * timeStep * btScalar(0.5)));
    btQuaternion predictedOrn = dorn * orn0;
    predictedOrn.safeNormalize();
    if (predictedOrn.length2() > SIMD_EPSILON)
        predicted.setRotation(predictedOrn);
    else
        predicted.setBasis(current.getBasis());
}

// btRigidBody::computeGyroscopicImpulseImplicit_Body, step for step, with the
// body's rotation handed in.
btVector3 GyroscopicImpulse(const btRigidBody& body, btScalar step, const btQuaternion& q) {
    btVector3 idl = body.getLocalInertia();
    btVector3 omega1 = body.getAngularVelocity();
    btVector3 omegab = quatRotate(q.inverse(), omega1);
    btMatrix3x3 Ib;
    Ib.setValue(idl.x(), 0, 0, 0, idl.y(), 0, 0, 0, idl.z());
    btVector3 ibo = Ib * omegab;
    btVector3 f = step * omegab.cross(ibo);
    btMatrix3x3 skew0;
    omegab.getSkewSymmetricMatrix(&skew0[0], &skew0[1], &skew0[2]);
    btVector3 om = Ib * omegab;
    btMatrix3x3 skew1;
    om.getSkewSymmetricMatrix(&skew1[0], &skew1[1], &skew1[2]);
    btMatrix3x3 J = Ib + (skew0 * Ib - skew1) * step;
    btVector3 omega_div = J.solve33(f);
    omegab = omegab - omega_div;
    btVector3 omega2 = quatRotate(q, omegab);
    return omega2 - omega1;
}

} // namespace

struct SolverWorld::IslandSolver : btSimulationIslandManager::IslandCallback {
    // A constraint with its island, read once a step: the sort and the look-ups
    // by island then stay in this array instead of reaching into two bodies for
    // every comparison.
    struct Keyed {
        int island;
        bool idle;
        btTypedConstraint* constraint;
    };
    btAlignedObjectArray<Keyed> keyed;
    int next = 0; // where the constraints of the next island up begin
    btContactSolverInfo* info = nullptr;
    ImpulseSolver* solver = nullptr;
    btAlignedObjectArray<btTypedConstraint*>* sorted = nullptr;
    btIDebugDraw* draw = nullptr;
    btDispatcher* dispatcher = nullptr;
    KnownTurns* turns = nullptr;
    btAlignedObjectArray<btCollisionObject*> bodies;
    btAlignedObjectArray<btPersistentManifold*> manifolds;
    btAlignedObjectArray<btTypedConstraint*> constraints;
    // Bodies of the islands with nothing to solve, integrated together at the end:
    // each only needs its own forces turned into velocity.
    btAlignedObjectArray<btCollisionObject*> alone;
    // What the batch would hold with every island's constraints and manifolds in
    // it, so that batches close where they did before anything was left out and
    // each solve covers the same islands together.
    int weight = 0;

    void Setup(btContactSolverInfo* i, ImpulseSolver* s, const btAlignedObjectArray<btTypedConstraint*>& all,
               btAlignedObjectArray<btTypedConstraint*>* allSorted, btIDebugDraw* d, btDispatcher* disp, KnownTurns* t) {
        info = i;
        turns = t;
        solver = s;
        sorted = allSorted;
        draw = d;
        dispatcher = disp;
        keyed.resize(all.size());
        for (int k = 0; k < all.size(); ++k) keyed[k] = {IslandOf(all[k]), Idle(*all[k]), all[k]};
        // The same sort on the same keys as by island through the bodies, so the
        // constraints of an island reach the solver in the order they always did.
        keyed.quickSort([](const Keyed& l, const Keyed& r) { return l.island < r.island; });
        next = 0;
        alone.resize(0);
        bodies.resize(0);
        manifolds.resize(0);
        constraints.resize(0);
        weight = 0;
    }

    // The first constraint of an island. Bullet hands the islands over in
    // ascending order, so the search goes on from where the last island's ended;
    // an island below that is looked for from the start.
    int FirstOf(int islandId) const {
        int lo = next > 0 && keyed[next - 1].island >= islandId ? 0 : next;
        int hi = keyed.size();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (keyed[mid].island < islandId)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    void processIsland(btCollisionObject** b, int nb, btPersistentManifold** m, int nm, int islandId) override {
        if (islandId < 0) {
            sorted->resize(keyed.size());
            for (int k = 0; k < keyed.size(); ++k) (*sorted)[k] = keyed[k].constraint;
            btTypedConstraint** all = sorted->size() ? &(*sorted)[0] : nullptr;
            solver->solveGroup(b, nb, m, nm, all, sorted->size(), *info, draw, dispatcher);
            return;
        }
        const int lo = next < keyed.size() && keyed[next].island == islandId ? next : FirstOf(islandId);
        int end = lo;
        while (end < keyed.size() && keyed[end].island == islandId) ++end;
        next = end;
        const int first = constraints.size();
        for (int k = lo; k < end; ++k)
            if (!keyed[k].idle) constraints.push_back(keyed[k].constraint);
        bool nothing = constraints.size() == first;
        for (int k = 0; k < nm && nothing; ++k) nothing = Empty(*m[k]);
        if (nothing) {
            for (int k = 0; k < nb; ++k) alone.push_back(b[k]);
        } else {
            for (int k = 0; k < nb; ++k) bodies.push_back(b[k]);
            for (int k = 0; k < nm; ++k) manifolds.push_back(m[k]);
        }
        weight += (end - lo) + nm;
        if (info->m_minimumSolverBatchSize <= 1 || weight > info->m_minimumSolverBatchSize) Flush();
    }

    void Flush() {
        if (bodies.size()) {
            btPersistentManifold** m = manifolds.size() ? &manifolds[0] : nullptr;
            btTypedConstraint** c = constraints.size() ? &constraints[0] : nullptr;
            solver->solveGroup(&bodies[0], bodies.size(), m, manifolds.size(), c, constraints.size(), *info, draw, dispatcher);
        }
        bodies.resize(0);
        manifolds.resize(0);
        constraints.resize(0);
        weight = 0;
    }

    void Finish() {
        Flush();
        if (alone.size()) solver->IntegrateAlone(&alone[0], alone.size(), *info, *turns);
        alone.resize(0);
    }
};

namespace {
// A body the solver would turn into one of its own: dynamic, or kinematic for its
// velocity. Anything else stands for the fixed body and is left untouched.
bool Moves(const btRigidBody* body) { return body && (body->getInvMass() != 0 || body->isKinematicObject()); }
} // namespace

void ImpulseSolver::IntegrateAlone(btCollisionObject** bodies, int count, const btContactSolverInfo& info, KnownTurns& turns) {
    // As a solve of these bodies alone with no rows: its setup converts the bodies
    // (forces and the gyroscopic term become impulses), its iterations find
    // nothing, and its finish writes the bodies back. Each body only meets its own
    // solver body there, so this does the same arithmetic in the same order body
    // by body, without the solver's pool.
    const btScalar dt = info.m_timeStep;
    const btVector3 none(0, 0, 0); // the solver body's velocity change, none without rows
    for (int i = 0; i < count; ++i) {
        bodies[i]->setCompanionId(-1);
        btRigidBody* body = btRigidBody::upcast(bodies[i]);
        if (!Moves(body)) continue;
        btVector3 linear = body->getTotalForce() * body->getInvMass() * dt;
        btVector3 angular = body->getTotalTorque() * body->getInvInertiaTensorWorld() * dt;
        if (body->getInvMass() != 0) {
            const int flags = body->getFlags();
            if (flags & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT)
                angular -= body->computeGyroscopicForceExplicit(info.m_maxGyroscopicForce) * body->getInvInertiaTensorWorld() * dt;
            if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD) angular += body->computeGyroscopicImpulseImplicit_World(dt);
            if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) angular += GyroscopicImpulse(*body, dt, turns.Of(*body));
        }
        const btVector3 v = body->getLinearVelocity() + none;
        const btVector3 w = body->getAngularVelocity() + none;
        body->setLinearVelocity(v + linear);
        body->setAngularVelocity(w + angular);
        // Without a push or turn the solver hands back the transform it took.
        if (info.m_splitImpulse) {
            const btTransform t = body->getWorldTransform();
            body->setWorldTransform(t);
        }
    }
}

namespace {
// Whether an iteration has only the vehicles' rows to solve. The solver also
// hands each constraint its bodies for the old style of solving in every
// iteration, which vehicle constraints leave to Bullet's default of nothing.
bool OnlyVehicleRows(btTypedConstraint** constraints, int count) {
    for (int i = 0; i < count; ++i)
        if (!VehicleConstraint::Of(*constraints[i])) return false;
    return true;
}
} // namespace

btScalar ImpulseSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                             int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* draw) {
    if ((info.m_solverMode & SOLVER_RANDMIZE_ORDER) || m_tmpSolverContactConstraintPool.size() ||
        m_tmpSolverContactFrictionConstraintPool.size() || m_tmpSolverContactRollingFrictionConstraintPool.size() ||
        !OnlyVehicleRows(constraints, numConstraints))
        return btSequentialImpulseConstraintSolver::solveSingleIteration(iteration, bodies, numBodies, manifolds, numManifolds,
                                                                         constraints, numConstraints, info, draw);
    // Bullet's pass over the joint rows, as it is, and nothing else: the contact
    // and friction pools are empty.
    btScalar residual = 0;
    for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); ++j) {
        btSolverConstraint& row = m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
        if (iteration >= row.m_overrideNumSolverIterations) continue;
        const btScalar r = m_resolveSingleConstraintRowGeneric(m_tmpSolverBodyPool[row.m_solverBodyIdA], m_tmpSolverBodyPool[row.m_solverBodyIdB], row);
        residual = btMax(residual, r * r);
    }
    return residual;
}

namespace {
// The per-body passes of a step (prediction, the solver's integration of a lone
// body, integration) each read most of a body: its transforms, velocities,
// forces, inertia and flags. With many bodies each is a cold line behind a
// pointer only the pass's list knows, so a pass asks for the bodies a few
// entries on. A list entry may be a smaller collision object: a request past
// its end is only a wasted one.
constexpr int kBodyFetchAhead = 3;
template <class Object>
void FetchBodyAhead(Object* const* objects, int i, int n) {
    if (i + kBodyFetchAhead < n) FetchLines(objects[i + kBodyFetchAhead], sizeof(btRigidBody));
}
bool ManyBodies(int n) { return static_cast<std::size_t>(n) >= kFetchAheadFrom; }
} // namespace

// Bullet's island manager with its two passes over every collision object of a
// step (number the objects that can join an island for the union-find, then
// store the island each one joined) walking only the objects that can move, in
// the world's order so that they are numbered as Bullet numbers them. Static
// objects were marked as in no island when they were added, which is all these
// passes would do to them.
struct SolverWorld::IslandManager : btSimulationIslandManager {
    const btAlignedObjectArray<btCollisionObject*>& objects;
    explicit IslandManager(const btAlignedObjectArray<btCollisionObject*>& inWorldOrder) : objects(inWorldOrder) {}

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        int index = 0;
        for (int i = 0; i < objects.size(); ++i) {
            btCollisionObject* o = objects[i];
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }

    void storeIslandActivationState(btCollisionWorld*) override {
        int index = 0;
        for (int i = 0; i < objects.size(); ++i) {
            btCollisionObject* o = objects[i];
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
                o->setCompanionId(-1);
                ++index;
            } else {
                MarkOutOfIslands(o);
            }
        }
    }

    // Bullet's buildAndProcessIslands for split islands, run for our own island
    // callback. Two things are left out: the sort of the union-find elements when
    // every island is one body (ids strictly rising, which Bullet's quicksort
    // leaves as they are: the usual case, each car an island of its own) and the
    // profile samples. Everything else goes as in Bullet, in its order: islands
    // fall asleep or wake together, kinematic bodies wake what they touch, and
    // each island meets its manifolds.
    void BuildAndProcess(btDispatcher* dispatcher, btCollisionWorld* world, IslandSolver& callback) {
        if (!getSplitIslands() || world->getDispatchInfo().m_deterministicOverlappingPairs) {
            buildAndProcessIslands(dispatcher, world, &callback);
            return;
        }
        btCollisionObjectArray& all = world->getCollisionObjectArray();
        btUnionFind& uf = getUnionFind();
        const int n = uf.getNumElements();
        SortIslands(uf, n);
        for (int start = 0, end = 0; start < n; start = end) {
            const int id = uf.getElement(start).m_id;
            for (end = start + 1; end < n && uf.getElement(end).m_id == id; ++end) {
            }
            bool allSleeping = true;
            for (int k = start; k < end && allSleeping; ++k) {
                const btCollisionObject* o = all[uf.getElement(k).m_sz];
                const int state = o->getActivationState();
                if (o->getIslandTag() == id && (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION)) allSleeping = false;
            }
            for (int k = start; k < end; ++k) {
                btCollisionObject* o = all[uf.getElement(k).m_sz];
                if (o->getIslandTag() != id) continue;
                if (allSleeping) {
                    o->setActivationState(ISLAND_SLEEPING);
                } else if (o->getActivationState() == ISLAND_SLEEPING) {
                    o->setActivationState(WANTS_DEACTIVATION);
                    o->setDeactivationTime(0);
                }
            }
        }
        manifolds.resize(0);
        const int count = dispatcher->getNumManifolds();
        for (int i = 0; i < count; ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (!((a && a->getActivationState() != ISLAND_SLEEPING) || (b && b->getActivationState() != ISLAND_SLEEPING))) continue;
            if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) b->activate();
            if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) a->activate();
            if (dispatcher->needsResponse(a, b)) manifolds.push_back(m);
        }
        manifolds.quickSort([](const btPersistentManifold* l, const btPersistentManifold* r) { return IslandOf(*l) < IslandOf(*r); });
        const int numManifolds = manifolds.size();
        int firstManifold = 0;
        for (int start = 0, end = 0; start < n; start = end) {
            const int id = uf.getElement(start).m_id;
            bodies.resize(0);
            bool sleeping = true;
            for (end = start; end < n && uf.getElement(end).m_id == id; ++end) {
                btCollisionObject* o = all[uf.getElement(end).m_sz];
                bodies.push_back(o);
                if (o->isActive()) sleeping = false;
            }
            int lastManifold = firstManifold;
            if (firstManifold < numManifolds && IslandOf(*manifolds[firstManifold]) == id)
                for (lastManifold = firstManifold + 1; lastManifold < numManifolds && IslandOf(*manifolds[lastManifold]) == id; ++lastManifold) {
                }
            if (!sleeping)
                callback.processIsland(&bodies[0], bodies.size(), lastManifold > firstManifold ? &manifolds[firstManifold] : nullptr,
                                       lastManifold - firstManifold, id);
            firstManifold = lastManifold;
        }
        bodies.resize(0);
    }

    // Both passes and the islands' build for a step where every body is an
    // island of its own: each dynamic body gets the next number as its island
    // (what the union-find's root of a lone element is), others are in none.
    void NumberAlone() {
        int index = 0;
        for (int i = 0; i < objects.size(); ++i) {
            btCollisionObject* o = objects[i];
            o->setCompanionId(-1);
            o->setHitFraction(1);
            if (!o->isStaticOrKinematicObject())
                o->setIslandTag(index++);
            else
                MarkOutOfIslands(o);
        }
    }

    // An island of one body falls asleep unless it is awake, and is handed over
    // alone while active, in the order of the numbers.
    void ProcessAlone(IslandSolver& callback) {
        for (int i = 0; i < objects.size(); ++i) {
            btCollisionObject* o = objects[i];
            const int state = o->getActivationState();
            if (!o->isStaticOrKinematicObject() && state != ACTIVE_TAG && state != DISABLE_DEACTIVATION)
                o->setActivationState(ISLAND_SLEEPING);
        }
        const int n = objects.size();
        const bool fetchAhead = ManyBodies(n);
        for (int i = 0; i < n; ++i) {
            if (fetchAhead) FetchBodyAhead(&objects[0], i, n);
            btCollisionObject* o = objects[i];
            if (!o->isStaticOrKinematicObject() && o->isActive()) callback.processIsland(&o, 1, nullptr, 0, o->getIslandTag());
        }
    }

    // The union-find's own sort, which first points every element at its island.
    static void SortIslands(btUnionFind& uf, int n) {
        bool rising = true;
        for (int i = 0; i < n; ++i) {
            const int id = uf.find(i);
            uf.getElement(i).m_id = id;
            rising = rising && (i == 0 || uf.getElement(i - 1).m_id < id);
        }
        if (!rising) uf.sortIslands();
    }

    static int IslandOf(const btPersistentManifold& m) {
        const int tag = m.getBody0()->getIslandTag();
        return tag >= 0 ? tag : m.getBody1()->getIslandTag();
    }

    btAlignedObjectArray<btPersistentManifold*> manifolds; // of the islands still awake, by island
    btAlignedObjectArray<btCollisionObject*> bodies;       // of the island being handed over

    static void MarkOutOfIslands(btCollisionObject* o) {
        o->setIslandTag(-1);
        o->setCompanionId(-2);
    }
};

// Bullet's worlds are made by its own allocator, which aligns to 16 bytes.
static_assert(alignof(SolverWorld) <= 16, "a member wants more alignment than Bullet's allocator gives");

SolverWorld::SolverWorld(btDispatcher* d, btBroadphaseInterface* b, ImpulseSolver* s, btCollisionConfiguration* c)
    : btDiscreteDynamicsWorld(d, b, s, c), islands_(new IslandSolver), islandManager_(new IslandManager(inWorldOrder_)), solver_(s),
      treeProxies_(dynamic_cast<btDbvtBroadphase*>(b) != nullptr) {
    // In place of the manager Bullet made, which it would otherwise free itself.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = islandManager_;
    m_ownsIslandManager = false;
}

SolverWorld::~SolverWorld() {
    delete islands_;
    delete islandManager_;
}

namespace {
// Kinematic bodies are static to Bullet (no mass) but move every step.
bool FixedInPlace(const btCollisionObject* o) { return o->isStaticObject() && !o->isKinematicObject(); }
} // namespace

void SolverWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    turns_.Fit(getNumCollisionObjects());
    if (FixedInPlace(object)) {
        staticAdded_.push_back(object);
        object->setHitFraction(1);
        IslandManager::MarkOutOfIslands(object);
    } else {
        movable_.push_back(object);
        inWorldOrder_.push_back(object); // the world's newest object, so last there too
    }
}

void SolverWorld::Forget(btCollisionObject* object) {
    staticAdded_.remove(object);
    movable_.remove(object);
    const int at = inWorldOrder_.findLinearSearch(object);
    if (at == inWorldOrder_.size()) return;
    for (int i = at; i + 1 < inWorldOrder_.size(); ++i) inWorldOrder_[i] = inWorldOrder_[i + 1];
    inWorldOrder_.pop_back();
}

void SolverWorld::Reorder() {
    // Bullet fills a removed object's place with the world's last object. Were
    // that one movable, it was the last here and is now the only one out of place.
    const int n = inWorldOrder_.size();
    if (n < 2) return;
    btCollisionObject* moved = inWorldOrder_[n - 1];
    int i = n - 1;
    for (; i > 0 && inWorldOrder_[i - 1]->getWorldArrayIndex() > moved->getWorldArrayIndex(); --i) inWorldOrder_[i] = inWorldOrder_[i - 1];
    inWorldOrder_[i] = moved;
}

void SolverWorld::removeCollisionObject(btCollisionObject* object) {
    // Bullet hands rigid bodies on to removeRigidBody.
    if (!btRigidBody::upcast(object)) Forget(object);
    btDiscreteDynamicsWorld::removeCollisionObject(object);
    Reorder();
}

void SolverWorld::removeRigidBody(btRigidBody* body) {
    Forget(body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
    Reorder();
}

namespace {
// A box update reads the object (transforms, shape, proxy, activation), its shape's
// box and margin, the proxy and its tree leaf: each a cold line behind the one
// before with many bodies. Asked for in stages, each from pointers the stage
// before brought in: the object four on, its shape and proxy two on, the leaf next.
// A body's shape is its compound (a carried trigger's may be smaller: a request
// past an object's end is only a wasted one). Only a btDbvtBroadphase's proxies
// (btDbvtProxy) have a leaf to follow.
constexpr std::size_t kObjectLinesRead = 256; // through the activation state
void FetchBoxUpdateAhead(const btAlignedObjectArray<btCollisionObject*>& objects, int i, bool treeProxies) {
    const int n = objects.size();
    if (i + 4 < n) FetchLines(objects[i + 4], kObjectLinesRead);
    if (i + 2 < n) {
        const btCollisionObject& o = *objects[i + 2];
        FetchLines(o.getCollisionShape(), sizeof(btCompoundShape));
        FetchLines(o.getBroadphaseHandle(), treeProxies ? sizeof(btDbvtProxy) : sizeof(btBroadphaseProxy));
    }
    if (treeProxies && i + 1 < n)
        if (const btBroadphaseProxy* proxy = objects[i + 1]->getBroadphaseHandle())
            FetchLines(static_cast<const btDbvtProxy*>(proxy)->leaf, sizeof(btDbvtNode));
}
} // namespace

namespace {
// What btCompoundShape::getAabb reads of the shape besides its margin.
struct CompoundLocalBox : btCompoundShape {
    static const btVector3& Min(const btCompoundShape& s) { return s.*(&CompoundLocalBox::m_localAabbMin); }
    static const btVector3& Max(const btCompoundShape& s) { return s.*(&CompoundLocalBox::m_localAabbMax); }
};

// btCompoundShape::getAabb at transform t, from its half extents (with the margin)
// and centre, which do not depend on t: the same operations in the same order.
void CompoundAabb(const btVector3& half, const btVector3& centre, const btTransform& t, btVector3& lo, btVector3& hi) {
    const btMatrix3x3 turned = t.getBasis().absolute();
    const btVector3 at = t(centre);
    const btVector3 extent = half.dot3(turned[0], turned[1], turned[2]);
    lo = at - extent;
    hi = at + extent;
}
} // namespace

void SolverWorld::UpdateBox(btCollisionObject* o) {
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
        updateSingleAabb(o);
        return;
    }
    // Bullet's updateSingleAabb for a body's compound: the shape's box is made for
    // the transform and, moving continuously, the predicted one, with one look at
    // the shape for both instead of two virtual calls with three margin calls each.
    const auto& compound = static_cast<const btCompoundShape&>(*shape);
    btVector3 half = btScalar(0.5) * (CompoundLocalBox::Max(compound) - CompoundLocalBox::Min(compound));
    btVector3 centre = btScalar(0.5) * (CompoundLocalBox::Max(compound) + CompoundLocalBox::Min(compound));
    if (compound.getNumChildShapes() == 0) {
        half.setValue(0, 0, 0);
        centre.setValue(0, 0, 0);
    }
    const btScalar margin = compound.getMargin();
    half += btVector3(margin, margin, margin);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    btVector3 lo, hi;
    CompoundAabb(half, centre, o->getWorldTransform(), lo, hi);
    lo -= threshold;
    hi += threshold;
    if (getDispatchInfo().m_useContinuous && o->getInternalType() == btCollisionObject::CO_RIGID_BODY && !o->isStaticOrKinematicObject()) {
        btVector3 lo2, hi2;
        CompoundAabb(half, centre, o->getInterpolationWorldTransform(), lo2, hi2);
        lo2 -= threshold;
        hi2 += threshold;
        lo.setMin(lo2);
        hi.setMax(hi2);
    }
    // A box too large for a moving object: Bullet's own call takes the object out
    // of the simulation and says so.
    if (!o->isStaticObject() && !((hi - lo).length2() < btScalar(1e12))) {
        updateSingleAabb(o);
        return;
    }
    m_broadphasePairCache->setAabb(o->getBroadphaseHandle(), lo, hi, m_dispatcher1);
}

void SolverWorld::updateAabbs() {
    for (int i = 0; i < staticAdded_.size(); ++i) updateSingleAabb(staticAdded_[i]);
    staticAdded_.resize(0);
    // Fewer objects stay in the caches from one step to the next.
    const bool fetchAhead = static_cast<std::size_t>(movable_.size()) >= kFetchAheadFrom;
    for (int i = 0; i < movable_.size(); ++i) {
        if (fetchAhead) FetchBoxUpdateAhead(movable_, i, treeProxies_);
        btCollisionObject* o = movable_[i];
        if (m_forceUpdateAllAabbs || o->isActive()) UpdateBox(o);
    }
}

void SolverWorld::performDiscreteCollisionDetection() {
    updateAabbs();
    computeOverlappingPairs();
    // Cars on their wheels touch nothing with their bodies most of the time: with
    // no pair in the cache, Bullet's dispatch would walk an empty list.
    btOverlappingPairCache* pairs = m_broadphasePairCache->getOverlappingPairCache();
    if (pairs->getNumOverlappingPairs() > 0) m_dispatcher1->dispatchAllCollisionPairs(pairs, getDispatchInfo(), m_dispatcher1);
}

void SolverWorld::synchronizeMotionStates() {
    // The physics world reads its bodies' poses itself after the step, so they
    // carry no motion state: this skips Bullet's call for each body to find that out.
    if (m_synchronizeAllMotionStates) {
        btDiscreteDynamicsWorld::synchronizeMotionStates();
        return;
    }
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->getMotionState() && body->isActive()) synchronizeSingleMotionState(body);
    }
}

void SolverWorld::saveKinematicState(btScalar timeStep) {
    for (int i = 0; i < movable_.size(); ++i) {
        btRigidBody* body = btRigidBody::upcast(movable_[i]);
        if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
    }
}

void SolverWorld::predictUnconstraintMotion(btScalar timeStep) {
    const int n = m_nonStaticRigidBodies.size();
    const bool fetchAhead = ManyBodies(n);
    for (int i = 0; i < n; ++i) {
        if (fetchAhead) FetchBodyAhead(&m_nonStaticRigidBodies[0], i, n);
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject()) continue;
        // Without damping Bullet scales the velocities by pow(1, dt), exactly 1. The
        // bodies of this world never have Bullet's additional damping, which would
        // act even then.
        if (body->getLinearDamping() != 0 || body->getAngularDamping() != 0) body->applyDamping(timeStep);
        Integrate(body->getWorldTransform(), body->getLinearVelocity(), body->getAngularVelocity(), timeStep, turns_.Of(*body),
                  body->getInterpolationWorldTransform());
    }
}

void SolverWorld::createPredictiveContacts(btScalar timeStep) {
    // Most steps have none from the last step to let go of.
    if (m_predictiveManifolds.size()) releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        // A body without a motion threshold only has its hit fraction reset: Bullet
        // would predict its transform and then not use it.
        if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0)
            createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
        else
            m_nonStaticRigidBodies[i]->setHitFraction(1);
    }
}

bool SolverWorld::EveryBodyAlone() const {
    if (m_predictiveManifolds.size() || m_dispatcher1->getNumManifolds() ||
        m_broadphasePairCache->getOverlappingPairCache()->getNumOverlappingPairs())
        return false;
    for (int i = 0; i < m_constraints.size(); ++i)
        if (!VehicleConstraint::Of(*m_constraints[i])) return false;
    return true;
}

void SolverWorld::calculateSimulationIslands() {
    alone_ = EveryBodyAlone();
    if (alone_)
        islandManager_->NumberAlone();
    else
        btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void SolverWorld::integrateTransforms(btScalar timeStep) {
    if (m_applySpeculativeContactRestitution) {
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        return;
    }
    const int n = m_nonStaticRigidBodies.size();
    const bool fetchAhead = ManyBodies(n);
    for (int i = 0; i < n; ++i) {
        if (fetchAhead) FetchBodyAhead(&m_nonStaticRigidBodies[0], i, n);
        btRigidBody* body = m_nonStaticRigidBodies[i];
        // Bullet's own pass for a body that may be clamped by continuous collision.
        if (m_dispatchInfo.m_useContinuous && body->getCcdSquareMotionThreshold() != 0) {
            integrateTransformsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
            continue;
        }
        body->setHitFraction(1);
        if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
        btTransform predicted;
        Integrate(body->getWorldTransform(), body->getLinearVelocity(), body->getAngularVelocity(), timeStep, turns_.Of(*body), predicted);
        body->proceedToTransform(predicted);
    }
}

void SolverWorld::updateActivationState(btScalar timeStep) {
    // Bullet's pass as it is, only without its profile sample.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body) continue;
        body->updateDeactivation(timeStep);
        if (body->wantsSleeping()) {
            if (body->isStaticOrKinematicObject()) {
                body->setActivationState(ISLAND_SLEEPING);
            } else {
                if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
                if (body->getActivationState() == ISLAND_SLEEPING) {
                    body->setAngularVelocity(btVector3(0, 0, 0));
                    body->setLinearVelocity(btVector3(0, 0, 0));
                }
            }
        } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
            body->setActivationState(ACTIVE_TAG);
        }
    }
}

void SolverWorld::solveConstraints(btContactSolverInfo& info) {
    islands_->Setup(&info, solver_, m_constraints, &m_sortedConstraints, getDebugDrawer(), getCollisionWorld()->getDispatcher(), &turns_);
    m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(), getCollisionWorld()->getDispatcher()->getNumManifolds());
    if (alone_)
        islandManager_->ProcessAlone(*islands_);
    else
        islandManager_->BuildAndProcess(getCollisionWorld()->getDispatcher(), getCollisionWorld(), *islands_);
    islands_->Finish();
    m_constraintSolver->allSolved(info, m_debugDrawer);
}

} // namespace engine
