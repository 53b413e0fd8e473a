#pragma once

namespace engine {

// A service that takes part in the frame (physics, rendering, audio, input, UI,
// background tasks). The engine calls these hooks at fixed points of the frame;
// see docs/architecture.md. Systems are owned by whoever registers them.
class EngineSystem {
public:
    // Leaves the running engine, so a system destroyed first is never called again.
    virtual ~EngineSystem();
    // Poll devices, update input actions, deliver UI pointer events.
    virtual void OnFrameBegin() {}
    // After every component's physics step: step the world, send contact notifications.
    virtual void OnPhysicsStep(float fixedDeltaTime) { (void)fixedDeltaTime; }
    // After the per-frame step and its routines: animators, constraints.
    virtual void OnAfterUpdate() {}
    // After the late step: draw cameras, then UI; update the listener.
    virtual void OnRender() {}
    // After end-of-frame routines: main-thread continuations of background work.
    virtual void OnEndOfFrame() {}
    // The scene's objects are about to be unloaded (a scene load or shutdown).
    virtual void OnSceneUnloading() {}
    // Lower runs first within a hook.
    virtual int SystemOrder() const { return 0; }
};

} // namespace engine
