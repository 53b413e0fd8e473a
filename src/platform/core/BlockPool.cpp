#include "platform/core/BlockPool.h"

#include <cstdint>
#include <mutex>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TORVA_POOL_CHECKED 1
#else
#define TORVA_POOL_CHECKED 0
#endif

namespace engine {
namespace {

constexpr std::size_t kClasses = BlockPool::kMaxBlock / BlockPool::kGranule;
// New blocks of a class are cut from slabs of this size: few heap calls while the game warms up.
constexpr std::size_t kSlabBytes = 16 * 1024;
// Blocks of a cache line or more start on a line, so an object's first fields,
// which its users read first, share one line however the slab is cut.
constexpr std::size_t kLine = 64;
std::size_t Rounded(std::size_t bytes) { return bytes < kLine ? bytes : (bytes + kLine - 1) / kLine * kLine; }

// Slabs are cut from chunks of this size. On Linux a chunk is asked to be one
// transparent huge page: a thousand cars' objects then sit in a few dozen
// pages, and the walks over them stop missing the address cache on nearly
// every object.
constexpr std::size_t kChunkBytes = 2 * 1024 * 1024;

// Called with the pool's lock held.
unsigned char* NewChunk() {
#if defined(__linux__)
    // Twice the size, so a 2 MiB-aligned chunk fits inside; the rest is given back.
    void* raw = mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kChunkBytes - 1) & ~(kChunkBytes - 1);
        if (aligned > start) munmap(raw, aligned - start);
        if (const std::uintptr_t tail = start + 2 * kChunkBytes - (aligned + kChunkBytes)) munmap(reinterpret_cast<void*>(aligned + kChunkBytes), tail);
        auto* chunk = reinterpret_cast<unsigned char*>(aligned);
        madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
        return chunk;
    }
#endif
    return static_cast<unsigned char*>(::operator new(kChunkBytes, std::align_val_t{64}));
}

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    FreeBlock* free[kClasses] = {};
    unsigned char* chunk = nullptr;
    std::size_t chunkUsed = kChunkBytes;

    unsigned char* NewSlab(std::size_t bytes) {
        if (chunkUsed + bytes > kChunkBytes) {
            chunk = NewChunk();
            chunkUsed = 0;
        }
        unsigned char* slab = chunk + chunkUsed;
        chunkUsed += (bytes + 63) / 64 * 64;
        return slab;
    }

    static std::size_t ClassOf(std::size_t bytes) { return (bytes + BlockPool::kGranule - 1) / BlockPool::kGranule - 1; }
    static std::size_t BlockBytes(std::size_t cls) { return (cls + 1) * BlockPool::kGranule; }

    void Push(std::size_t cls, void* block) {
        auto* b = static_cast<FreeBlock*>(block);
        b->next = free[cls];
        free[cls] = b;
#if TORVA_POOL_CHECKED
        ASAN_POISON_MEMORY_REGION(block, BlockBytes(cls));
#endif
    }

    void* Pop(std::size_t cls) {
        FreeBlock* b = free[cls];
#if TORVA_POOL_CHECKED
        ASAN_UNPOISON_MEMORY_REGION(b, BlockBytes(cls));
#endif
        free[cls] = b->next;
        return b;
    }

    // Called with the lock held, when the class has nothing free.
    void* Grow(std::size_t cls) {
        const std::size_t size = BlockBytes(cls);
#if TORVA_POOL_CHECKED
        // One heap block each, so the sanitizer's guard zones sit between blocks.
        return ::operator new(size);
#else
        const std::size_t count = kSlabBytes / size;
        unsigned char* slab = NewSlab(count * size);
        for (std::size_t i = count - 1; i > 0; --i) Push(cls, slab + i * size);
        return slab;
#endif
    }
};

// Never destroyed: objects held by other statics give their blocks back during exit.
Pool& Instance(BlockPool::Arena arena) {
    static Pool* pools = new Pool[2];
    return pools[arena == BlockPool::Arena::LifeRecords ? 1 : 0];
}

} // namespace

void* BlockPool::Allocate(std::size_t bytes, Arena arena) {
    if (bytes == 0) bytes = 1;
    if (bytes > kMaxBlock) return ::operator new(bytes);
    const std::size_t cls = Pool::ClassOf(Rounded(bytes));
    Pool& pool = Instance(arena);
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.free[cls]) return pool.Pop(cls);
    return pool.Grow(cls);
}

void BlockPool::Free(void* block, std::size_t bytes, Arena arena) noexcept {
    if (!block) return;
    if (bytes == 0) bytes = 1;
    if (bytes > kMaxBlock) {
        ::operator delete(block);
        return;
    }
    Pool& pool = Instance(arena);
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.Push(Pool::ClassOf(Rounded(bytes)), block);
}

} // namespace engine
