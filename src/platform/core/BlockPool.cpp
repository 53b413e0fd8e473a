#include "platform/core/BlockPool.h"

#include <mutex>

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

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    FreeBlock* free[kClasses] = {};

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
        auto* slab = static_cast<unsigned char*>(::operator new(count * size, std::align_val_t{kLine}));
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
