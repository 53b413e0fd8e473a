#pragma once
#include "platform/physics/Collider.h"

#include <functional>
#include <memory>

namespace engine {

class Asset;

// A triangle mesh as a collider. Concave meshes are static geometry (or ride a
// kinematic body as their hull); with `convex` the mesh's convex hull is used,
// which a moving body needs. A degenerate mesh gets one error line and leaves
// the collider without a shape.
class MeshCollider : public Collider {
public:
    static constexpr const char* TypeNameStatic() { return "MeshCollider"; }

    bool convex() const { return convex_; }
    void SetConvex(bool convex);
    // Geometry in the object's frame, shared (not copied) until the shape is built.
    const std::shared_ptr<const MeshData>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<const MeshData> mesh);
    // The mesh asset named in data; turned into geometry by the mesh source.
    Asset* sharedMesh() const { return sharedMesh_.Get(); }
    void SetSharedMesh(Asset* mesh);

    // How a mesh asset becomes collision geometry. The render library knows the
    // mesh type; whoever links both installs this (the app does at start-up).
    using MeshSource = std::function<std::shared_ptr<const MeshData>(Asset& mesh)>;
    static void SetMeshSource(MeshSource source);

    void Awake() override;
    void Describe(FieldVisitor& v) override;

protected:
    void FillShape(ShapeDesc& shape) const override;

private:
    void ReadSharedMesh();

    bool convex_ = false;
    std::shared_ptr<const MeshData> mesh_;
    ObjectRef<Asset> sharedMesh_;
};

} // namespace engine
