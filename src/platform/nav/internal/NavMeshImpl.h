#pragma once
// Detour types stay inside the navigation library: only its .cpp files include this.
#include "platform/math/Vector3.h"
#include "platform/nav/NavMeshBuildSettings.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

namespace engine {

// Every baked polygon carries this flag; the query filter asks for it.
inline constexpr unsigned short kWalkableFlag = 1;
// Longest polygon corridor one search returns; a longer route ends partial.
inline constexpr int kMaxPathPolys = 4096;
// Search nodes of a mesh's query (Detour's most): a corridor corner to corner
// across a 500 m town visits more than 8,000 polygons.
inline constexpr int kQueryNodes = 65535;

inline void ToFloats(const Vector3& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
inline Vector3 ToVector(const float* f) { return {f[0], f[1], f[2]}; }

// The Detour mesh and its query state behind a NavMesh.
struct NavMeshImpl {
    NavMeshImpl() = default;
    ~NavMeshImpl();
    NavMeshImpl(const NavMeshImpl&) = delete;
    NavMeshImpl& operator=(const NavMeshImpl&) = delete;

    // Creates the tile grid and the query; false when Detour refuses the parameters.
    bool Init(const dtNavMeshParams& params);
    // Search boxes derived from the agent the mesh was baked for.
    void SetAgent(const NavMeshBuildSettings& settings);

    // The polygon under or over `p` (within the agent height, an agent radius
    // sideways), and the point on it nearest to `p`.
    bool Locate(const Vector3& p, dtPolyRef& ref, Vector3& onMesh) const;
    // The polygon nearest to a requested destination, searched more widely.
    bool LocateDestination(const Vector3& p, dtPolyRef& ref, Vector3& onMesh) const;
    // Polygon corridor from start to end into `out`; returns its length (0 on
    // failure). `complete` is false when the end polygon was not reached, and then
    // `end` is moved to the closest point of the last polygon.
    int FindCorridor(dtPolyRef startRef, const Vector3& start, dtPolyRef endRef, Vector3& end, dtPolyRef* out,
                     int maxPolys, bool& complete) const;
    // Corners of the shortest line through a corridor, start and end included.
    // False when they did not fit in `maxCorners`.
    bool StraightPath(const Vector3& start, const Vector3& end, const dtPolyRef* polys, int count,
                      std::vector<Vector3>& corners, int maxCorners) const;

    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    float agentExtents[3] = {0.5f, 2.0f, 0.5f};
    float sideTolerance = 0.5f; // m, how far beside a polygon still counts as on it
    float destinationExtents[3] = {5.0f, 4.0f, 5.0f};
    // Scratch of one query at a time (main thread).
    mutable std::vector<dtPolyRef> scratchPolys;
    mutable std::vector<float> scratchCorners;
};

} // namespace engine
