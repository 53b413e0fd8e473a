#pragma once
#include "platform/core/Scene.h"

#include <memory>
#include <vector>

namespace engine {

class EngineSystem;

// Drives the frame: input, the fixed-step physics loop with bounded catch-up,
// the per-frame and late steps, routines, rendering, continuations and deferred
// destroys, in that order (docs/architecture.md). Owns the scene. Constructing
// an Engine resets game time; one Engine runs at a time.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    Scene& scene() { return *scene_; }

    // Systems are not owned; they must outlive their registration.
    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    const std::vector<EngineSystem*>& systems() const { return systems_; }
    template <class T> T* FindSystem() const {
        for (EngineSystem* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    // Runs one frame that lasted `unscaledDeltaTime` seconds of real time.
    void Frame(float unscaledDeltaTime);
    // Physics steps taken in the last frame.
    int physicsStepsLastFrame() const { return stepsLastFrame_; }

    // Quitting from code: the program's loop reads this.
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Destroys the scene's non-persistent objects (the first half of a scene load).
    void UnloadScene();

private:
    std::unique_ptr<Scene> scene_;
    std::vector<EngineSystem*> systems_;
    int stepsLastFrame_ = 0;
    bool quitRequested_ = false;
};

} // namespace engine
