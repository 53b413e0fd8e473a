#pragma once
#include <cstddef>
#include <new>

namespace engine {

// Recycled storage for what the running game makes and drops again and again:
// scene objects, components, the life records their handles share, their
// small lists and routine frames. A freed block goes on a free list for its
// size class and is handed out again, so once play has reached its peak,
// creating and destroying objects leaves the heap alone. Blocks are kept for
// the program's life. Any thread.
//
// Under AddressSanitizer every block is its own heap allocation and stays
// poisoned while it waits on a free list, so overruns and use after free are
// still caught.
class BlockPool {
public:
    // Bytes; also the alignment of every block. Blocks of 64 bytes or more are
    // whole cache lines and start on one, so an object's layout decides which
    // of its fields share a line.
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kMaxBlock = 2048;  // larger requests go straight to the heap

    // Each arena has its own free lists and slabs. What is made together lies
    // together only if nothing else of its size is cut in between: the life
    // records, which handles read on every use, have an arena of their own.
    enum class Arena { General, LifeRecords };

    static void* Allocate(std::size_t bytes, Arena arena = Arena::General);
    // `bytes` and `arena` are what were given to Allocate.
    static void Free(void* block, std::size_t bytes, Arena arena = Arena::General) noexcept;
};

// A standard allocator over the pool, for lists and shared records.
template <class T>
struct PoolAllocator {
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= BlockPool::kGranule, "the pool aligns to its granule only");
        return static_cast<T*>(BlockPool::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { BlockPool::Free(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

} // namespace engine
