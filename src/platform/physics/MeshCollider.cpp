/*
 * Supplies mesh geometry to the collider base, either set directly or converted from an asset by
 * the installed mesh source. Changes end in RefreshShape, and FillShape then hands over the shared
 * geometry.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/core/Asset.h"
#include "platform/core/Reflect.h"

namespace engine {
namespace {
// A function-local static is built on first use, so it is ready whichever caller comes first.
MeshCollider::MeshSource& Source() {
    static MeshCollider::MeshSource source;
    return source;
}
} // namespace

void MeshCollider::SetMeshSource(MeshSource source) { Source() = std::move(source); }

void MeshCollider::Awake() {
    // Read before the base wakes, so the geometry is already in place.
    ReadSharedMesh();
    Collider::Awake();
}

void MeshCollider::ReadSharedMesh() {
    // Without an asset or a source, mesh_ keeps what SetMesh gave it.
    if (Asset* a = sharedMesh_.Get(); a && Source()) mesh_ = Source()(*a);
}

void MeshCollider::SetConvex(bool convex) {
    convex_ = convex;
    RefreshShape();
}
void MeshCollider::SetMesh(std::shared_ptr<const MeshData> mesh) {
    mesh_ = std::move(mesh);
    RefreshShape();
}
void MeshCollider::SetSharedMesh(Asset* mesh) {
    sharedMesh_ = mesh;
    ReadSharedMesh();
    RefreshShape();
}
void MeshCollider::FillShape(ShapeDesc& s) const {
    s.type = convex_ ? ShapeType::ConvexMesh : ShapeType::ConcaveMesh;
    s.mesh = mesh_;
}
void MeshCollider::Describe(FieldVisitor& v) {
    Collider::Describe(v);
    Visit(v, "convex", convex_);
    Visit(v, "sharedMesh", sharedMesh_);
    if (v.IsReading()) {
        ReadSharedMesh();
        RefreshShape();
    }
}

} // namespace engine
