#pragma once
#include "platform/math/Vector3.h"

#include <cstddef>
#include <vector>

namespace engine {

enum class NavMeshPathStatus {
    PathComplete, // reaches the destination (or the mesh point nearest to it)
    PathPartial,  // the destination cannot be reached; ends at the closest reachable point
    PathInvalid,  // no path: no mesh, or the start or the destination is off it
};

// A path over a navigation mesh as a polyline of corners: the first is the
// start, the last the end, the ones between are where the path turns.
struct NavMeshPath {
    // Most corners a path holds. NavMesh::CalculatePath reads a longer path as
    // partial; an agent still follows its whole corridor past them.
    static constexpr std::size_t kMaxCorners = 256;

    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    std::vector<Vector3> corners; // world, m; empty when invalid

    // Reserves room for kMaxCorners, so filling it never allocates.
    NavMeshPath() { corners.reserve(kMaxCorners); }

    void Clear() {
        status = NavMeshPathStatus::PathInvalid;
        corners.clear();
    }
    // Sum of the distances between consecutive corners, m; 0 when invalid or
    // with fewer than two corners.
    float Length() const;
};

} // namespace engine
