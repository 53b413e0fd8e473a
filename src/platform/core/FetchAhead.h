#pragma once
#include <cstddef>
#include <cstdint>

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

// Asks for every cache line holding a byte of [p, p + bytes), for records that
// seldom start on a line. Harmless for storage gone meanwhile, as above.
inline void FetchLines(const void* p, std::size_t bytes) {
    constexpr std::uintptr_t kLine = 64;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p);
    for (std::uintptr_t a = start & ~(kLine - 1); a < start + bytes; a += kLine) __builtin_prefetch(reinterpret_cast<const void*>(a));
}

// Where a step read outside its own object on its last turn (parts it points
// at), kept as plain addresses so that the walk can ask for them before the
// next turn without following the handles. They are only ever fetched, never
// read through, so one left pointing at storage gone or reused meanwhile costs
// a useless request and changes nothing.
//
// The list sits in the part that notes it and is read on every turn, so an
// entry is one word: the address above the low 16 bits, which hold the
// length. Addresses past 48 bits (which this platform does not hand out
// unasked) would come back wrong, which costs only a useless request.
template <std::size_t N>
class FetchList {
public:
    // Entry `slot` becomes the lines holding [p, p + bytes); longer spans are
    // asked for in their first 64 KiB.
    void Note(std::size_t slot, const void* p, std::size_t bytes = 1) {
        const std::uint64_t length = bytes < kLengthMask ? bytes : kLengthMask;
        spans_[slot] = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)) << kLengthBits) | length;
    }
    void Fetch() const {
        for (const std::uint64_t s : spans_)
            if (const std::size_t bytes = s & kLengthMask)
                FetchLines(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(s >> kLengthBits)), bytes);
    }
    // Runs `note` unless the list was noted last for the same `key` (what the
    // addresses were found from) and the same `version` of the scene's
    // structure: finding them costs more than asking for them, and they stay
    // where they are while neither changes.
    template <class F>
    void NoteUnlessSame(const void* key, std::uint64_t version, F&& note) {
        if (key == key_ && version == version_) return;
        key_ = key;
        version_ = version;
        note();
    }

private:
    static constexpr unsigned kLengthBits = 16;
    static constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << kLengthBits) - 1;
    std::uint64_t spans_[N] = {};
    const void* key_ = nullptr;
    std::uint64_t version_ = 0;
};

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
