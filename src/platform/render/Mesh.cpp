/*
 * Stores the arrays of a mesh, derives bounds, normals and tangents from them, and checks that
 * they fit together. The setters copy their input and move the version on through Touch without
 * comparing array lengths, so a half-built mesh is a normal state. SetVertices refreshes no
 * derived data. RecalculateNormals works from vertices and triangles, and RecalculateTangents
 * needs those normals plus UVs, so they run in that order. Both skip triangles with out-of-range
 * indices, which Validate turns into a message.
 */
#include "platform/render/Mesh.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/render/GpuReleaseQueue.h"

#include <cmath>

namespace engine {

namespace {
// The span must not view dst itself: vector::assign does not accept iterators into the vector it
// overwrites.
template <class T>
void Assign(std::vector<T>& dst, std::span<const T> src) {
    // assign() keeps the capacity, so rebuilding a mesh of the same size never allocates.
    dst.assign(src.begin(), src.end());
}

std::string CountMismatch(const char* what, std::size_t n, std::size_t vertices) {
    return std::to_string(n) + " " + what + " for " + std::to_string(vertices) + " vertices";
}
} // namespace

Mesh::Mesh() : Mesh(std::string()) {}

Mesh::Mesh(std::string name) {
    SetName(std::move(name));
    subMeshes_.resize(1);
}

Mesh::~Mesh() {
    // The id belongs to one device, so that device's serial goes along with it. A mesh that was
    // never uploaded has id 0 and nothing to release.
    if (gpu_.id != 0) GpuReleaseQueue::Release(GpuReleaseQueue::Kind::Mesh, gpu_.device, gpu_.id);
}

void Mesh::Describe(FieldVisitor& v) {
    Visit(v, "vertices", vertices_);
    Visit(v, "normals", normals_);
    Visit(v, "tangents", tangents_);
    Visit(v, "colors", colors_);
    Visit(v, "uv", uv_);
    Visit(v, "subMeshes", subMeshes_);
    Visit(v, "readable", readable_);
    // Bounds are not among the visited fields, so they are rebuilt from the loaded vertices. An
    // empty sub-mesh list gets one entry, because sub-mesh 0 is the default target of
    // SetTriangles.
    if (v.IsReading()) {
        if (subMeshes_.empty()) subMeshes_.resize(1);
        RecalculateBounds();
        Touch();
    }
}

// gpu_ is left at its defaults in the copy; with a shared id both destructors would release the
// same buffers.
std::shared_ptr<Mesh> Mesh::Clone(std::string name) const {
    auto m = std::make_shared<Mesh>(name.empty() ? this->name() + " (Instance)" : std::move(name));
    m->vertices_ = vertices_;
    m->normals_ = normals_;
    m->tangents_ = tangents_;
    m->colors_ = colors_;
    m->uv_ = uv_;
    m->subMeshes_ = subMeshes_;
    m->bounds_ = bounds_;
    m->readable_ = readable_;
    m->dynamic_ = dynamic_;
    return m;
}

void Mesh::SetVertices(std::span<const Vector3> v) { Assign(vertices_, v); Touch(); }
void Mesh::SetNormals(std::span<const Vector3> n) { Assign(normals_, n); Touch(); }
void Mesh::SetTangents(std::span<const Tangent> t) { Assign(tangents_, t); Touch(); }
void Mesh::SetColors(std::span<const Color> c) { Assign(colors_, c); Touch(); }
void Mesh::SetUVs(std::span<const Vector2> uv) { Assign(uv_, uv); Touch(); }

void Mesh::SetSubMeshCount(int count) {
    if (count < 1) count = 1;
    subMeshes_.resize(static_cast<std::size_t>(count));
    Touch();
}

void Mesh::SetTriangles(std::span<const int> indices, int subMesh, bool calculateBounds) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Log::Error("Mesh " + name() + ": sub-mesh " + std::to_string(subMesh) + " does not exist (" +
                   std::to_string(subMeshCount()) + " sub-meshes); triangles ignored");
        return;
    }
    // Indices are stored without a look at the vertex count, so triangles may arrive before their
    // vertices.
    Assign(subMeshes_[static_cast<std::size_t>(subMesh)], indices);
    // Uses the vertices present now. A later SetVertices leaves these bounds as they are, so it
    // needs its own RecalculateBounds.
    if (calculateBounds) RecalculateBounds();
    Touch();
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<int> none;
    if (subMesh < 0 || subMesh >= subMeshCount()) return none;
    return subMeshes_[static_cast<std::size_t>(subMesh)];
}

int Mesh::indexCount() const {
    std::size_t n = 0;
    for (const auto& s : subMeshes_) n += s.size();
    return static_cast<int>(n);
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    uv_.clear();
    for (auto& s : subMeshes_) s.clear();
    // Sub-mesh 0 keeps its capacity; the lists of the others are destroyed here.
    subMeshes_.resize(1);
    bounds_ = Bounds();
    Touch();
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starting from a real vertex keeps the origin out of the box: x values 5 and 7 give 5..7, not
    // 0..7.
    Vector3 mn = vertices_[0], mx = vertices_[0];
    for (const Vector3& v : vertices_) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    bounds_.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    const std::size_t n = vertices_.size();
    normals_.assign(n, Vector3::Zero());
    for (const auto& s : subMeshes_) {
        // Written as i + 2 < size because size - 2 would wrap around for an empty list. Leftover
        // indices are ignored: 7 indices give two triangles.
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            const int a = s[i], b = s[i + 1], c = s[i + 2];
            if (a < 0 || b < 0 || c < 0 || static_cast<std::size_t>(a) >= n || static_cast<std::size_t>(b) >= n ||
                static_cast<std::size_t>(c) >= n)
                continue; // reported by Validate when drawn
            // Clockwise front faces in a left-handed frame: (b - a) x (c - a) points out.
            const Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // The cross product keeps its full length, twice the triangle's area, so larger faces
            // weigh more: areas 2 and 0.5 add vectors of length 4 and 1.
            normals_[a] += face;
            normals_[b] += face;
            normals_[c] += face;
        }
    }
    for (Vector3& v : normals_) {
        const float m = v.Magnitude();
        // A vertex that no valid triangle uses has a zero sum, and dividing by its length would
        // give NaN.
        v = m > 0.0f ? v / m : Vector3::Zero();
    }
    Touch();
}

void Mesh::RecalculateTangents() {
    const std::size_t n = vertices_.size();
    if (normals_.size() != n || uv_.size() != n) {
        tangents_.clear();
        Touch();
        return;
    }
    std::vector<Vector3> tan(n, Vector3::Zero()), bit(n, Vector3::Zero());
    for (const auto& s : subMeshes_) {
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            const int a = s[i], b = s[i + 1], c = s[i + 2];
            if (a < 0 || b < 0 || c < 0 || static_cast<std::size_t>(a) >= n || static_cast<std::size_t>(b) >= n ||
                static_cast<std::size_t>(c) >= n)
                continue;
            const Vector3 e1 = vertices_[b] - vertices_[a], e2 = vertices_[c] - vertices_[a];
            const Vector2 d1 = uv_[b] - uv_[a], d2 = uv_[c] - uv_[a];
            // Solves e1 = t * d1.x + bt * d1.y and e2 = t * d2.x + bt * d2.y for t and bt, the
            // directions in which u and v grow. With e1 = (2,0,0), e2 = (0,0,2), d1 = (1,0), d2 =
            // (0,1), det is 1, t is (2,0,0) and bt is (0,0,2).
            const float det = d1.x * d2.y - d2.x * d1.y;
            // The UVs of this triangle have almost no area, so they give no direction and 1 / det
            // would blow up.
            if (std::fabs(det) < 1e-12f) continue;
            const float r = 1.0f / det;
            const Vector3 t = (e1 * d2.y - e2 * d1.y) * r;
            const Vector3 bt = (e2 * d1.x - e1 * d2.x) * r;
            for (int k : {a, b, c}) {
                tan[k] += t;
                bit[k] += bt;
            }
        }
    }
    tangents_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3& nn = normals_[i];
        // Removes the part of the summed tangent that lies along the normal, leaving a unit vector
        // in the surface.
        Vector3 t = (tan[i] - nn * Vector3::Dot(nn, tan[i])).Normalized();
        // Without a usable UV direction, take some perpendicular to the normal. Up is nearly
        // parallel to a normal with |y| of 0.99 or more, so Right replaces it there.
        if (t.SqrMagnitude() == 0.0f) t = Vector3::Cross(nn, std::fabs(nn.y) < 0.99f ? Vector3::Up() : Vector3::Right()).Normalized();
        // w records which side the bitangent lies on: -1 where cross(normal, tangent) points
        // against the summed UV direction, else +1.
        const float w = Vector3::Dot(Vector3::Cross(nn, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
        tangents_[i] = Tangent(t.x, t.y, t.z, w);
    }
    Touch();
}

// Stops at the first problem found; on success `error` is left untouched.
bool Mesh::Validate(std::string& error) const {
    const std::size_t n = vertices_.size();
    if (!normals_.empty() && normals_.size() != n) { error = CountMismatch("normals", normals_.size(), n); return false; }
    if (!tangents_.empty() && tangents_.size() != n) { error = CountMismatch("tangents", tangents_.size(), n); return false; }
    if (!colors_.empty() && colors_.size() != n) { error = CountMismatch("colours", colors_.size(), n); return false; }
    if (!uv_.empty() && uv_.size() != n) { error = CountMismatch("UVs", uv_.size(), n); return false; }
    for (std::size_t s = 0; s < subMeshes_.size(); ++s) {
        const auto& idx = subMeshes_[s];
        if (idx.size() % 3 != 0) {
            error = "sub-mesh " + std::to_string(s) + " has " + std::to_string(idx.size()) +
                    " indices, not whole triangles";
            return false;
        }
        for (std::size_t i = 0; i < idx.size(); ++i) {
            if (idx[i] < 0 || static_cast<std::size_t>(idx[i]) >= n) {
                // The signed cast makes the range of a mesh without vertices read 0..-1 instead of
                // a huge wrapped number.
                error = "index " + std::to_string(idx[i]) + " at position " + std::to_string(i) + " of sub-mesh " +
                        std::to_string(s) + " is outside 0.." + std::to_string(static_cast<long long>(n) - 1) + " (" +
                        std::to_string(n) + " vertices)";
                return false;
            }
        }
    }
    return true;
}

} // namespace engine
