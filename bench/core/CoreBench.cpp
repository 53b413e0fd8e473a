// Cost of the frame loop per component, and of building scenes from JSON.
#include "platform/app/HeadlessRunner.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSerializer.h"
#include "platform/core/Time.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

class Spinner : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "BenchSpinner"; }
    float angle = 0.0f;
    float rate = 90.0f;
    void FixedUpdate() override { angle += rate * Time::deltaTime(); }
    void Update() override { rate += 0.0001f; }
    void Describe(FieldVisitor& v) override {
        Visit(v, "angle", angle);
        Visit(v, "rate", rate);
    }
};

// One frame with exactly one physics step over 10,000 components: reported per
// component per step, with the allocations counted in the steady state.
void BM_FrameOf10000Components(benchmark::State& state) {
    HeadlessRunner::Options options;
    options.frameTime = 0.02f;
    options.fixedDeltaTime = 0.02f;
    HeadlessRunner runner(options);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) SceneObject::Create("spinner")->AddComponent<Spinner>();
    runner.Step(5);
    testsupport::AllocationScope allocations;
    for (auto _ : state) runner.Step();
    state.counters["allocations"] = static_cast<double>(allocations.Allocations());
    state.counters["ns_per_component_step"] =
        benchmark::Counter(static_cast<double>(count) * 2.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOf10000Components)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Peer in the same run: the same work as plain virtual calls over an array.
void BM_PlainLoopPeer(benchmark::State& state) {
    HeadlessRunner runner;
    const int count = static_cast<int>(state.range(0));
    std::vector<Spinner*> spinners;
    for (int i = 0; i < count; ++i) spinners.push_back(SceneObject::Create("spinner")->AddComponent<Spinner>());
    for (auto _ : state) {
        for (Spinner* s : spinners) s->FixedUpdate();
        for (Spinner* s : spinners) s->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoopPeer)->Arg(10000)->Unit(benchmark::kMicrosecond);

nlohmann::ordered_json SceneOf(int objects) {
    nlohmann::ordered_json scene{{"type", "Scene"}, {"objects", nlohmann::ordered_json::array()}};
    for (int i = 0; i < objects; ++i) {
        scene["objects"].push_back({{"name", "Prop" + std::to_string(i)},
                                    {"transform", {{"position", {{"x", i}, {"y", 0}, {"z", -i}}}}},
                                    {"components", {{{"type", "BenchSpinner"}, {"rate", 10 + i}}}}});
    }
    return scene;
}

void BM_LoadSceneOf1000Objects(benchmark::State& state) {
    ComponentTypes::Of<Spinner>();
    const auto json = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HeadlessRunner runner;
        benchmark::DoNotOptimize(SceneSerializer::BuildScene(runner.scene(), json, "bench"));
    }
}
BENCHMARK(BM_LoadSceneOf1000Objects)->Arg(1000)->Unit(benchmark::kMillisecond);

// A component that only ticks: the made-and-destroyed objects carry one each.
class Blip : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "BenchBlip"; }
    int ticks = 0;
    void Update() override { ++ticks; }
};

// Each frame makes N objects with one Update component and destroys the N made
// the frame before, in a scene of `live` long-lived Update components. Run for a
// scene of 200 and of 20,000: the cost of the churn should not depend on the
// scene's size beyond the walk over the live components, which the still-scene
// peer below measures on its own.
void ChurnFrames(benchmark::State& state, bool churn) {
    HeadlessRunner::Options options;
    options.frameTime = 0.02f;
    options.fixedDeltaTime = 0.02f;
    HeadlessRunner runner(options);
    const int made = static_cast<int>(state.range(0));
    const int live = static_cast<int>(state.range(1));
    for (int i = 0; i < live; ++i) SceneObject::Create("spinner")->AddComponent<Spinner>();
    std::vector<SceneObject*> previous, current;
    previous.reserve(static_cast<std::size_t>(made));
    current.reserve(static_cast<std::size_t>(made));
    runner.Step(5);
    for (auto _ : state) {
        if (churn) {
            for (int i = 0; i < made; ++i) {
                SceneObject* o = SceneObject::Create("blip");
                o->AddComponent<Blip>();
                current.push_back(o);
            }
            for (SceneObject* o : previous) Destroy(o);
            previous.swap(current);
            current.clear();
        }
        runner.Step();
    }
    state.counters["live"] = live;
}
void BM_MakeAndDestroyPerFrame(benchmark::State& state) { ChurnFrames(state, true); }
BENCHMARK(BM_MakeAndDestroyPerFrame)->Args({1000, 200})->Args({1000, 20000})->Unit(benchmark::kMicrosecond);

// Peer in the same run: the same scenes stepped with nothing made or destroyed.
void BM_StillScenePeer(benchmark::State& state) { ChurnFrames(state, false); }
BENCHMARK(BM_StillScenePeer)->Args({1000, 200})->Args({1000, 20000})->Unit(benchmark::kMicrosecond);

} // namespace
