#pragma once
#include "platform/core/Asset.h"
#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/render/Tangent.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Triangle geometry kept on the CPU: vertex positions with optional normals,
// tangents, colours and texture coordinates (each empty or one per vertex),
// and one index list per sub-mesh (three indices per triangle, clockwise when
// seen from the front). Game code rebuilds meshes while driving (skidmarks,
// dents); every change bumps the version, and the renderer refreshes the GPU
// copy once per frame when the version moved. Consistency is checked then, not
// in the setters, so arrays may be set in any order.
class Mesh : public Asset, public std::enable_shared_from_this<Mesh> {
public:
    Mesh();
    explicit Mesh(std::string name);
    ~Mesh() override;

    static constexpr const char* TypeNameStatic() { return "Mesh"; }
    const char* TypeName() const override { return TypeNameStatic(); }
    // Arrays and sub-meshes, as a generated mesh asset stores them.
    void Describe(FieldVisitor& v) override;

    // An independent copy (named "<name> (Instance)" unless a name is given), with no GPU copy yet.
    std::shared_ptr<Mesh> Clone(std::string name = {}) const;

    // --- vertex arrays (copied in; the storage is reused when the size fits) ---
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Tangent>& tangents() const { return tangents_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    void SetVertices(std::span<const Vector3> v);
    void SetNormals(std::span<const Vector3> n);
    void SetTangents(std::span<const Tangent> t);
    void SetColors(std::span<const Color> c);
    void SetUVs(std::span<const Vector2> uv);
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    // --- indices ---
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // Grows with empty sub-meshes or drops the last ones; at least 1.
    void SetSubMeshCount(int count);
    // Indices of one sub-mesh. An out-of-range sub-mesh is refused with an error line.
    // With calculateBounds the bounds follow the vertices.
    void SetTriangles(std::span<const int> indices, int subMesh = 0, bool calculateBounds = true);
    const std::vector<int>& GetTriangles(int subMesh = 0) const;
    // Index count over all sub-meshes.
    int indexCount() const;

    // Removes every vertex and index (one empty sub-mesh stays). Keeps the
    // storage, so a mesh rebuilt every frame does not allocate.
    void Clear();

    // --- derived data ---
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; }
    // Box around the vertices ((0,0,0) with zero size for none).
    void RecalculateBounds();
    // Area-weighted face normals averaged per vertex (vertices at the same position
    // in different sub-meshes or faces stay split, as their indices are).
    void RecalculateNormals();
    // Tangents from the UVs; needs normals and UVs, else leaves tangents empty.
    void RecalculateTangents();

    // --- flags ---
    // False for a mesh that game code may not read back (damage refuses it).
    bool isReadable() const { return readable_; }
    void SetReadable(bool readable) { readable_ = readable; }
    // A hint that the mesh changes often: the GPU copy is kept with spare room.
    void MarkDynamic() { dynamic_ = true; }
    bool IsDynamic() const { return dynamic_; }

    // Bumped by every change of the arrays, indices or flags that reach the GPU.
    std::uint32_t version() const { return version_; }

    // Checks index range (0..vertexCount-1), triangle lists (multiples of 3) and
    // that every optional array is empty or one per vertex. Returns false with
    // what is wrong in `error`.
    bool Validate(std::string& error) const;

    // --- renderer bookkeeping (the back end's buffers for this mesh) ---
    struct GpuState {
        std::uint32_t device = 0;       // serial of the device that holds `id`
        std::uint32_t id = 0;           // device mesh id, 0 = none yet
        std::uint32_t version = 0;      // version last uploaded or checked
        bool valid = false;             // the last check passed
        bool checked = false;           // the current version has been checked
        bool errorReported = false;     // one error line per bad stretch, not per frame
    };
    GpuState& gpu() const { return gpu_; }

private:
    void Touch() { ++version_; }

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Tangent> tangents_;
    std::vector<Color> colors_;
    std::vector<Vector2> uv_;
    std::vector<std::vector<int>> subMeshes_;
    Bounds bounds_;
    std::uint32_t version_ = 1;
    bool readable_ = true;
    bool dynamic_ = false;
    mutable GpuState gpu_;
};

} // namespace engine
