/*
 * Turns a collider description into a Bullet collision shape, together with the arrays that shape
 * reads, its offset in the collider's frame and the size figures taken from it. BuildShape clears
 * the result, checks the input and branches on the type. Convex meshes, and concave ones on a
 * moving body, pass through BuildConvex, which first asks SpansVolume whether a hull is possible.
 * Triangle meshes and terrain instead leave Bullet holding raw pointers into the result's own
 * stores, so those must outlive the shape and keep their buffers.
 */
#include "platform/physics/internal/ShapeBuilder.h"

#include "platform/physics/TerrainData.h"
#include "platform/physics/internal/BulletConvert.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>

namespace engine::bt {

// btTransform's default constructor leaves its values unset, so the identity has to be written
// here.
ShapeBuild::ShapeBuild() { offset.setIdentity(); }
ShapeBuild::~ShapeBuild() {
    // The shape reads the mesh interface and the stores: it goes first.
    shape.reset();
    meshInterface.reset();
}
// Moving hands over the vectors' heap buffers and the mesh interface without relocating them, so
// the raw pointers inside the shape stay valid.
ShapeBuild::ShapeBuild(ShapeBuild&&) noexcept = default;
ShapeBuild& ShapeBuild::operator=(ShapeBuild&& o) noexcept {
    if (this != &o) {
        // The old shape still points into the old mesh interface and stores, so it is destroyed
        // before they are replaced.
        shape.reset();
        meshInterface = std::move(o.meshInterface);
        vertexStore = std::move(o.vertexStore);
        indexStore = std::move(o.indexStore);
        heightStore = std::move(o.heightStore);
        shape = std::move(o.shape);
        offset = o.offset;
        volume = o.volume;
        minHalfExtent = o.minHalfExtent;
        concave = o.concave;
        warning = std::move(o.warning);
    }
    return *this;
}

namespace {

// Smallest half extent or radius given to Bullet, and the distance below which points count as
// coincident or coplanar.
constexpr float kMinSize = 1e-4f;
constexpr float kPi = 3.14159265358979f;

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxComponent(const Vector3& v) { return std::max(v.x, std::max(v.y, v.z)); }

// True when the points span a volume: four of them not on one plane.
bool SpansVolume(const std::vector<Vector3>& p) {
    // Works outwards from p[0]: the point farthest from it gives a line, the point farthest from
    // that line gives a plane, and some point must then lie more than kMinSize off that plane.
    if (p.size() < 4) return false;
    const Vector3 a = p[0];
    std::size_t ib = 0;
    float best = 0.0f;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const float d = (p[i] - a).SqrMagnitude();
        if (d > best) { best = d; ib = i; }
    }
    if (best < kMinSize * kMinSize) return false;
    const Vector3 ab = p[ib] - a;
    std::size_t ic = 0;
    best = 0.0f;
    for (std::size_t i = 1; i < p.size(); ++i) {
        // The cross product's length is |ab| times the distance from the line through ab; ab is
        // fixed, so the largest value marks the farthest point.
        const float d = Vector3::Cross(ab, p[i] - a).SqrMagnitude();
        if (d > best) { best = d; ic = i; }
    }
    // Squared length: all points count as collinear when the best triangle's doubled area is below
    // 1e-6.
    if (best < 1e-12f) return false;
    const Vector3 n = Vector3::Cross(ab, p[ic] - a).Normalized();
    float far = 0.0f;
    for (const Vector3& q : p) far = std::max(far, std::fabs(Vector3::Dot(q - a, n)));
    return far > kMinSize;
}

// Expects points already scaled and placed in the collider's frame, so the offset is just the
// middle of their box.
bool BuildConvex(const std::vector<Vector3>& points, ShapeBuild& out, std::string& error) {
    if (!SpansVolume(points)) {
        error = "convex mesh is degenerate: it needs at least four points that do not lie on one plane";
        return false;
    }
    Vector3 mn = points[0], mx = points[0];
    for (const Vector3& q : points) {
        mn = Vector3::Min(mn, q);
        mx = Vector3::Max(mx, q);
    }
    // Centre the hull so Bullet's inertia (taken about the shape origin) is about its middle.
    const Vector3 mid = (mn + mx) * 0.5f;
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off the box update, which recalcLocalAabb then does once for all points.
    for (const Vector3& q : points) hull->addPoint(ToBt(q - mid), false);
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    // A quarter of the longest side, capped at 0.02: a hull 0.04 across gets 0.01, and from 0.08
    // up the cap holds.
    hull->setMargin(std::min(0.02f, 0.25f * MaxComponent(mx - mn)));
    out.offset.setOrigin(ToBt(mid));
    const Vector3 e = (mx - mn) * 0.5f;
    out.volume = 8.0f * e.x * e.y * e.z * 0.6f; // hulls fill part of their box
    out.minHalfExtent = std::min(e.x, std::min(e.y, e.z));
    out.shape = std::move(hull);
    return true;
}

} // namespace

bool BuildShape(const ShapeDesc& d, bool forMovingBody, ShapeBuild& out, std::string& error) {
    // Drops whatever a reused result held. On failure the shape stays null, though the offset,
    // stores or warning may already be filled.
    out = ShapeBuild();
    if (!d.center.IsFinite() || !d.scale.IsFinite()) {
        error = "center or scale is not finite";
        return false;
    }
    const Vector3 scale = Abs(d.scale);
    // Sizes use the absolute scale, but the centre keeps its sign: scale (-2, 1, 1) takes centre
    // (1, 0, 0) to (-2, 0, 0).
    const Vector3 center = Vector3::Scale(d.center, d.scale);
    out.offset.setIdentity();
    out.offset.setOrigin(ToBt(center));

    switch (d.type) {
    case ShapeType::Box: {
        if (!d.size.IsFinite()) {
            error = "box size is not finite";
            return false;
        }
        Vector3 half = Vector3::Scale(Abs(d.size), scale) * 0.5f;
        // A box flat along one axis becomes a thin slab instead of having zero thickness.
        half = Vector3::Max(half, Vector3(kMinSize, kMinSize, kMinSize));
        out.shape = std::make_unique<btBoxShape>(ToBt(half));
        out.volume = 8.0f * half.x * half.y * half.z;
        out.minHalfExtent = std::min(half.x, std::min(half.y, half.z));
        return true;
    }
    case ShapeType::Sphere: {
        if (!std::isfinite(d.radius) || d.radius <= 0.0f) {
            error = "sphere radius must be a finite value above 0";
            return false;
        }
        // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 at scale (1, 3, 2)
        // gives 1.5.
        const float r = d.radius * MaxComponent(scale);
        out.shape = std::make_unique<btSphereShape>(std::max(r, kMinSize));
        out.volume = 4.0f / 3.0f * kPi * r * r * r;
        out.minHalfExtent = r;
        return true;
    }
    case ShapeType::Capsule: {
        if (!std::isfinite(d.radius) || d.radius <= 0.0f || !std::isfinite(d.height)) {
            error = "capsule radius must be a finite value above 0 and its height finite";
            return false;
        }
        const int axis = std::clamp(d.direction, 0, 2);
        const float axisScale = scale[axis];
        const float radialScale = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        const float r = std::max(d.radius * radialScale, kMinSize);
        // Bullet's capsule height leaves out the caps, while d.height includes them. Along Y with
        // radius 0.5, height 2 and scale (1, 2, 3), r is 1.5 and the cylinder 4 - 3 = 1. A height
        // below the diameter gives 0, a plain sphere.
        const float cylinder = std::max(0.0f, d.height * axisScale - 2.0f * r);
        if (axis == 0)
            out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 1)
            out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        else
            out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        out.volume = kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
        out.minHalfExtent = r;
        return true;
    }
    case ShapeType::ConvexMesh:
    case ShapeType::ConcaveMesh: {
        if (!d.mesh || d.mesh->vertices.empty()) {
            error = "mesh has no vertices";
            return false;
        }
        std::vector<Vector3> points;
        points.reserve(d.mesh->vertices.size());
        for (const Vector3& v : d.mesh->vertices) {
            if (!v.IsFinite()) {
                error = "mesh has a vertex that is not finite";
                return false;
            }
            points.push_back(Vector3::Scale(v, d.scale) + center);
        }
        // The centre is already baked into the points; keeping it in the offset would apply it
        // twice.
        out.offset.setIdentity();
        // The convex route never reads the indices, so they are only checked below, for a static
        // triangle mesh.
        const bool convex = d.type == ShapeType::ConvexMesh || forMovingBody;
        if (convex) {
            if (d.type == ShapeType::ConcaveMesh)
                out.warning = "a concave mesh cannot move with a body; its convex hull is used";
            return BuildConvex(points, out, error);
        }
        const auto& idx = d.mesh->indices;
        if (idx.size() < 3 || idx.size() % 3 != 0) {
            error = "mesh needs three indices per triangle";
            return false;
        }
        const int n = static_cast<int>(points.size());
        out.vertexStore.reserve(points.size() * 3);
        for (const Vector3& q : points) {
            out.vertexStore.push_back(q.x);
            out.vertexStore.push_back(q.y);
            out.vertexStore.push_back(q.z);
        }
        for (std::size_t t = 0; t < idx.size(); t += 3) {
            const int a = idx[t], b = idx[t + 1], c = idx[t + 2];
            // Must come before the cross product, which uses these indices to read points.
            if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
                error = "mesh has a triangle index outside its vertex list";
                return false;
            }
            const Vector3 cr = Vector3::Cross(points[static_cast<std::size_t>(b)] - points[static_cast<std::size_t>(a)],
                                              points[static_cast<std::size_t>(c)] - points[static_cast<std::size_t>(a)]);
            if (cr.SqrMagnitude() < 1e-14f) continue; // zero-area triangles only break normals
            out.indexStore.push_back(a);
            out.indexStore.push_back(b);
            out.indexStore.push_back(c);
        }
        if (out.indexStore.empty()) {
            error = "mesh is degenerate: every triangle has zero area";
            return false;
        }
        // Keeps the data pointers and does not copy, so both stores must be complete by now and
        // not grow afterwards. Strides are in bytes.
        auto mesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(out.indexStore.size() / 3), out.indexStore.data(), static_cast<int>(3 * sizeof(int)), n,
            out.vertexStore.data(), static_cast<int>(3 * sizeof(float)));
        // The shape only borrows the mesh interface; the result takes ownership of it on the next
        // line.
        out.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true);
        out.meshInterface = std::move(mesh);
        // Volume and minHalfExtent stay 0 here, as they do for planes and terrain.
        out.concave = true;
        return true;
    }
    case ShapeType::Plane: {
        if (forMovingBody) {
            error = "an infinite plane cannot move with a body";
            return false;
        }
        // The plane passes through the shape's origin facing +Y; the offset set above carries the
        // centre.
        out.shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0.0f);
        out.concave = true;
        return true;
    }
    case ShapeType::Terrain: {
        if (!d.terrain) {
            error = "terrain collider has no terrain data";
            return false;
        }
        const TerrainData& t = *d.terrain;
        const int res = t.heightmapResolution();
        const Vector3 size = t.size();
        // Bullet reads the samples through a pointer for as long as the shape lives, so the scaled
        // heights are kept in the result.
        out.heightStore.resize(t.heights().size());
        float lo = 0.0f, hi = 0.0f;
        for (std::size_t i = 0; i < out.heightStore.size(); ++i) {
            const float h = t.heights()[i] * size.y;
            out.heightStore[i] = h;
            // The first sample seeds both bounds; otherwise a field wholly above 0 would keep lo
            // at 0 and shift the centre Bullet derives from them.
            if (i == 0 || h < lo) lo = h;
            if (i == 0 || h > hi) hi = h;
        }
        if (hi - lo < 1e-3f) hi = lo + 1e-3f; // a flat field still needs a non-empty box
        auto field = std::make_unique<btHeightfieldTerrainShape>(res, res, out.heightStore.data(), lo, hi, 1, false);
        const float cells = static_cast<float>(res - 1);
        // Heights already include size.y, so Y stays at 1. Five samples span four cells: a size.x
        // of 8 gives a spacing of 2.
        field->setLocalScaling(btVector3(size.x / cells, 1.0f, size.z / cells));
        // Bullet centres the field on its box; the collider's pose is the terrain's corner.
        out.offset.setIdentity();
        // With a 100 by 100 field and heights from 10 to 30, the origin is (50, 20, 50). The
        // description's own centre and scale play no part for terrain.
        out.offset.setOrigin(btVector3(size.x * 0.5f, 0.5f * (lo + hi), size.z * 0.5f));
        out.shape = std::move(field);
        out.concave = true;
        return true;
    }
    }
    // Reached only by a type value outside the cases, since each of them returns.
    error = "unknown shape type";
    return false;
}

} // namespace engine::bt
