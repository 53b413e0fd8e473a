/*
 * Runs the bake of a scene's navigation mesh and puts the result in use. Start picks Bake or
 * BakeAsync; both gather geometry on the calling thread, pass it to NavMeshBuilder::LoadOrBake and
 * hand a non-null mesh to Land, which swaps it in. Two lists shared by all surfaces back this: the
 * enabled surfaces, searched by ActiveMesh, and the geometry providers, asked by CollectGeometry.
 * A background bake is tracked by pending_, which CancelPending clears before a new bake starts.
 */
#include "platform/nav/NavMeshSurface.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavGeometryProvider.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/tasks/CancellationSource.h"
#include "platform/tasks/TaskSystem.h"

#if TORVA_NAV_PHYSICS
#include "platform/nav/PhysicsNavGeometry.h"
#endif

#include <algorithm>

namespace engine {
namespace {

// Enabled surfaces in the order they were enabled. With A and B listed, disabling and enabling A
// gives B, A, so B's mesh is then found first.
std::vector<NavMeshSurface*>& ActiveSurfaces() {
    static std::vector<NavMeshSurface*> surfaces;
    return surfaces;
}
std::vector<NavGeometryProvider*>& Providers() {
    static std::vector<NavGeometryProvider*> providers;
    return providers;
}

} // namespace

// A background bake in flight: the worker writes its progress here, and the
// component calls it off through the source.
struct NavMeshSurface::Pending {
    // Written by the worker and read by bakeProgress, hence atomic. Relaxed order is enough,
    // because the finished mesh travels in the task's result and not through this value.
    std::atomic<float> progress{0.0f};
    CancellationSource cancel;
};

NavMeshSurface::NavMeshSurface() = default;
NavMeshSurface::~NavMeshSurface() {
    CancelPending();
    std::erase(ActiveSurfaces(), this);
}

void NavMeshSurface::Describe(FieldVisitor& v) {
    Visit(v, "settings", settings);
    Visit(v, "layerMask", layerMask);
    Visit(v, "useStaticColliders", useStaticColliders);
    Visit(v, "useCache", useCache);
    Visit(v, "cacheFile", cacheFile);
    Visit(v, "bakeInBackground", bakeInBackground);
    Visit(v, "bakeThreads", bakeThreads);
}

void NavMeshSurface::OnEnable() {
    auto& list = ActiveSurfaces();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

// Only takes the surface off the list: mesh_ stays and a running bake goes on, so enabling it
// again offers the mesh at once.
void NavMeshSurface::OnDisable() { std::erase(ActiveSurfaces(), this); }

void NavMeshSurface::OnDestroy() { CancelPending(); }

// A Bake or BakeAsync call made before Start counts: its mesh or running bake is kept and no
// second one begins.
void NavMeshSurface::Start() {
    // Every object of the scene exists by now, so the gathered geometry is complete.
    if (mesh_ || baking_) return;
    if (bakeInBackground) {
        BakeAsync();
    } else {
        Bake();
    }
}

std::filesystem::path NavMeshSurface::CacheFilePath() const {
    if (!useCache) return {};
    if (!cacheFile.empty()) {
        std::filesystem::path p(cacheFile);
        // A relative file goes under the first asset root: maps/a.navmesh with root data becomes
        // data/maps/a.navmesh. With no roots it stays relative.
        if (p.is_relative() && !Assets::Roots().empty()) p = Assets::Roots().front() / p;
        return p;
    }
    return NavMeshCache::PathForScene(sceneObject().scene().name());
}

void NavMeshSurface::CollectGeometry(NavGeometry& out) const {
    // The default -1 becomes 0xFFFFFFFF, a set bit for each of the 32 layers.
    const std::uint32_t mask = static_cast<std::uint32_t>(layerMask);
#if TORVA_NAV_PHYSICS
    if (useStaticColliders) PhysicsNavGeometry().CollectNavGeometry(mask, out);
#endif
    for (NavGeometryProvider* p : Providers()) p->CollectNavGeometry(mask, out);
}

bool NavMeshSurface::Bake() {
    CancelPending();
    NavGeometry geometry;
    CollectGeometry(geometry);
    NavMeshBakeOptions options;
    options.context = ToString();
    options.threads = bakeThreads;
    bool fromCache = false;
    std::shared_ptr<NavMesh> mesh = NavMeshBuilder::LoadOrBake(CacheFilePath(), geometry, settings, options, &fromCache);
    // On failure the previous mesh and its version stay in place.
    if (!mesh) return false;
    Land(std::move(mesh), fromCache);
    return true;
}

void NavMeshSurface::BakeAsync() {
    CancelPending();
    auto pending = std::make_shared<Pending>();
    pending_ = pending;
    baking_ = true;

    // The job gets copies of everything it reads: the scene may change while it runs.
    auto geometry = std::make_shared<NavGeometry>();
    CollectGeometry(*geometry);
    NavMeshBakeOptions options;
    options.context = ToString();
    options.threads = bakeThreads;
    const CancellationToken token = pending->cancel.Token();
    // Holding pending by shared_ptr keeps the progress slot alive for the worker after the
    // component has dropped it. The callback returns false once the bake is cancelled.
    options.progress = [pending, token](float done) {
        pending->progress.store(done, std::memory_order_relaxed);
        return !token.IsCancellationRequested();
    };
    struct Result {
        std::shared_ptr<NavMesh> mesh;
        bool fromCache = false;
    };
    auto job = [geometry, s = settings, file = CacheFilePath(), options]() {
        Result r;
        r.mesh = NavMeshBuilder::LoadOrBake(file, *geometry, s, options, &r.fromCache);
        return r;
    };
    // Cancelled tasks skip their continuation, so `this` is never used after
    // CancelPending, which every way out of the component passes through.
    auto landed = [this, pending](Result r) {
        // A later BakeAsync puts a new object in pending_, so a result from an older bake fails
        // this comparison and leaves the newer one's state alone.
        if (pending_ != pending) return;
        pending_.reset();
        baking_ = false;
        if (r.mesh) Land(std::move(r.mesh), r.fromCache);
    };
    TaskSystem::Instance().Run(std::move(job), std::move(landed), token);
}

float NavMeshSurface::bakeProgress() const {
    return pending_ ? pending_->progress.load(std::memory_order_relaxed) : 1.0f;
}

void NavMeshSurface::Land(std::shared_ptr<NavMesh> mesh, bool fromCache) {
    mesh_ = std::move(mesh);
    meshFromCache_ = fromCache;
    ++meshVersion_;
}

void NavMeshSurface::CancelPending() {
    if (pending_) pending_->cancel.Cancel();
    pending_.reset();
    baking_ = false;
}

const std::shared_ptr<NavMesh>& NavMeshSurface::ActiveMesh() {
    // The return type is a reference, so the null answer needs an object that outlives the call.
    static const std::shared_ptr<NavMesh> none;
    for (NavMeshSurface* s : ActiveSurfaces())
        if (s->mesh_) return s->mesh_;
    return none;
}

void NavMeshSurface::AddGeometryProvider(NavGeometryProvider* provider) {
    auto& list = Providers();
    if (provider && std::find(list.begin(), list.end(), provider) == list.end()) list.push_back(provider);
}

void NavMeshSurface::RemoveGeometryProvider(NavGeometryProvider* provider) { std::erase(Providers(), provider); }

} // namespace engine
