#pragma once
// Software prefetch for the world's per-vehicle and per-body walks. With many cars
// each vehicle's records sit behind pointers the processor cannot follow before
// they are read; a walk knows them a vehicle or a body ahead and asks for them
// while it works on the current one.
#include "platform/core/FetchAhead.h"

#include <cstddef>
#include <cstdint>

namespace engine {

// Asks for every cache line of [p, p + bytes): records seldom start on a line.
// A request reads and writes nothing, so one for storage gone meanwhile is harmless.
inline void FetchLines(const void* p, std::size_t bytes) {
    constexpr std::uintptr_t kLine = 64;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p);
    for (std::uintptr_t a = start & ~(kLine - 1); a < start + bytes; a += kLine) __builtin_prefetch(reinterpret_cast<const void*>(a));
}

} // namespace engine
