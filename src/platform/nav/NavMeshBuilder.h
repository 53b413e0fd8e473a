#pragma once
#include "platform/nav/NavMeshBuildSettings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class NavMesh;
struct NavGeometry;

// How one bake runs; none of it changes the result.
struct NavMeshBakeOptions {
    // Called after each tile with the share done, 0..1; returning false stops
    // the bake. Called from the baking threads, one call at a time.
    std::function<bool(float progress)> progress;
    std::string context = "NavMesh"; // names the scene or component in log lines
    int threads = 1;                 // tiles baked at once; 0: hardware threads
};

// Bakes navigation meshes from static geometry with Recast, tile by tile, and
// keeps them in cache files so a scene that did not change loads its mesh.
class NavMeshBuilder {
public:
    // Null only when stopped through `progress`. Bad settings are brought into
    // range with one warning line; nothing walkable gives an empty mesh and one
    // warning line naming the context.
    static std::shared_ptr<NavMesh> Bake(const NavGeometry& geometry, const NavMeshBuildSettings& settings,
                                         const NavMeshBakeOptions& options = {});

    // Reads `cacheFile` when it holds a mesh baked from this geometry and these
    // settings; otherwise bakes and writes it there. A stale or unreadable cache
    // gets one information line and is replaced. An empty path skips the cache.
    static std::shared_ptr<NavMesh> LoadOrBake(const std::filesystem::path& cacheFile, const NavGeometry& geometry,
                                               const NavMeshBuildSettings& settings,
                                               const NavMeshBakeOptions& options = {}, bool* fromCache = nullptr);

    // Key of the cache: changes with any vertex, index or setting.
    static std::uint64_t SourceHash(const NavGeometry& geometry, const NavMeshBuildSettings& settings);
};

} // namespace engine
