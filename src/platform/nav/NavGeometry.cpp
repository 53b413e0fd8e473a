/*
 * Gathers triangles from meshes, boxes, quads and other geometry into one pair of vertex and index
 * arrays. Every append notes the current vertex count as its base and adds it to its own indices,
 * so earlier triangles stay valid. Winding carries the facing, so mirrored meshes and generated
 * faces get two corners swapped where needed.
 */
#include "platform/nav/NavGeometry.h"

namespace engine {

void NavGeometry::Clear() {
    // Clearing a vector keeps its capacity, so refilling can reuse the memory.
    vertices.clear();
    indices.clear();
}

void NavGeometry::AddMesh(const std::vector<Vector3>& localVertices, const std::vector<int>& localIndices,
                          const Matrix4x4& localToWorld) {
    // Must be read before the vertices are appended, because local index 0 lands at this position.
    const int base = static_cast<int>(vertices.size());
    const int count = static_cast<int>(localVertices.size());
    vertices.reserve(vertices.size() + localVertices.size());
    for (const Vector3& v : localVertices) vertices.push_back(localToWorld.MultiplyPoint3x4(v));
    // A mirroring transform turns clockwise faces anticlockwise; swap two corners
    // so the faces keep pointing where they did.
    const Vector3 ex = localToWorld.MultiplyVector(Vector3::Right());
    const Vector3 ey = localToWorld.MultiplyVector(Vector3::Up());
    const Vector3 ez = localToWorld.MultiplyVector(Vector3::Forward());
    // The triple product of the transformed axes is negative when the transform flips handedness.
    // A scale of (-1, 1, 1) gives -1, so corners are swapped.
    const bool mirrored = Vector3::Dot(Vector3::Cross(ex, ey), ez) < 0.0f;
    // Adding 2 to i, not subtracting from the unsigned size, keeps an empty list from wrapping
    // round. One or two leftover indices are ignored.
    for (std::size_t i = 0; i + 2 < localIndices.size(); i += 3) {
        const int a = localIndices[i], b = localIndices[i + 1], c = localIndices[i + 2];
        // Checked against this mesh's own count, since a bad index could otherwise land on another
        // mesh's vertex. The vertices of a dropped triangle remain in the array.
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        indices.push_back(base + a);
        indices.push_back(base + (mirrored ? c : b));
        indices.push_back(base + (mirrored ? b : c));
    }
}

namespace {

// Two triangles over four corners given around the face, wound to face `outward`.
void AddFace(NavGeometry& g, const Vector3 (&p)[4], const Vector3& outward) {
    const int base = static_cast<int>(g.vertices.size());
    for (const Vector3& v : p) g.vertices.push_back(v);
    // Compares the winding of the given corners with the wanted side, so callers only need to list
    // corners in order around the face, in either direction.
    const bool flip = Vector3::Dot(Vector3::Cross(p[1] - p[0], p[2] - p[0]), outward) < 0.0f;
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int t = 0; t < 2; ++t) {
        const int* tri = order + t * 3;
        g.indices.push_back(base + tri[0]);
        g.indices.push_back(base + (flip ? tri[2] : tri[1]));
        g.indices.push_back(base + (flip ? tri[1] : tri[2]));
    }
}

} // namespace

void NavGeometry::AddBox(const Vector3& center, const Vector3& size, const Quaternion& rotation) {
    const Vector3 h = size * 0.5f;
    const Vector3 ax = rotation * Vector3(h.x, 0, 0);
    const Vector3 ay = rotation * Vector3(0, h.y, 0);
    const Vector3 az = rotation * Vector3(0, 0, h.z);
    // Takes signs along the rotated half axes, so (1, -1, 1) is the corner at +ax, -ay, +az.
    auto corner = [&](float sx, float sy, float sz) { return center + ax * sx + ay * sy + az * sz; };
    struct Face {
        Vector3 normal, u, v;
    };
    // Each face: its outward axis and two in-plane axes, all as signs on (ax, ay, az).
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        auto at = [&](float su, float sv) {
            const Vector3 s = f.normal + f.u * su + f.v * sv;
            return corner(s.x, s.y, s.z);
        };
        // Walks round the edge of the face, as AddFace's split along the 0-2 diagonal requires.
        // Faces share no vertices, so a box adds 24 vertices and 36 indices.
        const Vector3 quad[4] = {at(-1, -1), at(-1, 1), at(1, 1), at(1, -1)};
        // Only the direction matters to AddFace, so the half-size length is left in. Opposite
        // faces use the same in-plane axes, and this vector tells them apart.
        const Vector3 outward = ax * f.normal.x + ay * f.normal.y + az * f.normal.z;
        AddFace(*this, quad, outward);
    }
}

void NavGeometry::AddQuad(const Vector3& center, float sizeX, float sizeZ) {
    const float hx = sizeX * 0.5f, hz = sizeZ * 0.5f;
    const Vector3 quad[4] = {center + Vector3(-hx, 0, -hz), center + Vector3(-hx, 0, hz), center + Vector3(hx, 0, hz),
                             center + Vector3(hx, 0, -hz)};
    AddFace(*this, quad, Vector3::Up());
}

void NavGeometry::Append(const NavGeometry& other) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    indices.reserve(indices.size() + other.indices.size());
    // The other geometry's indices count from its own first vertex: with 8 vertices already here,
    // its index 2 becomes 10.
    for (int i : other.indices) indices.push_back(base + i);
}

Bounds NavGeometry::ComputeBounds() const {
    Bounds b;
    if (vertices.empty()) return b;
    // Starting from a real vertex keeps the origin out of the box when the geometry lies far from
    // it.
    Vector3 mn = vertices.front(), mx = vertices.front();
    for (const Vector3& v : vertices) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    b.SetMinMax(mn, mx);
    return b;
}

} // namespace engine
