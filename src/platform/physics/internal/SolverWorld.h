#pragma once
#include "platform/physics/internal/KnownTurns.h"

#include <btBulletDynamicsCommon.h>

namespace engine {

// Bullet's sequential impulse solver, which can also do just the part of a solve
// an island with nothing to solve needs: the solver is where gravity, forces and
// the gyroscopic term reach the velocities, so such an island still gets the
// solver's own body conversion and write-back, only without the setup,
// iterations and pools around them. An iteration over nothing but vehicle rows
// (no contact, no other joint) solves just those rows.
class ImpulseSolver : public btSequentialImpulseConstraintSolver {
public:
    void IntegrateAlone(btCollisionObject** bodies, int count, const btContactSolverInfo& info, KnownTurns& turns);

protected:
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                  int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info, btIDebugDraw* draw) override;
};

// Bullet's dynamics world, changed where its step works for nothing. Each island
// finds its constraints by binary search in the island-sorted list: Bullet's own
// callback scans the whole list for every island, which grows with the square of
// the number of vehicles (each carries a constraint of its own). Islands,
// batching and the solver are otherwise exactly Bullet's, except that the solver
// only sees what it has work for: a vehicle constraint without rows this step is
// left out, and an island with neither contact points nor rows is only
// integrated (ImpulseSolver).
//
// It also leaves static objects alone in the step: they only move when the
// physics world moves or re-adds them. A move updates the object's box there and
// then; an object just added has the shape's bare box until its first step,
// which gives it the step's box (with the contact margin) once. The step's own
// passes over objects (boxes, kinematic velocities, islands) walk the objects
// that can move instead of every object of the level.
//
// When nothing touches anything (no pair in the broad phase, no manifold) and
// every constraint holds one body, each body is an island of its own: the
// islands are then numbered and handed over in one pass each, as Bullet's
// union-find would come out, without it.
//
// The narrow phase is only dispatched when the broad phase found a pair, and
// motion states are only looked at on bodies that have one.
//
// Bodies' motion is predicted and integrated as Bullet does, with their rotation
// worked out of the basis once (KnownTurns) instead of at each use.
//
// A moving compound's box is made as Bullet's updateSingleAabb makes it, with
// the shape's part worked out once for both of the boxes it takes.
//
// Bullet's damping is left out where it is zero (the physics world applies drag
// itself), and only bodies with continuous collision detection work out where
// they would go for predictive contacts.
class SolverWorld : public btDiscreteDynamicsWorld {
public:
    SolverWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, ImpulseSolver* solver,
                btCollisionConfiguration* configuration);
    ~SolverWorld() override;

    void updateAabbs() override;
    void performDiscreteCollisionDetection() override;
    void synchronizeMotionStates() override;
    void addCollisionObject(btCollisionObject* object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void removeRigidBody(btRigidBody* body) override;

    // The rotation of an object's basis as btTransform::getRotation gives it.
    const btQuaternion& TurnOf(const btCollisionObject& object) { return turns_.Of(object); }

protected:
    void calculateSimulationIslands() override;
    void integrateTransforms(btScalar timeStep) override;
    void updateActivationState(btScalar timeStep) override;
    void solveConstraints(btContactSolverInfo& info) override;
    void saveKinematicState(btScalar timeStep) override;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;

private:
    struct IslandSolver;
    struct IslandManager;
    IslandSolver* islands_;
    IslandManager* islandManager_;
    ImpulseSolver* solver_;
    bool EveryBodyAlone() const;
    void UpdateBox(btCollisionObject* object); // updateSingleAabb, with a compound's box made in place
    void Forget(btCollisionObject* object);
    void Reorder();
    btAlignedObjectArray<btCollisionObject*> staticAdded_; // boxes due in the next step
    btAlignedObjectArray<btCollisionObject*> movable_;     // bodies and objects riding on them
    btAlignedObjectArray<btCollisionObject*> inWorldOrder_; // movable_, in the world's order of objects
    bool alone_ = false; // this step every body is an island of its own
    const bool treeProxies_; // the broad phase is a btDbvtBroadphase
    KnownTurns turns_;
};

} // namespace engine
