#pragma once
#include "platform/nav/NavGeometryProvider.h"
#include "platform/physics/PhysicsTypes.h"

#include <vector>

namespace engine {

class PhysicsWorld;
struct NavGeometry;
struct ShapeDesc;

// The static colliders of a physics world as baking geometry: boxes, meshes
// and terrains on the surface's layers, as the physics world shapes them.
// Colliders carried by a body (dynamic or kinematic: they move) and triggers
// are left out; spheres and capsules block as their bounding boxes.
class PhysicsNavGeometry : public NavGeometryProvider {
public:
    // Not owned; must outlive this provider's registration.
    explicit PhysicsNavGeometry(const PhysicsWorld& world) : world_(world) {}

    void CollectNavGeometry(std::uint32_t layerMask, NavGeometry& out) override;

    // Appends the triangles of one box, mesh or terrain shape at a world pose;
    // false for shapes without triangles of their own (spheres, capsules).
    static bool AppendShape(const ShapeDesc& shape, const Pose& worldPose, NavGeometry& out);

private:
    const PhysicsWorld& world_;
    std::vector<ColliderId> found_;
};

} // namespace engine
