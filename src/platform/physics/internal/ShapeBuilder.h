#pragma once
#include "platform/physics/PhysicsDescs.h"

#include <LinearMath/btTransform.h>

#include <memory>
#include <string>
#include <vector>

class btCollisionShape;
class btStridingMeshInterface;

namespace engine::bt {

// A Bullet shape built from a ShapeDesc, with the storage it points into.
struct ShapeBuild {
    ShapeBuild();
    ~ShapeBuild();
    ShapeBuild(ShapeBuild&&) noexcept;
    ShapeBuild& operator=(ShapeBuild&&) noexcept;

    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> meshInterface;
    std::vector<float> vertexStore;
    std::vector<int> indexStore;
    std::vector<float> heightStore;
    btTransform offset;     // shape frame inside the collider's frame
    float volume = 0.0f;    // m^3; shares a body's mass between its colliders
    float minHalfExtent = 0.0f; // m; sizes the continuous-collision sweep
    bool concave = false;   // triangle mesh or terrain: static geometry only
    std::string warning;    // set when the shape was built but changed (a concave mesh made convex)
};

// Builds the shape, or returns false with `error` saying what is wrong with the input.
// forMovingBody: concave meshes become their convex hull, since Bullet cannot
// collide a moving triangle mesh.
bool BuildShape(const ShapeDesc& desc, bool forMovingBody, ShapeBuild& out, std::string& error);

} // namespace engine::bt
