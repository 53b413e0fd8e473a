#pragma once
#include <cstdint>

namespace engine {

struct NavGeometry;

// A source of static geometry for baking: the physics world's static
// colliders, or a tool's or test's own triangles. Registered with
// NavMeshSurface::AddGeometryProvider; not owned there.
class NavGeometryProvider {
public:
    virtual ~NavGeometryProvider() = default;
    // Appends the world-space triangles of static objects on the layers in
    // `layerMask` (bit n = layer n). Moving bodies are left out.
    virtual void CollectNavGeometry(std::uint32_t layerMask, NavGeometry& out) = 0;
};

} // namespace engine
