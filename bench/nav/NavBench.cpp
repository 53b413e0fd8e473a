// Bake time of a town-sized scene, path queries per second, agents steering per frame.
#include "TownBlock.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshPath.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

using namespace engine;

namespace {

const NavGeometry& Town() {
    static const NavGeometry town = navbench::TownBlock();
    return town;
}

const std::shared_ptr<NavMesh>& TownMesh() {
    static const std::shared_ptr<NavMesh> mesh = [] {
        NavMeshBakeOptions o;
        o.threads = 0;
        return NavMeshBuilder::Bake(Town(), NavMeshBuildSettings{}, o);
    }();
    return mesh;
}

// 500 m x 500 m with the default settings (0.25 m cells, 32 m tiles), on 1 and 2 threads.
void BM_BakeTownBlock(benchmark::State& state) {
    NavMeshBakeOptions o;
    o.threads = static_cast<int>(state.range(0));
    int polygons = 0, tiles = 0;
    for (auto _ : state) {
        const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::Bake(Town(), NavMeshBuildSettings{}, o);
        polygons = mesh->polygonCount();
        tiles = mesh->tileCount();
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["triangles"] = static_cast<double>(Town().TriangleCount());
    state.counters["tiles"] = tiles;
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_BakeTownBlock)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same scene read back from its cache file.
void BM_LoadTownBlockCache(benchmark::State& state) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "torva-nav-bench-town.navmesh";
    std::filesystem::remove(file);
    NavMeshBuilder::LoadOrBake(file, Town(), NavMeshBuildSettings{});
    bool fromCache = false;
    for (auto _ : state) {
        const std::shared_ptr<NavMesh> mesh = NavMeshBuilder::LoadOrBake(file, Town(), NavMeshBuildSettings{}, {}, &fromCache);
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["fromCache"] = fromCache;
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadTownBlockCache)->Unit(benchmark::kMillisecond);

// Random street-to-street paths across the town (up to 500 m apart).
void BM_PathQuery(benchmark::State& state) {
    const NavMesh& mesh = *TownMesh();
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> street(1, 9);
    std::uniform_real_distribution<float> along(-240.0f, 240.0f);
    // Street centre lines run at -250 + 50 k.
    auto onStreet = [&] {
        const float line = -250.0f + 50.0f * static_cast<float>(street(rng));
        return rng() % 2 ? Vector3(line, 0, along(rng)) : Vector3(along(rng), 0, line);
    };
    std::vector<std::pair<Vector3, Vector3>> pairs;
    for (int i = 0; i < 256; ++i) pairs.emplace_back(onStreet(), onStreet());
    NavMeshPath path;
    std::size_t i = 0, corners = 0, complete = 0;
    for (auto _ : state) {
        const auto& [from, to] = pairs[i++ % pairs.size()];
        mesh.CalculatePath(from, to, path);
        corners += path.corners.size();
        complete += path.status == NavMeshPathStatus::PathComplete;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["cornersPerPath"] = static_cast<double>(corners) / static_cast<double>(state.iterations());
    state.counters["completeShare"] = static_cast<double>(complete) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PathQuery)->Unit(benchmark::kMicrosecond);

// Carried agents (as on AI cars) re-read every frame while their carriers drive.
void BM_CarriedAgentsFrame(benchmark::State& state) {
    Engine engine;
    const int count = static_cast<int>(state.range(0));
    std::vector<SceneObject*> cars;
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < count; ++i) {
        SceneObject* car = SceneObject::Create("Car");
        // Street centre lines run at -250 + 50 k; the outermost ones are the town's edge.
        car->transform().SetPosition({-200.0f + 50.0f * static_cast<float>(i % 9), 0, -200.0f + 4.0f * static_cast<float>(i / 9)});
        SceneObject* nav = SceneObject::Create("Navigator");
        nav->transform().SetParent(&car->transform(), false);
        NavMeshAgent* a = nav->AddComponent<NavMeshAgent>();
        a->SetNavMesh(TownMesh());
        a->updatePosition = false;
        a->updateRotation = false;
        a->SetDestination(car->transform().position() + Vector3(0, 0, 400));
        cars.push_back(car);
        agents.push_back(a);
    }
    int frame = 0;
    for (auto _ : state) {
        // Up and down the street, 90 m each way, so they stay on the mesh however long this runs.
        const float step = (frame++ / 300) % 2 ? -0.3f : 0.3f;
        for (SceneObject* car : cars) car->transform().Translate({0, 0, step});
        for (NavMeshAgent* a : agents) benchmark::DoNotOptimize(a->desiredVelocity());
        engine.Frame(1.0f / 60.0f);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_CarriedAgentsFrame)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
