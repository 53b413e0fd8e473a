/*
 * Wraps a Detour mesh: Adopt takes over a built one and works out its counts and bounds once, and
 * the queries and CollectEdges then read it. SamplePosition, IsOnMesh and CalculatePath give up on
 * an empty mesh before they touch Detour. CalculatePath finds a polygon for each end, then a
 * corridor of polygons between them, then the corners through that corridor. The methods are
 * const, yet they share one query object and one scratch polygon buffer, so calls must not
 * overlap.
 */
#include "platform/nav/NavMesh.h"

#include "platform/nav/NavMeshPath.h"
#include "platform/nav/internal/NavMeshImpl.h"

#include <cmath>

namespace engine {

// Defined here because the header only forward-declares NavMeshImpl, and unique_ptr needs the full
// type to delete it.
NavMesh::~NavMesh() = default;

std::shared_ptr<NavMesh> NavMesh::Adopt(std::unique_ptr<NavMeshImpl> impl, const NavMeshBuildSettings& settings,
                                        std::uint64_t sourceHash) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<NavMesh> m(new NavMesh());
    m->settings_ = settings;
    m->sourceHash_ = sourceHash;
    impl->SetAgent(settings);
    const dtNavMesh& dm = *impl->mesh;
    bool any = false;
    Vector3 mn, mx;
    for (int i = 0; i < dm.getMaxTiles(); ++i) {
        const dtMeshTile* tile = dm.getTile(i);
        // Detour keeps a fixed array of tile slots, and an unused slot has no header. Tiles
        // without polygons are left out of tileCount_ too.
        if (!tile || !tile->header || tile->header->polyCount == 0) continue;
        ++m->tileCount_;
        m->polygonCount_ += tile->header->polyCount;
        // The tile's own box includes its border; the polygons' vertices do not.
        for (int v = 0; v < tile->header->vertCount; ++v) {
            const Vector3 p = ToVector(&tile->verts[v * 3]);
            // The first vertex seeds both corners, so the starting values of mn and mx never
            // stretch the box.
            mn = any ? Vector3::Min(mn, p) : p;
            mx = any ? Vector3::Max(mx, p) : p;
            any = true;
        }
    }
    if (any) m->bounds_.SetMinMax(mn, mx);
    m->impl_ = std::move(impl);
    return m;
}

bool NavMesh::SamplePosition(const Vector3& position, float maxDistance, NavMeshHit& hit) const {
    hit = NavMeshHit{};
    // Written as a negated >= so that NaN is refused along with negative distances; infinity
    // passes and is capped below.
    if (IsEmpty() || !position.IsFinite() || !(maxDistance >= 0.0f)) return false;
    const float reach = std::isfinite(maxDistance) ? maxDistance : 1.0e4f;
    float c[3], ext[3] = {reach, reach, reach}, nearest[3];
    ToFloats(position, c);
    dtPolyRef ref = 0;
    if (dtStatusFailed(impl_->query->findNearestPoly(c, ext, &impl_->filter, &ref, nearest)) || ref == 0)
        return false;
    const Vector3 p = ToVector(nearest);
    const float d = Vector3::Distance(p, position);
    // The search area is a box, so its corners lie beyond reach: with reach 2, a point offset by
    // 1.5 in x and z is inside the box but about 2.12 away.
    if (d > reach) return false;
    hit.position = p;
    hit.distance = d;
    hit.hit = true;
    return true;
}

bool NavMesh::IsOnMesh(const Vector3& position) const {
    if (IsEmpty()) return false;
    dtPolyRef ref = 0;
    Vector3 onMesh;
    return impl_->Locate(position, ref, onMesh);
}

bool NavMesh::CalculatePath(const Vector3& from, const Vector3& to, NavMeshPath& path) const {
    path.Clear();
    if (IsEmpty()) return false;
    dtPolyRef startRef = 0, endRef = 0;
    Vector3 start, end;
    if (!impl_->Locate(from, startRef, start) || !impl_->LocateDestination(to, endRef, end)) return false;
    bool complete = false;
    const int n = impl_->FindCorridor(startRef, start, endRef, end, impl_->scratchPolys.data(), kMaxPathPolys, complete);
    if (n == 0) return false;
    const bool fitted =
        impl_->StraightPath(start, end, impl_->scratchPolys.data(), n, path.corners, NavMeshPath::kMaxCorners);
    if (path.corners.empty()) return false;
    // A corridor or corner list that falls short still returns true, but as a partial path.
    path.status = complete && fitted ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

void NavMesh::CollectEdges(std::vector<NavMeshEdge>& out) const {
    const dtNavMesh& dm = *impl_->mesh;
    for (int t = 0; t < dm.getMaxTiles(); ++t) {
        const dtMeshTile* tile = dm.getTile(t);
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            for (int j = 0; j < poly.vertCount; ++j) {
                // Detour stores 0 for no neighbour, the neighbour's index plus one within the
                // tile, or a value flagged DT_EXT_LINK on a tile border.
                const unsigned short nei = poly.neis[j];
                bool boundary = nei == 0;
                if (nei & DT_EXT_LINK) {
                    // A tile border edge is open only where a link crosses it.
                    boundary = true;
                    for (unsigned int k = poly.firstLink; k != DT_NULL_LINK; k = tile->links[k].next)
                        if (tile->links[k].edge == j) {
                            boundary = false;
                            break;
                        }
                } else if (nei != 0 && static_cast<int>(nei) - 1 < i) {
                    // For polygon 5, a stored 3 means polygon 2, which already emitted this edge.
                    continue; // drawn from the other polygon already
                }
                const float* a = &tile->verts[poly.verts[j] * 3];
                // The modulo closes the outline: in a quad, edge 3 runs from vertex 3 back to
                // vertex 0.
                const float* b = &tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
                out.push_back({ToVector(a), ToVector(b), boundary});
            }
        }
    }
}

} // namespace engine
