/*
 * Registers through one ComponentTypes::Of call per type, so a further component needs its own
 * line here.
 */
#include "platform/nav/NavTypes.h"

#include "platform/core/SceneObject.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"

namespace engine {

void RegisterNavTypes() {
    ComponentTypes::Of<NavMeshSurface>();
    ComponentTypes::Of<NavMeshAgent>();
}

} // namespace engine
