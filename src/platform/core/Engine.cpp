/*
 * Runs one frame at a time over a Scene and a sorted list of systems. Frame first works out the
 * scaled time, then takes zero or more fixed steps from the accumulator, then runs the per-frame
 * steps once, with the system hooks set between the scene's own passes. FlushDestroyed comes last,
 * after every hook. The constructor publishes the engine in g_engine, which Current and the
 * destructor of a system rely on.
 */
#include "platform/core/Engine.h"

#include "platform/core/EngineSystem.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
Engine* g_engine = nullptr;
}

Engine::Engine() {
    Time::Reset();
    scene_ = std::make_unique<Scene>();
    g_engine = this;
}

Engine::~Engine() {
    // Systems hear of the unload while the scene still exists, and g_engine is cleared only after
    // the scene is gone.
    for (EngineSystem* s : systems_) s->OnSceneUnloading();
    scene_.reset();
    if (g_engine == this) g_engine = nullptr;
}

EngineSystem::~EngineSystem() {
    if (g_engine) g_engine->RemoveSystem(this);
}

Engine& Engine::Current() { return *g_engine; }
bool Engine::HasCurrent() { return g_engine != nullptr; }

void Engine::AddSystem(EngineSystem* system) {
    if (!system || std::find(systems_.begin(), systems_.end(), system) != systems_.end()) return;
    systems_.push_back(system);
    // Stable, so systems with equal SystemOrder keep the order they were added in.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const EngineSystem* a, const EngineSystem* b) { return a->SystemOrder() < b->SystemOrder(); });
}

void Engine::RemoveSystem(EngineSystem* system) { std::erase(systems_, system); }

void Engine::UnloadScene() {
    for (EngineSystem* s : systems_) s->OnSceneUnloading();
    scene_->UnloadNonPersistent();
}

void Engine::Frame(float unscaledDeltaTime) {
    Time::State& t = Time::Current();
    // Written as a negated test so that NaN fails it too and counts as zero.
    if (!(unscaledDeltaTime >= 0.0f) || !std::isfinite(unscaledDeltaTime)) unscaledDeltaTime = 0.0f;
    t.unscaledDeltaTime = unscaledDeltaTime;
    t.unscaledTime += unscaledDeltaTime;
    // A long stall is not caught up in full: at most maximumDeltaTime of game time per frame.
    const float scaled = std::min(unscaledDeltaTime, t.maximumDeltaTime) * t.timeScale;
    t.deltaTime = scaled;
    ++t.frameCount;

    for (EngineSystem* s : systems_) s->OnFrameBegin();

    // Fixed steps: as many as the accumulated game time allows, bounded so a slow
    // frame cannot spiral. A small tolerance keeps 50 steps per second exact at 50 Hz.
    t.accumulator += scaled;
    // With a maximum of 0.05 and steps of 0.02 this gives ceil(2.5) = 3 steps.
    const int maxSteps = std::max(1, static_cast<int>(std::ceil(t.maximumDeltaTime / t.fixedDeltaTime)));
    int steps = 0;
    const float tolerance = t.fixedDeltaTime * 1e-4f;
    while (t.accumulator + tolerance >= t.fixedDeltaTime && steps < maxSteps) {
        t.accumulator -= t.fixedDeltaTime;
        // The tolerance lets a step start slightly early: 0.019999 counts as 0.02, and the
        // subtraction would leave a small debt.
        if (t.accumulator < 0.0f) t.accumulator = 0.0f;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedTimeStep = true;
        scene_->RunFixedUpdate();
        for (EngineSystem* s : systems_) s->OnPhysicsStep(t.fixedDeltaTime);
        scene_->ResumeRoutines(RoutineWait::PhysicsStep);
        t.inFixedTimeStep = false;
        ++steps;
    }
    if (steps == maxSteps && t.accumulator >= t.fixedDeltaTime) t.accumulator = 0.0f; // drop what cannot be caught up
    stepsLastFrame_ = steps;

    t.time += scaled;
    scene_->RunUpdate();
    scene_->ResumeRoutines(RoutineWait::NextFrame);
    for (EngineSystem* s : systems_) s->OnAfterUpdate();
    scene_->RunLateUpdate();
    for (EngineSystem* s : systems_) s->OnRender();
    scene_->ResumeRoutines(RoutineWait::EndOfFrame);
    for (EngineSystem* s : systems_) s->OnEndOfFrame();
    scene_->FlushDestroyed();
}

} // namespace engine
