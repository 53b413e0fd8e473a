// The physics world's own dynamics world steps bodies exactly as Bullet's does,
// bit for bit: tumbling alone in the air, resting on the ground or on static
// props, pushed by a kinematic body, on a joint, damped, thrown with continuous
// collision detection, carrying a vehicle constraint with rows or without, until
// they fall asleep, while objects are removed and added between steps, and when
// a body is put elsewhere from outside; and
// every body ends each step in the island Bullet puts it in. The same bodies
// high in the air and without joints make a world where nothing touches
// anything and every island is one body.
#include "platform/physics/internal/SolverWorld.h"
#include "platform/physics/internal/VehicleConstraint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace engine;

namespace {

constexpr btScalar kStep = 0.02f;
constexpr int kMeetAt = 250; // the step two bodies meet in the air

// The physics world's dynamics world (`ours`) or Bullet's own, with the same
// collision set-up, so one test can step the same bodies in both.
struct DynamicsWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    explicit DynamicsWorld(bool ours) {
        if (ours) {
            auto* s = new ImpulseSolver;
            solver.reset(s);
            world = std::make_unique<SolverWorld>(&dispatcher, &broadphase, s, &configuration);
        } else {
            solver = std::make_unique<btSequentialImpulseConstraintSolver>();
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &configuration);
        }
    }
};

struct World : DynamicsWorld {
    btBoxShape groundShape{btVector3(50, 1, 50)};
    btBoxShape boxShape{btVector3(0.9f, 0.3f, 0.5f)};
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btCollisionObject>> props; // static, without a body
    std::unique_ptr<btRigidBody> pusher;                   // kinematic, along the ground
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    VehicleConstraint* held = nullptr;  // a row every step
    VehicleConstraint* idle = nullptr;  // never a row
    VehicleConstraint* blinks = nullptr; // a row every third step
    VehicleConstraint* chained = nullptr; // a row every other step, between two joints
    VehicleConstraint* perched = nullptr; // held up through its centre, pushed sideways by the kinematic body

    btScalar lift = 0; // of every body, apart from the ground and the props, which also stand further apart then

    World(bool ours, int batchSize, bool apart) : DynamicsWorld(ours), lift(apart ? 500.0f : 0.0f) {
        world->setGravity(btVector3(0, -9.81f, 0));
        world->getSolverInfo().m_numIterations = 10;
        world->getSolverInfo().m_minimumSolverBatchSize = batchSize;
        ground = std::make_unique<btRigidBody>(0.0f, nullptr, &groundShape);
        ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)));
        world->addRigidBody(ground.get());
        for (int i = 0; i < 24; ++i) {
            props.push_back(std::make_unique<btCollisionObject>());
            props.back()->setCollisionShape(&boxShape);
            props.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(-30.0f + 2.5f * i, 5.0f, -6)));
            world->addCollisionObject(props.back().get());
        }
        pusher = std::make_unique<btRigidBody>(0.0f, nullptr, &boxShape);
        pusher->setCollisionFlags(pusher->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        pusher->setActivationState(DISABLE_DEACTIVATION);
        pusher->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(12.5f, 15.0f, 4)));
        world->addRigidBody(pusher.get());

        Add({0, 30, 0}, {3.0f, 1.0f, 2.0f});
        Add({6, 0.8f, 0}, {0.5f, 0.2f, 0.1f}); // falls onto the ground
        btRigidBody& a = Add({12, 20, 0}, {0, 2, 0});
        btRigidBody& b = Add({14, 20, 0}, {1, 0, 0});
        Join(a, b);
        // A chain of three with a vehicle in the middle: one island, several
        // constraints, solved in the order Bullet gives them.
        btRigidBody& p = Add({0, 25, 8}, {0.5f, 0, 0});
        btRigidBody& q = Add({2, 25, 8}, {0, 0.5f, 0});
        btRigidBody& r = Add({4, 25, 8}, {0, 0, 0.5f});
        Join(p, q);
        chained = AddVehicle(q);
        Join(q, r);
        held = AddVehicle(Add({-6, 10, 0}, {0.3f, 0.1f, 0.0f}));
        idle = AddVehicle(Add({-12, 40, 0}, {0.0f, 4.0f, 1.0f}));
        blinks = AddVehicle(Add({-18, 12, 0}, {1.0f, 0.0f, 0.5f}));
        Add({20, 15, 0}, {2.0f, 1.0f, 0.0f}).setDamping(0.3f, 0.2f);
        btRigidBody& fast = Add({26, 6, 0}, {0.0f, 0.0f, 1.0f}); // thrown at the ground, with predictive contacts
        fast.setLinearVelocity(btVector3(0, -60, 0));
        fast.setCcdMotionThreshold(0.2f);
        fast.setCcdSweptSphereRadius(0.25f);
        perched = AddVehicle(Add({9, 15, 4}, {0.0f, 0.0f, 0.0f}));
        Add({-22.5f, 6, -6}, {0.0f, 0.3f, 0.0f}); // drops onto a prop, which goes away
        Add({-10, 7, -6}, {0.0f, 0.0f, 0.2f});    // drops onto a prop
        Add({30, 50, 0}, {1.0f, 1.0f, 1.0f});    // removed on the way
    }

    ~World() {
        for (auto& c : constraints) world->removeConstraint(c.get());
        for (auto& b : bodies)
            if (b) world->removeRigidBody(b.get());
        for (auto& p : props)
            if (p) world->removeCollisionObject(p.get());
        world->removeRigidBody(pusher.get());
        world->removeRigidBody(ground.get());
    }

    // Objects leave and join between steps, which reorders Bullet's list of them.
    void Change(int step) {
        if (step == 90) {
            world->removeRigidBody(bodies.back().get());
            bodies.back().reset();
        }
        if (step == 120) {
            world->removeCollisionObject(props[3].get());
            props[3].reset();
            world->removeCollisionObject(props[0].get());
            props[0].reset();
        }
        if (step == 150) Add({-15, 7, -6}, {0.0f, 1.0f, 0.0f}); // onto another prop
        if (step == 200) {
            // Put somewhere else, turned, from outside the step.
            btRigidBody& moved = *bodies[2];
            moved.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 1).normalized(), 1.1f),
                                                moved.getWorldTransform().getOrigin() + btVector3(0, 2, 0)));
            moved.activate(true);
        }
        // Up in the air, a body dropped in just below the tumbling one, which it
        // then touches: from there on the islands are no longer all one body.
        if (lift != 0 && step == kMeetAt) {
            const btVector3 below = bodies[0]->getCenterOfMassPosition() - btVector3(0, 1.0f, 0);
            Add((below - btVector3(0, lift, 0)) / 3, {0.0f, 0.0f, 0.0f});
        }
    }

    btRigidBody& Add(const btVector3& at, const btVector3& spin) {
        btVector3 inertia;
        boxShape.calculateLocalInertia(900.0f, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(900.0f, nullptr, &boxShape, inertia));
        btRigidBody& body = *bodies.back();
        body.setWorldTransform(btTransform(btQuaternion(btVector3(1, 2, 3).normalized(), 0.4f), lift != 0 ? at * 3 + btVector3(0, lift, 0) : at));
        body.setAngularVelocity(spin);
        world->addRigidBody(&body);
        return body;
    }

    void Join(btRigidBody& a, btRigidBody& b) {
        if (lift != 0) return;
        constraints.push_back(std::make_unique<btPoint2PointConstraint>(a, b, btVector3(1, 0, 0), btVector3(-1, 0, 0)));
        world->addConstraint(constraints.back().get(), true);
    }

    VehicleConstraint* AddVehicle(btRigidBody& body) {
        auto c = std::make_unique<VehicleConstraint>(body);
        VehicleConstraint* v = c.get();
        constraints.push_back(std::move(c));
        world->addConstraint(v, false);
        return v;
    }

    void Step(int step) {
        // What a vehicle hands the solver: rows made afresh before each step.
        const VehicleConstraint::Row up{btVector3(0, 1, 0), btVector3(0.4f, -0.3f, 0.2f), 0.0f, 0.0f, SIMD_INFINITY};
        for (VehicleConstraint* v : {held, idle, blinks, chained, perched}) v->ClearRows();
        perched->AddRow({btVector3(0, 1, 0), btVector3(0, 0, 0), 0.0f, 0.0f, SIMD_INFINITY});
        held->AddRow(up);
        if (step % 3 == 0) blinks->AddRow(up);
        if (step % 2 == 0) chained->AddRow(up);
        bodies[0]->applyCentralForce(btVector3(200.0f, 0.0f, -100.0f));
        bodies[0]->applyTorque(btVector3(50.0f, -30.0f, 10.0f));
        pusher->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(12.5f - 0.02f * step, 15.0f, 4)));
        world->stepSimulation(kStep, 0, kStep);
    }
};

bool SameBits(const btRigidBody& x, const btRigidBody& y) {
    const btTransform& a = x.getWorldTransform();
    const btTransform& b = y.getWorldTransform();
    return std::memcmp(&a, &b, sizeof a) == 0 &&
           std::memcmp(&x.getLinearVelocity(), &y.getLinearVelocity(), sizeof(btVector3)) == 0 &&
           std::memcmp(&x.getAngularVelocity(), &y.getAngularVelocity(), sizeof(btVector3)) == 0 &&
           x.getActivationState() == y.getActivationState() && x.getIslandTag() == y.getIslandTag();
}

} // namespace

TEST(SolverWorld, StepsEveryKindOfIslandAsBulletsOwnWorldDoes) {
    const struct {
        const char* what;
        int batchSize;
        bool apart;
    } cases[] = {{"islands batched", 128, false},
                 {"a few islands a batch", 3, false},
                 {"each island alone", 1, false},
                 {"touching nothing, islands batched", 128, true},
                 {"touching nothing, each island alone", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World bullet(false, c.batchSize, c.apart);
        World ours(true, c.batchSize, c.apart);
        bool touchedEarly = false, touched = false, met = false;
        bool slept = false;
        float spin = 0.0f; // of the tumbling box, high in the air
        for (int step = 0; step < 400; ++step) {
            bullet.Change(step);
            ours.Change(step);
            bullet.Step(step);
            ours.Step(step);
            for (std::size_t i = 0; i < ours.bodies.size(); ++i) {
                if (!ours.bodies[i]) continue;
                ASSERT_TRUE(SameBits(*bullet.bodies[i], *ours.bodies[i])) << "body " << i << " at step " << step;
                slept = slept || ours.bodies[i]->getActivationState() == ISLAND_SLEEPING;
            }
            if (step == 60) spin = ours.bodies[0]->getAngularVelocity().length();
            touched = touched || ours.world->getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs() > 0;
            if (step < kMeetAt) touchedEarly = touched;
            if (step > kMeetAt) met = met || ours.bodies[0]->getIslandTag() == ours.bodies.back()->getIslandTag();
        }
        // Up in the air no body comes near another until two are made to meet.
        EXPECT_EQ(touchedEarly, !c.apart);
        EXPECT_TRUE(touched);
        if (c.apart) {
            EXPECT_TRUE(met); // in one island: they collided
        }
        // The resting box falls asleep on the way, so a sleeping island is covered too.
        if (!c.apart) {
            EXPECT_TRUE(slept);
        }
        // The box alone in the air really tumbled: forces, torques and the gyroscopic term were at work.
        EXPECT_GT(spin, 1.0f);
    }
}

namespace {
// Compound bodies of every kind the box update meets, the same in both worlds.
struct CompoundWorld : DynamicsWorld {
    btBoxShape box{btVector3(0.9f, 0.3f, 0.5f)};
    btSphereShape ball{0.4f};
    btBoxShape huge{btVector3(1e7f, 1, 1)};
    std::vector<std::unique_ptr<btCompoundShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit CompoundWorld(bool ours) : DynamicsWorld(ours) {
        world->setGravity(btVector3(0, -9.81f, 0));
        // Two children off the centre and turned; the same with another margin; no
        // child at all; a child far too large for a moving body.
        const btTransform offCentre(btQuaternion(btVector3(0.3f, 1, 0.2f).normalized(), 0.7f), btVector3(0.25f, -0.1f, 1.3f));
        for (int kind = 0; kind < 4; ++kind) {
            auto shape = std::make_unique<btCompoundShape>(true, 0);
            if (kind <= 1) {
                shape->addChildShape(offCentre, &box);
                shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.6f, 0.2f, -0.9f)), &ball);
            }
            if (kind == 1) shape->setMargin(0.07f);
            if (kind == 3) shape->addChildShape(btTransform::getIdentity(), &huge);
            shapes.push_back(std::move(shape));
        }
        // Each shape on a falling, tumbling body; the first two also on a kinematic one.
        for (int i = 0; i < 6; ++i) {
            btCompoundShape* shape = shapes[static_cast<std::size_t>(i < 4 ? i : i - 4)].get();
            btVector3 inertia(1, 1, 1);
            auto body = std::make_unique<btRigidBody>(i < 4 ? 3.0f : 0.0f, nullptr, shape, inertia);
            const btQuaternion turn(btVector3(1, 0.4f * i, -0.3f).normalized(), 0.37f + 0.9f * i);
            body->setWorldTransform(btTransform(turn, btVector3(7.3f * i - 11.1f, 40.0f + 0.7f * i, 3.9f - 1.3f * i)));
            if (i < 4) {
                body->setAngularVelocity(btVector3(1.7f, -0.4f * i, 2.3f));
                body->setLinearVelocity(btVector3(0.3f * i, 1.1f, -2.0f));
            } else {
                body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                body->setActivationState(DISABLE_DEACTIVATION);
            }
            world->addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
    ~CompoundWorld() {
        for (auto& b : bodies) world->removeRigidBody(b.get());
    }
    void Step(int step) {
        // The kinematic bodies are moved from outside, along and around.
        for (std::size_t i = 4; i < bodies.size(); ++i) {
            btTransform t = bodies[i]->getWorldTransform();
            t.setOrigin(t.getOrigin() + btVector3(0.05f, 0.01f * static_cast<float>(step % 7), -0.03f));
            t.setRotation(t.getRotation() * btQuaternion(btVector3(0, 1, 0), 0.02f));
            bodies[i]->setWorldTransform(t);
        }
        world->stepSimulation(kStep, 0, kStep);
    }
};

bool SameBoxBits(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
    return std::memcmp(a.m_aabbMin.m_floats, b.m_aabbMin.m_floats, 3 * sizeof(float)) == 0 &&
           std::memcmp(a.m_aabbMax.m_floats, b.m_aabbMax.m_floats, 3 * sizeof(float)) == 0;
}
} // namespace

TEST(SolverWorld, GivesCompoundBodiesBulletsOwnBoxes) {
    CompoundWorld bullet(false), ours(true);
    for (int step = 0; step < 120; ++step) {
        bullet.Step(step);
        ours.Step(step);
        for (std::size_t i = 0; i < ours.bodies.size(); ++i) {
            SCOPED_TRACE(i);
            const btRigidBody& b = *bullet.bodies[i];
            const btRigidBody& o = *ours.bodies[i];
            ASSERT_TRUE(SameBoxBits(*b.getBroadphaseHandle(), *o.getBroadphaseHandle())) << "at step " << step;
            ASSERT_EQ(b.getActivationState(), o.getActivationState()) << "at step " << step;
        }
    }
    // The body with the oversized child was taken out of the simulation, as Bullet does.
    EXPECT_EQ(ours.bodies[3]->getActivationState(), DISABLE_SIMULATION);
}
