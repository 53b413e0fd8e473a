#include "platform/physics/internal/SolverWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace engine {
namespace {

int IslandOf(const btTypedConstraint* c) {
    const btCollisionObject& a = c->getRigidBodyA();
    const btCollisionObject& b = c->getRigidBodyB();
    return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
}

struct ByIsland {
    bool operator()(const btTypedConstraint* l, const btTypedConstraint* r) const { return IslandOf(l) < IslandOf(r); }
};

} // namespace

struct SolverWorld::IslandSolver : btSimulationIslandManager::IslandCallback {
    btContactSolverInfo* info = nullptr;
    btConstraintSolver* solver = nullptr;
    btTypedConstraint** sorted = nullptr;
    int count = 0;
    btIDebugDraw* draw = nullptr;
    btDispatcher* dispatcher = nullptr;
    btAlignedObjectArray<btCollisionObject*> bodies;
    btAlignedObjectArray<btPersistentManifold*> manifolds;
    btAlignedObjectArray<btTypedConstraint*> constraints;

    void Setup(btContactSolverInfo* i, btConstraintSolver* s, btTypedConstraint** c, int n, btIDebugDraw* d, btDispatcher* disp) {
        info = i;
        solver = s;
        sorted = c;
        count = n;
        draw = d;
        dispatcher = disp;
        bodies.resize(0);
        manifolds.resize(0);
        constraints.resize(0);
    }

    void processIsland(btCollisionObject** b, int nb, btPersistentManifold** m, int nm, int islandId) override {
        if (islandId < 0) {
            solver->solveGroup(b, nb, m, nm, sorted, count, *info, draw, dispatcher);
            return;
        }
        int lo = 0, hi = count;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (IslandOf(sorted[mid]) < islandId)
                lo = mid + 1;
            else
                hi = mid;
        }
        int end = lo;
        while (end < count && IslandOf(sorted[end]) == islandId) ++end;
        btTypedConstraint** start = end > lo ? &sorted[lo] : nullptr;
        const int n = end - lo;
        if (info->m_minimumSolverBatchSize <= 1) {
            solver->solveGroup(b, nb, m, nm, start, n, *info, draw, dispatcher);
            return;
        }
        for (int i = 0; i < nb; ++i) bodies.push_back(b[i]);
        for (int i = 0; i < nm; ++i) manifolds.push_back(m[i]);
        for (int i = 0; i < n; ++i) constraints.push_back(start[i]);
        if (constraints.size() + manifolds.size() > info->m_minimumSolverBatchSize) Flush();
    }

    void Flush() {
        btCollisionObject** b = bodies.size() ? &bodies[0] : nullptr;
        btPersistentManifold** m = manifolds.size() ? &manifolds[0] : nullptr;
        btTypedConstraint** c = constraints.size() ? &constraints[0] : nullptr;
        solver->solveGroup(b, bodies.size(), m, manifolds.size(), c, constraints.size(), *info, draw, dispatcher);
        bodies.resize(0);
        manifolds.resize(0);
        constraints.resize(0);
    }
};

SolverWorld::SolverWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c)
    : btDiscreteDynamicsWorld(d, b, s, c), islands_(new IslandSolver) {}

SolverWorld::~SolverWorld() { delete islands_; }

namespace {
// Kinematic bodies are static to Bullet (no mass) but move every step.
bool FixedInPlace(const btCollisionObject* o) { return o->isStaticObject() && !o->isKinematicObject(); }
} // namespace

void SolverWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    if (FixedInPlace(object))
        staticAdded_.push_back(object);
    else
        movable_.push_back(object);
}

void SolverWorld::Forget(btCollisionObject* object) {
    staticAdded_.remove(object);
    movable_.remove(object);
}

void SolverWorld::removeCollisionObject(btCollisionObject* object) {
    // Bullet hands rigid bodies on to removeRigidBody.
    if (!btRigidBody::upcast(object)) Forget(object);
    btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void SolverWorld::removeRigidBody(btRigidBody* body) {
    Forget(body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void SolverWorld::updateAabbs() {
    for (int i = 0; i < staticAdded_.size(); ++i) updateSingleAabb(staticAdded_[i]);
    staticAdded_.resize(0);
    for (int i = 0; i < movable_.size(); ++i) {
        btCollisionObject* o = movable_[i];
        if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
    }
}

void SolverWorld::saveKinematicState(btScalar timeStep) {
    for (int i = 0; i < movable_.size(); ++i) {
        btRigidBody* body = btRigidBody::upcast(movable_[i]);
        if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
    }
}

void SolverWorld::solveConstraints(btContactSolverInfo& info) {
    m_sortedConstraints.resize(m_constraints.size());
    for (int i = 0; i < m_constraints.size(); ++i) m_sortedConstraints[i] = m_constraints[i];
    m_sortedConstraints.quickSort(ByIsland());
    btTypedConstraint** list = m_sortedConstraints.size() ? &m_sortedConstraints[0] : nullptr;
    islands_->Setup(&info, m_constraintSolver, list, m_sortedConstraints.size(), getDebugDrawer(), getCollisionWorld()->getDispatcher());
    m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(), getCollisionWorld()->getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getCollisionWorld()->getDispatcher(), getCollisionWorld(), islands_);
    islands_->Flush();
    m_constraintSolver->allSolved(info, m_debugDrawer);
}

} // namespace engine
