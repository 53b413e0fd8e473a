#pragma once
#include <btBulletDynamicsCommon.h>

namespace engine {

// Bullet's dynamics world with one change: each island finds its constraints by
// binary search in the island-sorted list. Bullet's own callback scans the whole
// list for every island, which grows with the square of the number of vehicles
// (each carries a constraint of its own). Islands, batching and the solver are
// otherwise exactly Bullet's.
//
// It also leaves static objects alone in the step: they only move when the
// physics world moves or re-adds them. A move updates the object's box there and
// then; an object just added has the shape's bare box until its first step,
// which gives it the step's box (with the contact margin) once. The step's own
// passes over objects (boxes, kinematic velocities) walk the objects that can
// move instead of every object of the level.
class SolverWorld : public btDiscreteDynamicsWorld {
public:
    SolverWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* configuration);
    ~SolverWorld() override;

    void updateAabbs() override;
    void addCollisionObject(btCollisionObject* object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void removeRigidBody(btRigidBody* body) override;

protected:
    void solveConstraints(btContactSolverInfo& info) override;
    void saveKinematicState(btScalar timeStep) override;

private:
    struct IslandSolver;
    IslandSolver* islands_;
    void Forget(btCollisionObject* object);
    btAlignedObjectArray<btCollisionObject*> staticAdded_; // boxes due in the next step
    btAlignedObjectArray<btCollisionObject*> movable_;     // bodies and objects riding on them
};

} // namespace engine
