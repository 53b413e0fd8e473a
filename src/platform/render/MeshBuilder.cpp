/*
 * Generates boxes, planes, cylinders, spheres and rounded boxes as vertex and index data. Each
 * shape fills a Builder, whose vertex arrays grow in step, and Finish copies them into a new Mesh.
 * Flat faces come from Grid, while Cylinder and Sphere lay out their own rings. Triangle corrects
 * the winding from an outward direction, so callers need not order corners themselves. Changes to
 * the positions, such as turning a cylinder or rounding a box, have to come before Finish, which
 * also sets the bounds.
 */
#include "platform/render/MeshBuilder.h"

#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// v, n, t and uv are parallel: entry i of each describes vertex i. Adding through Add keeps them
// the same length, as Mesh::Validate requires.
struct Builder {
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<Tangent> t;
    std::vector<Vector2> uv;
    std::vector<int> idx;

    // tangentDir is stored as given, so callers pass a unit vector. The bitangent only decides the
    // sign w: for a plane with normal +y and tangent +x the cross product is -z, against a
    // bitangent of +z, so w is -1. Returns the new vertex's index.
    int Add(const Vector3& p, const Vector3& normal, const Vector3& tangentDir, const Vector2& texcoord, const Vector3& bitangent) {
        v.push_back(p);
        n.push_back(normal);
        const float w = Vector3::Dot(Vector3::Cross(normal, tangentDir), bitangent) < 0.0f ? -1.0f : 1.0f;
        t.push_back(Tangent(tangentDir.x, tangentDir.y, tangentDir.z, w));
        uv.push_back(texcoord);
        return static_cast<int>(v.size()) - 1;
    }

    // Winds a, b, c so the face points along `outward` (clockwise seen from there).
    void Triangle(int a, int b, int c, const Vector3& outward) {
        // Reads positions from v, so all three vertices must have been added already. `outward`
        // need not be exact or of unit length, only on the right side of the face.
        const Vector3 face = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        if (Vector3::Dot(face, outward) < 0.0f) std::swap(b, c);
        idx.push_back(a);
        idx.push_back(b);
        idx.push_back(c);
    }

    // Grid of (cu+1) x (cv+1) vertices spanning origin + u*[0,1] + dv*[0,1].
    void Grid(const Vector3& origin, const Vector3& du, const Vector3& dv, const Vector3& normal, int cu, int cvv) {
        // Offsets the indices by the vertices already present, so several grids can share one
        // builder.
        const int base = static_cast<int>(v.size());
        const Vector3 tu = du.Normalized(), tv = dv.Normalized();
        for (int j = 0; j <= cvv; ++j)
            for (int i = 0; i <= cu; ++i) {
                // cu and cvv must be at least 1, or this divides by zero; the public functions
                // clamp them.
                const float fu = static_cast<float>(i) / cu, fv = static_cast<float>(j) / cvv;
                Add(origin + du * fu + dv * fv, normal, tu, Vector2(fu, fv), tv);
            }
        for (int j = 0; j < cvv; ++j)
            for (int i = 0; i < cu; ++i) {
                // Rows hold cu + 1 vertices. With cu = 2 and base 0, the second row starts at 3,
                // and quad (0,0) has corners a = 0, b = 1, c = 3, d = 4.
                const int a = base + j * (cu + 1) + i;
                const int b = a + 1, c = a + (cu + 1), d = c + 1;
                // Split along the same diagonal everywhere so dents stay symmetric.
                Triangle(a, c, b, normal);
                Triangle(c, d, b, normal);
            }
    }

    std::shared_ptr<Mesh> Finish(std::string name) {
        auto m = std::make_shared<Mesh>(std::move(name));
        // Vertices go in before the triangles because SetTriangles computes the bounds from them.
        m->SetVertices(v);
        m->SetNormals(n);
        m->SetTangents(t);
        m->SetUVs(uv);
        m->SetTriangles(idx);
        return m;
    }
};

void BoxFaces(Builder& b, const Vector3& size, int s) {
    const Vector3 h = size * 0.5f;
    struct Face { Vector3 normal, up; };
    // `up` is perpendicular to the normal in each entry, so the top and bottom faces use Forward
    // and Back; a parallel pair would make `right` zero.
    const Face faces[6] = {
        {Vector3::Right(), Vector3::Up()},   {Vector3::Left(), Vector3::Up()},
        {Vector3::Up(), Vector3::Forward()}, {Vector3::Down(), Vector3::Back()},
        {Vector3::Forward(), Vector3::Up()}, {Vector3::Back(), Vector3::Up()},
    };
    for (const Face& f : faces) {
        // Right as seen by a viewer in front of the face, looking along -normal.
        const Vector3 right = Vector3::Cross(f.up, -f.normal);
        // Scaling by size picks the box's extent along each axis. For size (2,1,4) and the +x
        // face, du is (0,0,4), dv is (0,1,0), the centre is (1,0,0) and the grid starts at
        // (1,-0.5,-2).
        const Vector3 du = Vector3::Scale(right, size), dv = Vector3::Scale(f.up, size);
        const Vector3 centre = Vector3::Scale(f.normal, h);
        // Faces share no vertices, so each keeps its own flat normal at the edges. With s = 1 that
        // makes 24 vertices and 12 triangles.
        b.Grid(centre - du * 0.5f - dv * 0.5f, du, dv, f.normal, s, s);
    }
}

} // namespace

std::shared_ptr<Mesh> MeshBuilder::Box(const Vector3& size, int subdivisions, std::string name) {
    Builder b;
    BoxFaces(b, size, std::max(1, subdivisions));
    return b.Finish(std::move(name));
}

std::shared_ptr<Mesh> MeshBuilder::Plane(const Vector2& size, int xSegments, int zSegments, std::string name) {
    Builder b;
    const Vector3 du(size.x, 0, 0), dv(0, 0, size.y);
    // The start corner lies half a size back on both axes: (10,4) starts at (-5,0,-2).
    b.Grid(Vector3(-size.x * 0.5f, 0, -size.y * 0.5f), du, dv, Vector3::Up(), std::max(1, xSegments), std::max(1, zSegments));
    return b.Finish(std::move(name));
}

std::shared_ptr<Mesh> MeshBuilder::Cylinder(float radius, float height, int segments, bool caps, Axis axis, std::string name) {
    Builder b;
    segments = std::max(3, segments);
    const float hh = height * 0.5f;
    // Side: a seam of duplicated vertices lets the UVs wrap once around.
    const int side = static_cast<int>(b.v.size());
    // Each step adds a bottom vertex and then a top one, so even offsets are bottom and odd ones
    // top. The extra step at k = segments repeats the first position with u = 1.
    for (int k = 0; k <= segments; ++k) {
        const float a = 2.0f * Mathf::PI * k / segments;
        const Vector3 dir(std::cos(a), 0, std::sin(a));
        const Vector3 tangent(-std::sin(a), 0, std::cos(a));
        const float u = static_cast<float>(k) / segments;
        b.Add(dir * radius + Vector3(0, -hh, 0), dir, tangent, Vector2(u, 0), Vector3::Up());
        b.Add(dir * radius + Vector3(0, hh, 0), dir, tangent, Vector2(u, 1), Vector3::Up());
    }
    for (int k = 0; k < segments; ++k) {
        // With 24 segments the last quad, k = 23, uses offsets 46 to 49, ending on the seam pair,
        // so no index has to wrap round.
        const int a = side + 2 * k, at = a + 1, c = a + 2, ct = a + 3;
        // The angle halfway along the segment gives the direction this flat side faces.
        const float mid = 2.0f * Mathf::PI * (k + 0.5f) / segments;
        const Vector3 out(std::cos(mid), 0, std::sin(mid));
        b.Triangle(a, at, c, out);
        b.Triangle(at, ct, c, out);
    }
    if (caps) {
        for (int cap = 0; cap < 2; ++cap) {
            // Caps get their own vertices, since the rim needs a vertical normal here and a radial
            // one on the side.
            const float y = cap == 0 ? hh : -hh;
            const Vector3 normal = cap == 0 ? Vector3::Up() : Vector3::Down();
            const int centre = b.Add(Vector3(0, y, 0), normal, Vector3::Right(), Vector2(0.5f, 0.5f), Vector3::Forward());
            for (int k = 0; k <= segments; ++k) {
                const float a = 2.0f * Mathf::PI * k / segments;
                const Vector3 dir(std::cos(a), 0, std::sin(a));
                b.Add(dir * radius + Vector3(0, y, 0), normal, Vector3::Right(),
                      Vector2(0.5f + 0.5f * dir.x, 0.5f + 0.5f * dir.z), Vector3::Forward());
            }
            // The ring's first vertex is repeated at its end, so the fan's last triangle reaches
            // centre + 1 + segments without wrapping.
            for (int k = 0; k < segments; ++k) b.Triangle(centre, centre + 1 + k, centre + 2 + k, normal);
        }
    }
    if (axis != Axis::Y) {
        // The shape is built along y and then turned onto x or z. A rotation mirrors nothing, so
        // the winding and each tangent's w stay valid.
        const Quaternion r = axis == Axis::X ? Quaternion::Euler(0, 0, -90) : Quaternion::Euler(90, 0, 0);
        for (Vector3& p : b.v) p = r * p;
        for (Vector3& n : b.n) n = r * n;
        for (Tangent& t : b.t) {
            const Vector3 d = r * Vector3(t.x, t.y, t.z);
            t = Tangent(d.x, d.y, d.z, t.w);
        }
    }
    return b.Finish(std::move(name));
}

std::shared_ptr<Mesh> MeshBuilder::Sphere(float radius, int longitude, int latitude, std::string name) {
    Builder b;
    longitude = std::max(3, longitude);
    // Two bands are the least that leave a ring between the poles.
    latitude = std::max(2, latitude);
    for (int j = 0; j <= latitude; ++j) {
        const float theta = Mathf::PI * j / latitude; // 0 at the bottom pole
        // Every row, the poles included, has longitude + 1 vertices, so the seam and each pole
        // segment have their own UVs and tangents. The default 24 by 16 gives 25 * 17 = 425
        // vertices.
        for (int i = 0; i <= longitude; ++i) {
            const float phi = 2.0f * Mathf::PI * i / longitude;
            const Vector3 dir(std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi));
            const Vector3 tangent(-std::sin(phi), 0, std::cos(phi));
            b.Add(dir * radius, dir, tangent, Vector2(static_cast<float>(i) / longitude, static_cast<float>(j) / latitude),
                  Vector3::Up());
        }
    }
    const int row = longitude + 1;
    for (int j = 0; j < latitude; ++j)
        for (int i = 0; i < longitude; ++i) {
            const int a = j * row + i, c = a + 1, at = a + row, ct = at + 1;
            const Vector3 out = (b.n[a] + b.n[c] + b.n[at] + b.n[ct]).Normalized();
            // In the bottom band a and c both sit on the pole, and in the top band at and ct do,
            // so the triangle using that pair would have no area. Skipping them leaves 720
            // triangles for 24 by 16.
            if (j != 0) b.Triangle(a, at, c, out);
            if (j != latitude - 1) b.Triangle(at, ct, c, out);
        }
    return b.Finish(std::move(name));
}

std::shared_ptr<Mesh> MeshBuilder::RoundedBox(const Vector3& size, float radius, int subdivisions, std::string name) {
    Builder b;
    // Rounding only moves the vertices of this box; indices and UVs stay, so the subdivisions
    // decide how smooth the edges can look.
    BoxFaces(b, size, std::max(1, subdivisions));
    const Vector3 half = size * 0.5f;
    // A radius above the smallest half-size would make `inner` negative and break the lower <=
    // upper rule of std::clamp. Size (2,1,4) with radius 0.8 uses 0.5, giving inner (0.5,0,1.5).
    radius = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    if (radius > 0.0f) {
        const Vector3 inner = half - Vector3(radius, radius, radius);
        for (std::size_t i = 0; i < b.v.size(); ++i) {
            const Vector3 p = b.v[i];
            // q is the point of the inner box nearest to p, and the vertex moves to `radius` from
            // it. For a cube of size 2 and radius 0.5, corner (1,1,1) has q = (0.5,0.5,0.5) and
            // lands near 0.79 on each axis, while (1,0,0) stays put.
            const Vector3 q(std::clamp(p.x, -inner.x, inner.x), std::clamp(p.y, -inner.y, inner.y),
                            std::clamp(p.z, -inner.z, inner.z));
            Vector3 dir = (p - q).Normalized();
            // If p and q are too close to give a direction, the flat face normal stands in.
            if (dir.SqrMagnitude() == 0.0f) dir = b.n[i];
            b.v[i] = q + dir * radius;
            b.n[i] = dir;
            Vector3 t(b.t[i].x, b.t[i].y, b.t[i].z);
            // The normal has tilted, so the old tangent is made perpendicular to it again; w
            // carries over.
            t = (t - dir * Vector3::Dot(dir, t)).Normalized();
            b.t[i] = Tangent(t.x, t.y, t.z, b.t[i].w);
        }
    }
    return b.Finish(std::move(name));
}

} // namespace engine
