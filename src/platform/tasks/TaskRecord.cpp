#include "platform/tasks/TaskRecord.h"

#include <mutex>
#include <new>

namespace engine::detail {
namespace {

// Free lists by size class. Blocks are never given back to the system: the
// pool stays at the peak number of tasks alive at once, which is small.
// ::operator new aligns to max_align_t and every class size is a multiple of it.
class RecordPool {
public:
    static constexpr std::size_t classSizes[] = {64, 128, 256, 512};
    static constexpr std::size_t classCount = sizeof(classSizes) / sizeof(classSizes[0]);

    static int ClassOf(std::size_t size) {
        for (std::size_t i = 0; i < classCount; ++i) {
            if (size <= classSizes[i]) return static_cast<int>(i);
        }
        return -1;
    }

    void* Take(int sizeClass) {
        std::lock_guard lock(mutex_);
        if (free_[sizeClass] == nullptr) Grow(sizeClass);
        FreeBlock* b = free_[sizeClass];
        free_[sizeClass] = b->next;
        return b;
    }

    void Give(int sizeClass, void* p) {
        auto* b = static_cast<FreeBlock*>(p);
        std::lock_guard lock(mutex_);
        b->next = free_[sizeClass];
        free_[sizeClass] = b;
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    // Blocks come in chunks, so the few extra records alive while a worker
    // drops its reference late do not cost an allocation each time the peak moves.
    static constexpr std::size_t blocksPerChunk = 32;

    void Grow(int sizeClass) {
        const std::size_t size = classSizes[sizeClass];
        auto* chunk = static_cast<unsigned char*>(::operator new(size * blocksPerChunk));
        for (std::size_t i = 0; i < blocksPerChunk; ++i) {
            auto* b = reinterpret_cast<FreeBlock*>(chunk + i * size);
            b->next = free_[sizeClass];
            free_[sizeClass] = b;
        }
    }

    std::mutex mutex_;
    FreeBlock* free_[classCount] = {};
};

// Never destroyed: handles held by static objects may release records during exit.
RecordPool& Pool() {
    static RecordPool* pool = new RecordPool;
    return *pool;
}

} // namespace

void* TaskRecord::operator new(std::size_t size) {
    const int sizeClass = RecordPool::ClassOf(size);
    if (sizeClass < 0) return ::operator new(size);
    return Pool().Take(sizeClass);
}

void TaskRecord::operator delete(void* p, std::size_t size) {
    const int sizeClass = RecordPool::ClassOf(size);
    if (sizeClass < 0) {
        ::operator delete(p);
        return;
    }
    Pool().Give(sizeClass, p);
}

} // namespace engine::detail
