#pragma once
#include "platform/core/EngineSystem.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"

#include <memory>
#include <vector>

namespace engine {

class Collider;
class Joint;
class Engine;
class ParentConstraint;
class Rigidbody;
class WheelCollider;

// The physics of the loaded scene: one PhysicsWorld, the components that live
// in it, and the frame's physics work. Each physics step it pushes transform
// changes made by game code into the world (teleports), steps the world (wheels
// sub-step inside), writes the bodies' poses back to their transforms, breaks
// joints and delivers trigger and collision notifications. After the per-frame
// step it draws interpolated bodies and evaluates parent constraints.
class PhysicsSystem : public EngineSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    // The system of the running engine, made and registered with it on first use.
    static PhysicsSystem& Instance();
    // True while the instance exists (components check it before reaching in on shutdown).
    static bool HasInstance();
    // Registers the physics component and asset types for scene loading. Idempotent.
    static void RegisterTypes();

    PhysicsWorld& world() { return *world_; }
    const PhysicsWorld& world() const { return *world_; }

    void OnPhysicsStep(float fixedDeltaTime) override;
    void OnAfterUpdate() override;
    int SystemOrder() const override { return -50; }

    // One physics step outside the engine's frame (tools, tests).
    void Step(float dt);
    // Pushes transforms that game code moved into the world now.
    void SyncTransforms();
    bool autoSyncTransforms = false; // queries sync first when set

    // ---- used by the components ----
    void Register(Rigidbody* body);
    void Unregister(Rigidbody* body);
    void Register(Collider* collider);
    void Unregister(Collider* collider);
    void Register(WheelCollider* wheel);
    void Unregister(WheelCollider* wheel);
    void Register(Joint* joint);
    void Unregister(Joint* joint);
    void Register(ParentConstraint* constraint);
    void Unregister(ParentConstraint* constraint);
    // The body a collider or wheel on `object` moves with: the nearest enabled Rigidbody
    // on it or above it.
    Rigidbody* FindBody(SceneObject& object) const;
    // Re-resolves which body every collider and wheel under `root` belongs to.
    void ReattachUnder(SceneObject& root);

    Collider* ColliderOf(ColliderId id) const;
    Rigidbody* BodyOf(BodyId id) const;

private:
    void WriteBack();
    void Dispatch();
    void BreakJoints();

    std::unique_ptr<PhysicsWorld> world_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<WheelCollider*> wheels_;
    std::vector<Joint*> joints_;
    std::vector<ParentConstraint*> constraints_;
    std::vector<ContactPoint> scratchA_, scratchB_; // contacts of the notification being sent
    Engine* engine_ = nullptr;
};

} // namespace engine
