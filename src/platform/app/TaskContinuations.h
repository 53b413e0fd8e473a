#pragma once
#include "platform/core/EngineSystem.h"

namespace engine {

class TaskSystem;

// Runs the main-thread continuations of finished background tasks at the
// frame's fixed point (after the end-of-frame routines, before deferred destroys).
class TaskContinuations : public EngineSystem {
public:
    explicit TaskContinuations(TaskSystem& tasks) : tasks_(tasks) {}
    void OnEndOfFrame() override;
    void OnSceneUnloading() override;
    int SystemOrder() const override { return 1000; }

private:
    TaskSystem& tasks_;
};

} // namespace engine
