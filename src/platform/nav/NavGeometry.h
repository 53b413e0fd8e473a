#pragma once
#include "platform/math/Bounds.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

#include <cstddef>
#include <vector>

namespace engine {

// The static geometry a navigation mesh is baked from: a world-space triangle
// soup in the engine's frame (+y up). Triangles wind clockwise seen from the
// side they face, as render and collision meshes do; only upward-facing ones
// can be walked on, the rest still block.
struct NavGeometry {
    std::vector<Vector3> vertices; // world, m
    std::vector<int> indices;      // three per triangle, into vertices

    std::size_t TriangleCount() const { return indices.size() / 3; }
    bool IsEmpty() const { return indices.size() < 3; }
    void Clear();

    // Appends a mesh given in a local frame. Indices out of range drop their triangle.
    void AddMesh(const std::vector<Vector3>& localVertices, const std::vector<int>& localIndices,
                 const Matrix4x4& localToWorld);
    // Appends the six faces of a box, facing out.
    void AddBox(const Vector3& center, const Vector3& size, const Quaternion& rotation = Quaternion::Identity());
    // Appends a level rectangle facing up, centred on `center`, size along x and z.
    void AddQuad(const Vector3& center, float sizeX, float sizeZ);
    void Append(const NavGeometry& other);

    // Box around every vertex; a zero box at the origin when empty.
    Bounds ComputeBounds() const;
};

} // namespace engine
