#pragma once
#include "platform/nav/NavGeometryProvider.h"
#include "platform/physics/PhysicsTypes.h"

namespace engine {

struct NavGeometry;
struct ShapeDesc;

// The static colliders of the running scene as baking geometry: box, mesh and
// terrain colliders on the surface's layers, as the physics world shapes them.
// Colliders that move with a Rigidbody (kinematic ones too), triggers and
// disabled colliders are left out; spheres and capsules block as their boxes,
// and shapes with no extent of their own (an endless plane) are not baked.
// NavMeshSurface uses one itself when the physics library is built in.
class PhysicsNavGeometry : public NavGeometryProvider {
public:
    void CollectNavGeometry(std::uint32_t layerMask, NavGeometry& out) override;

    // Appends the triangles of one box, mesh or terrain shape at a world pose;
    // false for shapes without triangles of their own (spheres, capsules).
    static bool AppendShape(const ShapeDesc& shape, const Pose& worldPose, NavGeometry& out);
};

} // namespace engine
