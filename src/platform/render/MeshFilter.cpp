#include "platform/render/MeshFilter.h"

namespace engine {

void MeshFilter::Describe(FieldVisitor& v) { Visit(v, "mesh", mesh_); }

void MeshFilter::Awake() { Adopt(); }

void MeshFilter::Adopt() const {
    // A copied filter (a template instance) only receives the reference; take a
    // share of a mesh made in code so it outlives the object it was copied from.
    Mesh* m = mesh_.Get();
    if (!m) {
        keepAlive_.reset();
        return;
    }
    if (keepAlive_.get() != m) keepAlive_ = m->weak_from_this().lock();
}

Mesh* MeshFilter::sharedMesh() const {
    Adopt();
    return mesh_.Get();
}

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = mesh.get();
    keepAlive_ = std::move(mesh);
    instance_ = nullptr;
}

void MeshFilter::SetSharedMesh(Mesh* mesh) {
    mesh_ = mesh;
    keepAlive_.reset();
    instance_ = nullptr;
    Adopt();
}

Mesh* MeshFilter::mesh() {
    Mesh* shared = sharedMesh();
    if (!shared) return nullptr;
    if (shared == instance_) return instance_;
    std::shared_ptr<Mesh> copy = shared->Clone();
    instance_ = copy.get();
    mesh_ = copy.get();
    keepAlive_ = std::move(copy);
    return instance_;
}

} // namespace engine
