/*
 * Registers the engine's types by passing through each subsystem's own registration, and gives
 * mesh colliders a function that turns a render mesh into collision geometry.
 */
#include "platform/app/EngineTypes.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Mesh.h"
#include "platform/nav/NavTypes.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/RegisterUiTypes.h"

namespace engine {

namespace {

// Mesh colliders read render meshes: every sub-mesh's triangles, as they are now.
std::shared_ptr<const MeshData> CollisionGeometryOf(Asset& asset) {
    // An asset of another type yields null rather than geometry.
    auto* mesh = dynamic_cast<Mesh*>(&asset);
    if (!mesh) return nullptr;
    auto data = std::make_shared<MeshData>();
    data->vertices = mesh->vertices();
    // Sub-meshes index one shared vertex list, so their triangles are appended without an offset.
    // The result is a copy: later edits to the mesh don't reach it.
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
        const auto& tris = mesh->GetTriangles(s);
        data->indices.insert(data->indices.end(), tris.begin(), tris.end());
    }
    return data;
}

} // namespace

void RegisterEngineTypes() {
    MeshCollider::SetMeshSource(&CollisionGeometryOf);
    AssetTypes::Register<BuildList>();
    PhysicsSystem::RegisterTypes();
    RenderSystem::RegisterTypes();
    AudioSystem::RegisterTypes();
    RegisterUiTypes();
    RegisterNavTypes();
}

} // namespace engine
