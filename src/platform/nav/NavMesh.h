#pragma once
#include "platform/math/Bounds.h"
#include "platform/math/Vector3.h"
#include "platform/nav/NavMeshBuildSettings.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct NavMeshImpl;
struct NavMeshPath;

// Where a query met the mesh.
struct NavMeshHit {
    Vector3 position;      // on the mesh, world
    float distance = 0.0f; // m from the queried point
    bool hit = false;
};

// One polygon edge, for drawing the mesh.
struct NavMeshEdge {
    Vector3 a, b;          // world
    bool boundary = false; // true along walls and drops, false between two polygons
};

// A baked navigation mesh: walkable polygons in tiles, and the queries over
// them. Made by NavMeshBuilder or read from a cache file; shared (agents hold
// it while a newer bake replaces it). Queries use one search state per mesh:
// main thread only.
class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Nothing walkable was baked: every query finds nothing.
    bool IsEmpty() const { return polygonCount_ == 0; }
    int polygonCount() const { return polygonCount_; }
    int tileCount() const { return tileCount_; }
    const NavMeshBuildSettings& settings() const { return settings_; }
    // Hash of the geometry and settings it was baked from (the cache key).
    std::uint64_t sourceHash() const { return sourceHash_; }
    // Box around every polygon; a zero box when empty.
    const Bounds& bounds() const { return bounds_; }

    // The mesh point nearest to `position` no farther than maxDistance (m).
    bool SamplePosition(const Vector3& position, float maxDistance, NavMeshHit& hit) const;
    // True when a polygon lies under or over `position` within the mesh's agent
    // height, allowing an agent radius sideways (the clearance it was baked with).
    bool IsOnMesh(const Vector3& position) const;
    // Path from `from` (which must be on the mesh) to `to` (snapped to the
    // nearest mesh point within a few metres). False, and an invalid path, when
    // either end is off the mesh; true with a partial path when `to` cannot be reached.
    bool CalculatePath(const Vector3& from, const Vector3& to, NavMeshPath& path) const;

    // Appends every polygon edge (shared edges once per tile).
    void CollectEdges(std::vector<NavMeshEdge>& out) const;

    // For the navigation library's own files.
    NavMeshImpl& impl() const { return *impl_; }
    // Takes ownership of a built Detour mesh (navigation library only).
    static std::shared_ptr<NavMesh> Adopt(std::unique_ptr<NavMeshImpl> impl, const NavMeshBuildSettings& settings,
                                          std::uint64_t sourceHash);

private:
    NavMesh() = default;

    std::unique_ptr<NavMeshImpl> impl_;
    NavMeshBuildSettings settings_;
    std::uint64_t sourceHash_ = 0;
    Bounds bounds_;
    int polygonCount_ = 0;
    int tileCount_ = 0;
};

} // namespace engine
