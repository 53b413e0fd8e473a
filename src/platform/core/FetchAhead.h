#pragma once
#include <cstddef>

namespace engine {

// Walks over the objects of many cars meet every object as a cold line behind a
// pointer the processor cannot follow before it is read. A walk knows its next
// entries, so it asks for them a few entries ahead of the one it works on.

// Asks for the cache lines of [p, p + bytes) without reading them: nothing is
// read or written through the request, so one for storage gone meanwhile is harmless.
inline void FetchAhead(const void* p, std::size_t bytes) {
    constexpr std::size_t kLine = 64;
    const char* c = static_cast<const char*>(p);
    for (std::size_t offset = 0; offset < bytes; offset += kLine) __builtin_prefetch(c + offset);
}

// A shorter walk is a scene small enough to stay in the caches, where the requests would only cost.
inline constexpr std::size_t kFetchAheadFrom = 128; // entries
// A walk asks for the component this many entries on, and for the object of the
// one kFetchObjectAhead on (whose pointer that earlier request brought in), while
// the current entry's step runs: short steps (a sound following its object) need
// that much lead.
inline constexpr std::size_t kFetchAhead = 4;
inline constexpr std::size_t kFetchObjectAhead = 2;
// Of a component, at most this much is asked for.
inline constexpr std::size_t kFetchBytesMax = 512;
// Of a scene object, what the steps read first: its flags and its transform.
inline constexpr std::size_t kObjectFetchBytes = 256;

} // namespace engine
