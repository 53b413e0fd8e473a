#pragma once
#include <cstdint>

namespace engine {

// The engine-wide seedable generator (xoshiro128**). Headless runs seed it so a
// scripted run repeats exactly. Not thread-safe: main thread only.
class Random {
public:
    static void InitState(std::uint32_t seed);
    // Uniform in [min, max], both ends included.
    static float Range(float min, float max);
    // Uniform in [min, max), max excluded; returns min when max <= min.
    static int Range(int min, int max);
    static float Value(); // [0, 1]
    static std::uint32_t NextUInt();
};

} // namespace engine
