/*
 * Turns a triangle list into a tiled Detour navigation mesh, or fetches a matching one from a
 * cache file. Bake drops unusable triangles, lays a tile grid over the rest, sorts them into tiles
 * and lets its threads run BuildTile, which fills one output slot per tile. Once the threads are
 * joined, the calling thread alone adds the slots to the mesh. LoadOrBake wraps Bake and compares
 * SourceHash of the validated settings to decide whether a stored mesh still fits.
 */
#include "platform/nav/NavMeshBuilder.h"

#include "platform/core/Log.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/nav/internal/Fnv1a.h"
#include "platform/nav/internal/NavMeshImpl.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

// Detour's 32-bit polygon references give tiles and polygons 22 bits together.
constexpr int kMaxTileBits = 14;
// Detour refuses tile data with more than six vertices per polygon.
constexpr int kVertsPerPoly = 6;
constexpr int kMergeRegionCells = 20 * 20; // regions smaller than this merge into a neighbour

// Rounds up to a power of two: 5 gives 8, 8 stays 8, and anything below 2 gives 1.
int NextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}
// Rounds up as well, so it is exact for powers of two: 8 gives 3, 1 gives 0.
int Log2(int v) {
    int b = 0;
    while ((1 << b) < v) ++b;
    return b;
}

// The whole bake, shared by its threads: read-only input and per-tile output.
struct BakeJob {
    // Borrowed from vectors local to Bake, which outlive the threads because Bake joins them
    // before it returns.
    const float* verts = nullptr;
    int vertCount = 0;
    const int* tris = nullptr;
    NavMeshBuildSettings s;
    rcConfig base{};
    float origin[3]{};
    float yMax = 0.0f;
    float tileWorld = 0.0f;
    int tilesX = 1, tilesZ = 1;
    std::vector<std::vector<int>> tileTris; // triangles overlapping each tile (with its border)
    // Memory from Detour's allocator, so it must go to dtFree or be handed to the mesh. Null data
    // means the tile has no polygons or one of its steps failed.
    struct Out {
        unsigned char* data = nullptr;
        int size = 0;
    };
    // A slot is written only by the thread that took its index, so the writes need no lock.
    std::vector<Out> out;
};

// Frees Recast's intermediate structures however the tile build ends.
struct TileScratch {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    // The Recast free functions accept null, so an early return at any step is covered.
    ~TileScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// Recast's steps for one tile, as its own sample tools run them: rasterise,
// filter what an agent cannot stand on, erode by the radius, partition into
// regions, trace outlines, make polygons and their height detail.
void BuildTile(BakeJob& b, int index, rcContext& ctx, std::vector<int>& triScratch, std::vector<unsigned char>& areas) {
    const std::vector<int>& list = b.tileTris[static_cast<std::size_t>(index)];
    if (list.empty()) return;
    // Tiles are numbered row by row along x: with 4 tiles in x, index 6 is tx 2, tz 1.
    const int tx = index % b.tilesX, tz = index / b.tilesX;

    // A copy, because the bounds differ per tile and the base is shared by the threads.
    rcConfig cfg = b.base;
    // The box is the tile plus its border on each side. With the default settings a tile is 32 m
    // and the border 5 cells or 1.25 m, so tile 1 spans 30.75 to 65.25 m from the origin. That is
    // 138 cells, which has to agree with the width set in Bake.
    cfg.bmin[0] = b.origin[0] + static_cast<float>(tx) * b.tileWorld - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[1] = b.origin[1];
    cfg.bmin[2] = b.origin[2] + static_cast<float>(tz) * b.tileWorld - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[0] = b.origin[0] + static_cast<float>(tx + 1) * b.tileWorld + static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[1] = b.yMax;
    cfg.bmax[2] = b.origin[2] + static_cast<float>(tz + 1) * b.tileWorld + static_cast<float>(cfg.borderSize) * cfg.cs;

    TileScratch t;
    t.solid = rcAllocHeightfield();
    if (!t.solid || !rcCreateHeightfield(&ctx, *t.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return;

    // The scratch vectors belong to the calling thread and keep their capacity from tile to tile.
    triScratch.clear();
    for (int tri : list) {
        triScratch.push_back(b.tris[tri * 3]);
        triScratch.push_back(b.tris[tri * 3 + 1]);
        triScratch.push_back(b.tris[tri * 3 + 2]);
    }
    const int nt = static_cast<int>(list.size());
    // Recast only marks the triangles that are flat enough and leaves the others untouched, so
    // values from the previous tile must be cleared first.
    areas.assign(static_cast<std::size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, b.verts, b.vertCount, triScratch.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, b.verts, b.vertCount, triScratch.data(), areas.data(), nt, *t.solid,
                              cfg.walkableClimb))
        return;

    // The order matters: this filter makes low obstacles such as kerbs walkable again and would
    // override the ledge filter if it ran after it.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *t.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *t.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *t.solid);

    t.chf = rcAllocCompactHeightfield();
    if (!t.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *t.solid, *t.chf)) return;
    // The voxel spans are no longer needed, so their memory goes back early. The pointer must be
    // cleared, or the destructor would free it a second time.
    rcFreeHeightField(t.solid);
    t.solid = nullptr;
    if (t.chf->spanCount == 0) return;
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *t.chf)) return;
    // The region builder reads these distances, so they have to be computed after the erosion and
    // before the regions.
    if (!rcBuildDistanceField(&ctx, *t.chf)) return;
    // Cells in the border are set apart from the regions, so neighbouring tiles overlap in input
    // but not in polygons.
    if (!rcBuildRegions(&ctx, *t.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return;

    t.cset = rcAllocContourSet();
    if (!t.cset || !rcBuildContours(&ctx, *t.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *t.cset,
                                    RC_CONTOUR_TESS_WALL_EDGES))
        return;
    if (t.cset->nconts == 0) return;
    t.pmesh = rcAllocPolyMesh();
    if (!t.pmesh || !rcBuildPolyMesh(&ctx, *t.cset, cfg.maxVertsPerPoly, *t.pmesh)) return;
    if (t.pmesh->npolys == 0) return;
    // The height detail is sampled from the compact heightfield, which is why that one is kept
    // until here.
    t.dmesh = rcAllocPolyMeshDetail();
    if (!t.dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *t.pmesh, *t.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *t.dmesh))
        return;

    // Detour's query filter accepts a polygon only if it shares a flag with the filter's include
    // mask, so one left at 0 would be skipped by path queries.
    for (int i = 0; i < t.pmesh->npolys; ++i)
        t.pmesh->flags[i] = t.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

    dtNavMeshCreateParams p{};
    p.verts = t.pmesh->verts;
    p.vertCount = t.pmesh->nverts;
    p.polys = t.pmesh->polys;
    p.polyAreas = t.pmesh->areas;
    p.polyFlags = t.pmesh->flags;
    p.polyCount = t.pmesh->npolys;
    p.nvp = t.pmesh->nvp;
    p.detailMeshes = t.dmesh->meshes;
    p.detailVerts = t.dmesh->verts;
    p.detailVertsCount = t.dmesh->nverts;
    p.detailTris = t.dmesh->tris;
    p.detailTriCount = t.dmesh->ntris;
    // Detour takes these in metres, so they come from the settings and not from the values rounded
    // to cells.
    p.walkableHeight = b.s.agentHeight;
    p.walkableRadius = b.s.agentRadius;
    p.walkableClimb = b.s.agentMaxClimb;
    // Detour calls the second grid axis y; here it runs along world z.
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    // Taken from the polygon mesh and not from cfg, since Recast has already cut the border off
    // these bounds.
    rcVcopy(p.bmin, t.pmesh->bmin);
    rcVcopy(p.bmax, t.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    // Detour copies everything into one new block, so the scratch structures may be freed
    // afterwards.
    if (!dtCreateNavMeshData(&p, &data, &size)) return;
    b.out[static_cast<std::size_t>(index)] = {data, size};
}

// Used for baked and cached meshes alike, so an empty mesh is reported on each load and not just
// when it is baked.
void WarnIfEmpty(const NavMesh& mesh, const NavGeometry& geometry, const std::string& context) {
    if (!mesh.IsEmpty()) return;
    Log::Warning(context + ": the scene has no walkable geometry (" + std::to_string(geometry.TriangleCount()) +
                 " triangles); agents will find no path");
}

} // namespace

// Hashes the settings exactly as given. Bake and LoadOrBake both pass validated ones; passing raw
// ones on either side would make the keys differ whenever a value had been adjusted, and the cache
// would be rebuilt each time.
std::uint64_t NavMeshBuilder::SourceHash(const NavGeometry& geometry, const NavMeshBuildSettings& s) {
    Fnv1a h;
    static constexpr char kTag[] = "navmesh-source-1";
    // Changing the tag changes the key, which makes existing caches stale.
    h.Add(kTag, sizeof kTag);
    // The counts go in ahead of the data, so the split between vertices and indices is part of the
    // key.
    h.AddValue(static_cast<std::uint64_t>(geometry.vertices.size()));
    for (const Vector3& v : geometry.vertices) {
        h.AddValue(v.x);
        h.AddValue(v.y);
        h.AddValue(v.z);
    }
    h.AddValue(static_cast<std::uint64_t>(geometry.indices.size()));
    for (int i : geometry.indices) h.AddValue(static_cast<std::int32_t>(i));
    for (float f : {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize, s.cellHeight,
                    s.minRegionArea, s.maxEdgeLength, s.maxSimplificationError})
        h.AddValue(f);
    h.AddValue(static_cast<std::int32_t>(s.tileSize));
    return h.Value();
}

// Runs in fixed stages: validate, filter, size the grid, sort triangles into tiles, build in
// parallel, assemble. The result is null when the progress callback stops the bake or when Detour
// rejects the mesh parameters.
std::shared_ptr<NavMesh> NavMeshBuilder::Bake(const NavGeometry& geometry, const NavMeshBuildSettings& requested,
                                              const NavMeshBakeOptions& options) {
    std::string problems;
    const NavMeshBuildSettings s = requested.Validated(problems);
    if (!problems.empty())
        Log::Warning(options.context + ": navigation settings out of range (" + problems + "), baked with usable values");

    // Triangles with an index outside the vertex list are dropped here, once,
    // so Recast never reads past the array.
    BakeJob b;
    b.s = s;
    std::vector<float> verts;
    verts.reserve(geometry.vertices.size() * 3);
    // Remembers whether any vertex is non-finite, so the per-triangle test is skipped for ordinary
    // input. Bad vertices stay in the array, because removing them would shift the indices.
    bool anyBad = false;
    for (const Vector3& v : geometry.vertices) {
        anyBad = anyBad || !v.IsFinite();
        verts.push_back(v.x);
        verts.push_back(v.y);
        verts.push_back(v.z);
    }
    std::vector<int> tris;
    tris.reserve(geometry.indices.size());
    const int nv = static_cast<int>(geometry.vertices.size());
    // Leftover indices that do not make a full triangle are ignored: 7 indices give two triangles.
    for (std::size_t i = 0; i + 2 < geometry.indices.size(); i += 3) {
        const int a = geometry.indices[i], c1 = geometry.indices[i + 1], c2 = geometry.indices[i + 2];
        if (a < 0 || c1 < 0 || c2 < 0 || a >= nv || c1 >= nv || c2 >= nv) continue;
        if (anyBad && (!geometry.vertices[a].IsFinite() || !geometry.vertices[c1].IsFinite() ||
                       !geometry.vertices[c2].IsFinite()))
            continue;
        tris.push_back(a);
        tris.push_back(c1);
        tris.push_back(c2);
    }
    const int nt = static_cast<int>(tris.size() / 3);
    b.verts = verts.data();
    b.vertCount = nv;
    b.tris = tris.data();

    // The tile grid covers the triangles that are kept.
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    // Only vertices used by a kept triangle count, so a stray one cannot inflate the grid. With no
    // triangles the box stays a point at zero, which still yields one tile.
    for (int i = 0; i < nt * 3; ++i) {
        const float* v = &verts[static_cast<std::size_t>(tris[static_cast<std::size_t>(i)]) * 3];
        if (i == 0) {
            rcVcopy(bmin, v);
            rcVcopy(bmax, v);
        }
        rcVmin(bmin, v);
        rcVmax(bmax, v);
    }

    rcConfig& cfg = b.base;
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Clearances round up and the climb rounds down, so rounding to cells never lets an agent do
    // more than asked: a climb of 0.25 m with 0.1 m cells becomes 2 cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    // The small subtraction absorbs float error; a quotient of 2.00001 stays 2 cells instead of
    // growing to 3.
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs - 1e-4f));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxSimplificationError;
    // Square metres become cells: 2 m^2 at 0.25 m is 32 cells. The merge limit below is already in
    // cells, so the area it covers shrinks with finer voxels.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = kMergeRegionCells;
    cfg.maxVertsPerPoly = kVertsPerPoly;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    // Erosion also eats inwards from the edge of the heightfield. The border has to be wider than
    // the radius so that this loss falls outside the tile proper.
    cfg.borderSize = cfg.walkableRadius + 3;

    int tileCells = s.tileSize;
    const float spanX = bmax[0] - bmin[0], spanZ = bmax[2] - bmin[2];
    // Captures tileCells by reference, so the loop below sees each doubling. A 300 m span with 32
    // m tiles needs 10.
    auto tilesAlong = [&](float span) {
        return std::max(1, static_cast<int>(std::ceil(span / (static_cast<float>(tileCells) * cfg.cs))));
    };
    // A scene too large for the polygon references of this tile size gets larger tiles.
    while (tilesAlong(spanX) * tilesAlong(spanZ) > (1 << kMaxTileBits)) tileCells *= 2;
    // May exceed the requested size: 6000 m squared at 32 m needs 188 x 188 = 35344 tiles, over
    // the limit of 16384, so tiles double to 64 m and 94 x 94 fit. The settings keep the requested
    // size, and so does the hash.
    cfg.tileSize = tileCells;
    cfg.width = cfg.height = tileCells + 2 * cfg.borderSize;
    b.tileWorld = static_cast<float>(tileCells) * cfg.cs;
    b.tilesX = tilesAlong(spanX);
    b.tilesZ = tilesAlong(spanZ);
    rcVcopy(b.origin, bmin);
    // A little headroom above the highest triangle, so spans on top still have a ceiling to measure against.
    b.yMax = bmax[1] + s.agentHeight;

    const int tileCount = b.tilesX * b.tilesZ;
    b.tileTris.resize(static_cast<std::size_t>(tileCount));
    b.out.resize(static_cast<std::size_t>(tileCount));
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    for (int t = 0; t < nt; ++t) {
        // Bounds on the ground plane; element 1 holds z.
        float tmin[2] = {1e30f, 1e30f}, tmax[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            const float* v = &verts[static_cast<std::size_t>(tris[static_cast<std::size_t>(t * 3 + k)]) * 3];
            tmin[0] = std::min(tmin[0], v[0]);
            tmin[1] = std::min(tmin[1], v[2]);
            tmax[0] = std::max(tmax[0], v[0]);
            tmax[1] = std::max(tmax[1], v[2]);
        }
        // Clamping catches the border reaching outside the grid and a vertex exactly on the far
        // edge: 64 m across two 32 m tiles computes 2 and becomes 1.
        auto cell = [&](float world, float org, int count) {
            return std::clamp(static_cast<int>(std::floor((world - org) / b.tileWorld)), 0, count - 1);
        };
        // Widened by the border so a triangle also reaches tiles that need it only as padding. One
        // ending at x = 31 m with a 1.25 m border is listed in tile 1 too.
        const int x0 = cell(tmin[0] - border, b.origin[0], b.tilesX), x1 = cell(tmax[0] + border, b.origin[0], b.tilesX);
        const int z0 = cell(tmin[1] - border, b.origin[2], b.tilesZ), z1 = cell(tmax[1] + border, b.origin[2], b.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) b.tileTris[static_cast<std::size_t>(z * b.tilesX + x)].push_back(t);
    }

    // Tiles are independent; each thread takes the next one. Results land in
    // per-tile slots and are added in tile order, so the mesh does not depend
    // on which thread finished first.
    std::atomic<int> next{0};
    // Relaxed order is enough, as the flag carries no data with it; the joins make the tile
    // results visible to the calling thread.
    std::atomic<bool> stop{false};
    std::mutex progressLock;
    int done = 0;
    auto work = [&] {
        // Each thread has its own context, with logging and timers switched off.
        rcContext ctx(false);
        std::vector<int> triScratch;
        std::vector<unsigned char> areas;
        for (;;) {
            // Checked between tiles, so a stop lets tiles already under way finish.
            if (stop.load(std::memory_order_relaxed)) return;
            const int i = next.fetch_add(1);
            if (i >= tileCount) return;
            BuildTile(b, i, ctx, triScratch, areas);
            if (options.progress) {
                // Counting and reporting under one lock keeps the reported share rising. The
                // callback runs inside it, so a slow one holds up the other threads.
                std::lock_guard<std::mutex> lock(progressLock);
                ++done;
                if (!options.progress(static_cast<float>(done) / static_cast<float>(tileCount)))
                    stop.store(true, std::memory_order_relaxed);
            }
        }
    };
    int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    // The hardware count may be reported as 0, which becomes 1 here; more threads than tiles would
    // have nothing to do.
    threads = std::clamp(threads, 1, std::max(1, tileCount));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works as well.
    for (int i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();

    auto freeOut = [&] {
        for (BakeJob::Out& o : b.out) dtFree(o.data);
        b.out.clear();
    };
    if (stop.load()) {
        freeOut();
        return nullptr;
    }

    auto impl = std::make_unique<NavMeshImpl>();
    dtNavMeshParams params{};
    // Must be the origin and tile size used in BuildTile, since Detour finds a position's tile
    // from them.
    rcVcopy(params.orig, b.origin);
    params.tileWidth = b.tileWorld;
    params.tileHeight = b.tileWorld;
    // 100 tiles round up to 128, or 7 bits, which leaves 15 bits or 32768 polygons per tile; at
    // the cap of 14 bits it is 256. The remaining 10 bits of a reference are the least Detour
    // accepts for its salt.
    const int tileBits = std::min(Log2(NextPow2(tileCount)), kMaxTileBits);
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (22 - tileBits);
    if (!impl->Init(params)) {
        freeOut();
        Log::Error(options.context + ": the navigation mesh could not be created");
        return nullptr;
    }
    for (BakeJob::Out& o : b.out) {
        if (!o.data) continue;
        // On success the mesh owns the block and frees it; on failure it still belongs to the
        // caller. Clearing the pointer afterwards keeps ownership in one place.
        if (dtStatusFailed(impl->mesh->addTile(o.data, o.size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(o.data);
        o.data = nullptr;
    }
    std::shared_ptr<NavMesh> mesh = NavMesh::Adopt(std::move(impl), s, SourceHash(geometry, s));
    WarnIfEmpty(*mesh, geometry, options.context);
    return mesh;
}

std::shared_ptr<NavMesh> NavMeshBuilder::LoadOrBake(const std::filesystem::path& cacheFile,
                                                    const NavGeometry& geometry,
                                                    const NavMeshBuildSettings& requested,
                                                    const NavMeshBakeOptions& options, bool* fromCache) {
    if (fromCache) *fromCache = false;
    if (!cacheFile.empty()) {
        std::string problems;
        // Validated here only to get the same key that Bake stores. Bake receives the original
        // request, so its warning about adjusted values appears when it bakes and not on a cache
        // hit.
        const NavMeshBuildSettings s = requested.Validated(problems);
        const std::uint64_t hash = SourceHash(geometry, s);
        std::shared_ptr<NavMesh> cached;
        std::string why;
        switch (NavMeshCache::Read(cacheFile, hash, s, cached, why)) {
        case NavMeshCache::ReadResult::Loaded:
            if (fromCache) *fromCache = true;
            WarnIfEmpty(*cached, geometry, options.context);
            return cached;
        case NavMeshCache::ReadResult::Stale:
            Log::Info(options.context + ": navigation cache " + cacheFile.string() +
                      " was baked from other geometry or settings; rebuilding it");
            break;
        case NavMeshCache::ReadResult::Corrupt:
            Log::Info(options.context + ": navigation cache " + cacheFile.string() + " is unreadable (" + why +
                      "); rebuilding it");
            break;
        // Nothing to log, as a first run has no cache yet.
        case NavMeshCache::ReadResult::Missing:
            break;
        }
    }
    std::shared_ptr<NavMesh> mesh = Bake(geometry, requested, options);
    // A stopped bake leaves the old cache file as it is. A failed write is only logged, and the
    // caller still gets the mesh.
    if (mesh && !cacheFile.empty()) {
        std::string error;
        if (!NavMeshCache::Write(*mesh, cacheFile, error))
            Log::Warning(options.context + ": cannot write navigation cache " + cacheFile.string() + ": " + error);
    }
    return mesh;
}

} // namespace engine
