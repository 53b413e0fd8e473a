#pragma once
#include "platform/core/Component.h"
#include "platform/nav/NavMeshBuildSettings.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class NavGeometryProvider;
class NavMesh;
struct NavGeometry;

// Bakes the scene's navigation mesh when the scene starts: gathers the static
// geometry on `layerMask` (the scene's static colliders, when the physics
// library is built in, and the registered providers'), then loads the cache
// next to the scene file or bakes and writes it. Agents use the mesh of the
// first enabled surface that has one.
class NavMeshSurface : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "NavMeshSurface"; }
    // Starts before ordinary components, so agents made in their Start find a mesh.
    static constexpr int kExecutionOrder = -100;

    NavMeshBuildSettings settings;
    int layerMask = -1;           // bit n = layer n; all layers by default
    bool useStaticColliders = true; // include the scene's static colliders
    bool useCache = true;         // read and write the cache file
    std::string cacheFile;        // empty: scenes/NAME.navmesh beside the scene's file
    bool bakeInBackground = false; // large scenes: bake on a worker, report progress; no paths until it lands
    int bakeThreads = 0;          // tiles baked at once; 0: hardware threads

    NavMeshSurface();
    ~NavMeshSurface() override;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(FieldVisitor& v) override;

    // Gathers the geometry again and bakes (or loads the cache) now. False when
    // the bake produced no mesh.
    bool Bake();
    // The same on a background worker; the new mesh replaces the old one at the
    // main-thread fixed point of the frame it finishes in. A bake already
    // running is called off first.
    void BakeAsync();
    bool isBaking() const { return baking_; }
    // Share of the running bake done, 0..1; 1 when no bake is running.
    float bakeProgress() const;
    // Null until the first bake lands. Not empty-checked: an empty mesh finds no path.
    const std::shared_ptr<NavMesh>& navMesh() const { return mesh_; }
    // Bumped whenever navMesh() is replaced.
    std::uint32_t meshVersion() const { return meshVersion_; }
    // The current mesh was read from the cache rather than baked.
    bool meshFromCache() const { return meshFromCache_; }
    // Where the cache is read and written; empty when there is none.
    std::filesystem::path CacheFilePath() const;
    void CollectGeometry(NavGeometry& out) const;

    // The mesh of the first enabled surface that has one; null when none has.
    static const std::shared_ptr<NavMesh>& ActiveMesh();
    // Providers are not owned; remove one before it is destroyed.
    static void AddGeometryProvider(NavGeometryProvider* provider);
    static void RemoveGeometryProvider(NavGeometryProvider* provider);

private:
    struct Pending;
    void Land(std::shared_ptr<NavMesh> mesh, bool fromCache);
    void CancelPending();

    std::shared_ptr<NavMesh> mesh_;
    std::shared_ptr<Pending> pending_;
    std::uint32_t meshVersion_ = 0;
    bool baking_ = false;
    bool meshFromCache_ = false;
};

} // namespace engine
