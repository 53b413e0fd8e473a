#pragma once
#include <btBulletDynamicsCommon.h>

namespace engine {

// Bullet's dynamics world with one change: each island finds its constraints by
// binary search in the island-sorted list. Bullet's own callback scans the whole
// list for every island, which grows with the square of the number of vehicles
// (each carries a constraint of its own). Islands, batching and the solver are
// otherwise exactly Bullet's.
class SolverWorld : public btDiscreteDynamicsWorld {
public:
    SolverWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* configuration);
    ~SolverWorld() override;

protected:
    void solveConstraints(btContactSolverInfo& info) override;

private:
    struct IslandSolver;
    IslandSolver* islands_;
};

} // namespace engine
