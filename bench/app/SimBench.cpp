// torva-sim's speed against real time: the sedan driven on the Blank scene by
// an inputs timeline (full throttle, shifting, braking, weaving), frame after
// frame as the simulator runs it, with and without a CSV row per frame. The
// "x_realtime" counter is game seconds simulated per wall-clock second; every
// benchmark fails when its timed frames allocate.
#include "SimDriver.h"
#include "Simulation.h"

#include "platform/core/Log.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Ten minutes of driving in 10 s cycles: 6 s of throttle, 4 s of braking, the
// steering swinging gently each second.
std::string Timeline() {
    std::string keys;
    for (int cycle = 0; cycle < 60; ++cycle)
        for (int s = 0; s < 10; ++s) {
            const bool pulling = s < 6;
            keys += std::string(keys.empty() ? "" : ",") + "{\"t\":" + std::to_string(cycle * 10 + s) +
                    ",\"throttle\":" + (pulling ? "1" : "0") + ",\"brake\":" + (pulling ? "0" : "1") +
                    ",\"steer\":" + (s % 2 ? "0.1" : "-0.1") + "}";
        }
    return "{\"keys\":[" + keys + "],\"commands\":[{\"t\":0,\"do\":\"StartEngine\"}]}";
}

struct Run {
    std::filesystem::path dir;
    std::unique_ptr<Simulation> sim;
    std::string error;
    bool ok = false;

    explicit Run(int frameRate, bool csv) {
        engine::Log::SetEcho(false);
        dir = std::filesystem::temp_directory_path() / ("torva_simbench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "drive.json") << Timeline();
        SimOptions options;
        options.scene = "Blank";
        options.vehicle = "Sedan";
        options.seconds = 600.0f;
        options.frameRate = static_cast<float>(frameRate);
        options.inputsFile = (dir / "drive.json").string();
        if (csv) options.csvFile = (dir / "drive.csv").string();
        sim = std::make_unique<Simulation>(options);
        if (!sim->Setup(error)) return;
        ok = true;
        // A whole cycle of the timeline: settled, shifted through the gears,
        // braked, every buffer at the size it keeps.
        for (int i = 0; i < 10 * frameRate; ++i) sim->Step();
    }
    ~Run() {
        sim.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        engine::Log::SetEcho(true);
    }
};

void BM_SimFrame(benchmark::State& state) {
    const int frameRate = static_cast<int>(state.range(0));
    const bool csv = state.range(1) != 0;
    Run run(frameRate, csv);
    if (!run.ok) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    std::size_t allocations = 0;
    std::int64_t frames = 0;
    double wall = 0.0;
    for (auto _ : state) {
        // A run is ten minutes long; past its end the car coasts on its last key.
        testsupport::AllocationScope scope;
        const auto start = std::chrono::steady_clock::now();
        run.sim->Step();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += scope.Allocations();
        ++frames;
    }
    state.counters["x_realtime"] = wall > 0.0 ? static_cast<double>(frames) / frameRate / wall : 0.0;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) state.SkipWithError("the simulator allocated after start-up");
}
BENCHMARK(BM_SimFrame)->ArgNames({"fps", "csv"})->Args({60, 0})->Args({60, 1})->Args({50, 0})->Unit(benchmark::kMicrosecond);

} // namespace
