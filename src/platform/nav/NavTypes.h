#pragma once

namespace engine {

// Registers the navigation component types with the scene loader, so scene
// files can name "NavMeshSurface" and "NavMeshAgent". Safe to call again.
void RegisterNavTypes();

} // namespace engine
