#pragma once
// Times our operation and its peer back to back in each iteration, so both see
// the same machine load; the benchmark's own time is ours, and the counters
// give both and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>

namespace storagebench {

template <class Ours, class Peer>
void TimePair(benchmark::State& state, Ours&& ours, Peer&& peer) {
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0.0, peerSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        peer();
        const auto t2 = Clock::now();
        const double o = std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += o;
        peerSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(o);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us"] = oursSeconds / n * 1e6;
    state.counters["peer_us"] = peerSeconds / n * 1e6;
    state.counters["ratio"] = peerSeconds > 0.0 ? oursSeconds / peerSeconds : 0.0;
}

} // namespace storagebench
