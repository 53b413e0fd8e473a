#pragma once
#include "platform/core/Log.h"
#include "platform/physics/FourWheelRig.h"
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// A large static box in `world` whose top face is at y = top; for tests that
// build worlds of their own beside the fixture's.
inline engine::ColliderId CreateFloor(engine::PhysicsWorld& world, float top = 0.0f, float size = 400.0f) {
    engine::ColliderDesc d;
    d.shape.type = engine::ShapeType::Box;
    d.shape.size = {size, 1.0f, size};
    return world.CreateCollider(d, engine::Pose{{0.0f, top - 0.5f, 0.0f}, engine::Quaternion::Identity()});
}

// A real Bullet world with helpers for building grounds and running time.
class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Log::ClearTail();
    }
    void TearDown() override { engine::Log::SetEcho(true); }

    std::unique_ptr<engine::PhysicsWorld> worldHolder = std::make_unique<engine::PhysicsWorld>();
    float dt = 0.02f;

    engine::PhysicsWorld& world() { return *worldHolder; }
    // A fresh, empty world (for a table of cases inside one test).
    void ResetWorld() { worldHolder = std::make_unique<engine::PhysicsWorld>(); }

    static engine::Pose At(const engine::Vector3& p, const engine::Quaternion& q = engine::Quaternion::Identity()) {
        return engine::Pose{p, q};
    }

    // A large static box whose top face is at y = top.
    engine::ColliderId CreateFloor(float top = 0.0f, float size = 400.0f) { return ::CreateFloor(world(), top, size); }
    // A static box tilted about x so that +z goes uphill with the given grade (rise / run).
    engine::ColliderId CreateSlope(float grade, float size = 400.0f) {
        engine::ColliderDesc d;
        d.shape.type = engine::ShapeType::Box;
        d.shape.size = {size, 1.0f, size};
        const float deg = std::atan(grade) * 57.2957795f;
        const engine::Quaternion q = engine::Quaternion::AngleAxis(-deg, engine::Vector3::Right());
        return world().CreateCollider(d, At(q * engine::Vector3(0.0f, -0.5f, 0.0f), q));
    }
    engine::BodyId CreateBox(const engine::Vector3& p, const engine::Vector3& size = {1, 1, 1}, float mass = 1.0f,
                             engine::ColliderId* collider = nullptr) {
        engine::BodyDesc b;
        b.mass = mass;
        const engine::BodyId id = world().CreateBody(b, At(p));
        engine::ColliderDesc d;
        d.shape.type = engine::ShapeType::Box;
        d.shape.size = size;
        const engine::ColliderId c = world().CreateCollider(d, id, At({0, 0, 0}));
        if (collider) *collider = c;
        return id;
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i) world().Step(dt);
    }
    void Simulate(float seconds) { Step(static_cast<int>(std::lround(seconds / dt))); }
    template <class F>
    void SimulateWhile(float seconds, F&& each) {
        const int n = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < n; ++i) {
            world().Step(dt);
            each(i);
        }
    }
};
