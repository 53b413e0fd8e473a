/*
 * Answers path queries on a Detour mesh in stages. Locate and LocateDestination turn world points
 * into polygons, FindCorridor links two polygons by a chain of neighbours, and StraightPath pulls
 * the chain into corner points. Init has to succeed first, since it allocates the query and the
 * scratch buffers; SetAgent sizes the search boxes. StraightPath overwrites scratchCorners, so
 * calls on one object must not overlap.
 */
#include "platform/nav/internal/NavMeshImpl.h"

#include "platform/nav/NavMeshPath.h"

#include <DetourStatus.h>

#include <algorithm>
#include <cmath>

namespace engine {

NavMeshImpl::~NavMeshImpl() {
    // The query keeps a pointer to the mesh, so it goes first. Both calls accept null, which
    // covers an Init that stopped halfway.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

bool NavMeshImpl::Init(const dtNavMeshParams& params) {
    mesh = dtAllocNavMesh();
    query = dtAllocNavMeshQuery();
    if (!mesh || !query) return false;
    if (dtStatusFailed(mesh->init(&params))) return false;
    if (dtStatusFailed(query->init(mesh, kQueryNodes))) return false;
    filter.setIncludeFlags(kWalkableFlag);
    filter.setExcludeFlags(0);
    scratchPolys.resize(kMaxPathPolys);
    // Three floats per corner: 256 corners need 768.
    scratchCorners.resize(NavMeshPath::kMaxCorners * 3);
    return true;
}

void NavMeshImpl::SetAgent(const NavMeshBuildSettings& s) {
    // The mesh edge sits an agent radius inside the walls, so an agent standing
    // in that margin is still where it may be.
    sideTolerance = std::max(s.agentRadius, 2.0f * s.cellSize);
    agentExtents[0] = agentExtents[2] = sideTolerance;
    agentExtents[1] = std::max(s.agentHeight, 2.0f * s.cellHeight);
    // Radius 0.5 and height 2 give max(5, 2) = 5 m sideways and max(4, 2) = 4 m up and down.
    destinationExtents[0] = destinationExtents[2] = std::max(5.0f, 4.0f * s.agentRadius);
    destinationExtents[1] = std::max(2.0f * s.agentHeight, 2.0f);
}

bool NavMeshImpl::Locate(const Vector3& p, dtPolyRef& ref, Vector3& onMesh) const {
    ref = 0;
    if (!query || !p.IsFinite()) return false;
    float c[3], nearest[3];
    ToFloats(p, c);
    if (dtStatusFailed(query->findNearestPoly(c, agentExtents, &filter, &ref, nearest)) || ref == 0) return false;
    // Detour clamps the search box into each tile's box, so a point far below
    // (or above) a tile still finds its polygons: check the height here.
    const float dx = nearest[0] - p.x, dz = nearest[2] - p.z;
    if (dx * dx + dz * dz > sideTolerance * sideTolerance || std::fabs(nearest[1] - p.y) > agentExtents[1]) {
        ref = 0;
        return false;
    }
    onMesh = ToVector(nearest);
    return true;
}

bool NavMeshImpl::LocateDestination(const Vector3& p, dtPolyRef& ref, Vector3& onMesh) const {
    ref = 0;
    if (!query || !p.IsFinite()) return false;
    float c[3], nearest[3];
    ToFloats(p, c);
    if (dtStatusFailed(query->findNearestPoly(c, destinationExtents, &filter, &ref, nearest)) || ref == 0)
        return false;
    if (std::fabs(nearest[1] - p.y) > destinationExtents[1]) {
        ref = 0;
        return false;
    }
    onMesh = ToVector(nearest);
    return true;
}

int NavMeshImpl::FindCorridor(dtPolyRef startRef, const Vector3& start, dtPolyRef endRef, Vector3& end,
                              dtPolyRef* out, int maxPolys, bool& complete) const {
    complete = false;
    float s[3], e[3];
    ToFloats(start, s);
    ToFloats(end, e);
    int count = 0;
    const dtStatus status = query->findPath(startRef, endRef, s, e, &filter, out, &count, maxPolys);
    if (dtStatusFailed(status) || count <= 0) return 0;
    // A successful search can still be partial: Detour then returns the chain to the polygon that
    // came nearest to the goal.
    complete = out[count - 1] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
    if (!complete) {
        // Head for the point of the last reachable polygon nearest to the goal.
        float closest[3];
        if (dtStatusSucceed(query->closestPointOnPoly(out[count - 1], e, closest, nullptr))) end = ToVector(closest);
    }
    return count;
}

bool NavMeshImpl::StraightPath(const Vector3& start, const Vector3& end, const dtPolyRef* polys, int count,
                               std::vector<Vector3>& corners, int maxCorners) const {
    corners.clear();
    if (count <= 0) return false;
    // scratchCorners has room for kMaxCorners points, so a larger request is cut to that.
    maxCorners = std::min(maxCorners, static_cast<int>(NavMeshPath::kMaxCorners));
    float s[3], e[3];
    ToFloats(start, s);
    ToFloats(end, e);
    int n = 0;
    const dtStatus status =
        query->findStraightPath(s, e, polys, count, scratchCorners.data(), nullptr, nullptr, &n, maxCorners, 0);
    if (dtStatusFailed(status)) return false;
    for (int i = 0; i < n; ++i) corners.push_back(ToVector(&scratchCorners[static_cast<std::size_t>(i) * 3]));
    // When the buffer fills up, the corners that fit stay in the list and only the result is
    // false.
    return !dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
}

} // namespace engine
