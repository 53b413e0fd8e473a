#include "platform/app/TaskContinuations.h"

#include "platform/tasks/TaskSystem.h"

namespace engine {

void TaskContinuations::OnEndOfFrame() { tasks_.RunMainThreadContinuations(); }

// Results for objects that are about to go must not land in the next scene.
void TaskContinuations::OnSceneUnloading() { tasks_.RunMainThreadContinuations(); }

} // namespace engine
