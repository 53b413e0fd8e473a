#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reference.h"
#include "platform/render/Mesh.h"

#include <memory>

namespace engine {

// Holds the mesh its object draws (through the MeshRenderer beside it).
// Meshes are shared: many filters may name one. mesh() gives this filter its
// own copy on first use, so deforming it (dents) leaves the others alone.
class MeshFilter : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "MeshFilter"; }

    void Describe(FieldVisitor& v) override;
    void Awake() override;

    // The shared mesh; null when none (or it was destroyed).
    Mesh* sharedMesh() const;
    // A mesh made in code is kept alive by the filter; an asset is held by a live handle.
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    void SetSharedMesh(Mesh* mesh);
    // This filter's own copy of the shared mesh, made on first call (named
    // "<name> (Instance)"); it becomes the filter's shared mesh.
    Mesh* mesh();

private:
    void Adopt() const;

    ObjectRef<Mesh> mesh_;
    mutable std::shared_ptr<Mesh> keepAlive_;
    Mesh* instance_ = nullptr; // the copy mesh() made, while it is the shared mesh
};

} // namespace engine
