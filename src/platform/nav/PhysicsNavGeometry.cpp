#include "platform/nav/PhysicsNavGeometry.h"

#include "platform/core/Scene.h"
#include "platform/math/Matrix4x4.h"
#include "platform/nav/NavGeometry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsDescs.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/TerrainData.h"

#include <cmath>

namespace engine {
namespace {

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

void AppendTerrain(const TerrainData& t, const Pose& pose, NavGeometry& out) {
    const int res = t.heightmapResolution();
    if (res < 2) return;
    const Vector3 size = t.size();
    const float cellX = size.x / static_cast<float>(res - 1), cellZ = size.z / static_cast<float>(res - 1);
    const int base = static_cast<int>(out.vertices.size());
    out.vertices.reserve(out.vertices.size() + static_cast<std::size_t>(res * res));
    // The collider's pose is the terrain's corner; rows run along +z.
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x) {
            const Vector3 local(cellX * static_cast<float>(x), t.GetHeight(x, z) * size.y, cellZ * static_cast<float>(z));
            out.vertices.push_back(pose.position + pose.rotation * local);
        }
    out.indices.reserve(out.indices.size() + static_cast<std::size_t>((res - 1) * (res - 1) * 6));
    for (int z = 0; z + 1 < res; ++z)
        for (int x = 0; x + 1 < res; ++x) {
            const int a = base + z * res + x, b = a + res, c = b + 1, d = a + 1;
            // Clockwise seen from above: the ground faces up.
            out.indices.insert(out.indices.end(), {a, b, c, a, c, d});
        }
}

} // namespace

bool PhysicsNavGeometry::AppendShape(const ShapeDesc& shape, const Pose& pose, NavGeometry& out) {
    // The physics world scales the centre with the object, and mesh vertices by
    // the signed scale (a mirrored mesh keeps facing out: AddMesh sees the mirror).
    const Vector3 center = Vector3::Scale(shape.center, shape.scale);
    switch (shape.type) {
    case ShapeType::Box:
        out.AddBox(pose.position + pose.rotation * center, Vector3::Scale(Abs(shape.size), Abs(shape.scale)),
                   pose.rotation);
        return true;
    case ShapeType::ConvexMesh:
    case ShapeType::ConcaveMesh: {
        if (!shape.mesh) return false;
        const Matrix4x4 toWorld = Matrix4x4::TRS(pose.position, pose.rotation, Vector3::One()) *
                                  Matrix4x4::TRS(center, Quaternion::Identity(), shape.scale);
        out.AddMesh(shape.mesh->vertices, shape.mesh->indices, toWorld);
        return true;
    }
    case ShapeType::Terrain:
        if (!shape.terrain) return false;
        AppendTerrain(*shape.terrain, pose, out);
        return true;
    default:
        // Spheres and capsules have no faces to stand on; shapes without an
        // extent of their own are not baked at all.
        break;
    }
    return false;
}

void PhysicsNavGeometry::CollectNavGeometry(std::uint32_t layerMask, NavGeometry& out) {
    // No physics running means no colliders; asking for the system would make one.
    if (!PhysicsSystem::HasInstance() || !Scene::HasCurrent()) return;
    PhysicsSystem& physics = PhysicsSystem::Instance();
    // Objects moved by code since the last physics step: bake where they are now.
    physics.SyncTransforms();
    const PhysicsWorld& world = physics.world();
    for (Collider* c : Scene::Current().FindAll<Collider>()) {
        if (!c->IsActiveAndEnabled() || c->isTrigger() || c->attachedRigidbody()) continue;
        if ((layerMask & (1u << c->sceneObject().layer())) == 0) continue;
        const ColliderId id = c->id();
        if (!world.IsColliderEnabled(id)) continue; // its shape could not be built
        const ShapeDesc* shape = world.GetColliderShape(id);
        if (!shape) continue;
        if (AppendShape(*shape, world.GetColliderWorldPose(id), out)) continue;
        Vector3 mn, mx;
        const bool rounded = shape->type == ShapeType::Sphere || shape->type == ShapeType::Capsule;
        if (rounded && world.GetColliderBounds(id, mn, mx)) out.AddBox((mn + mx) * 0.5f, mx - mn);
    }
}

} // namespace engine
