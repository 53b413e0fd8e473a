#pragma once
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/TaskStatus.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace engine::detail {

// Type-erased state of one task, shared by the task system and the handles.
// Records come from a recycling pool, so a steady stream of tasks (one rebuild
// per frame) allocates nothing once the pool has grown to its peak.
class TaskRecord {
public:
    TaskRecord() = default;
    TaskRecord(const TaskRecord&) = delete;
    TaskRecord& operator=(const TaskRecord&) = delete;
    virtual ~TaskRecord() = default;

    // Runs the job and keeps its result (worker thread, or the caller inline).
    virtual void Execute() = 0;
    // Hands the result to the continuation (main thread).
    virtual void Continue() = 0;

    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    TaskStatus Status() const { return status.load(std::memory_order_acquire); }
    bool IsJobOver() const {
        const TaskStatus s = Status();
        return s != TaskStatus::Queued && s != TaskStatus::Running;
    }

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    std::atomic<TaskStatus> status{TaskStatus::Queued};
    CancellationToken token;
    TaskRecord* nextQueued = nullptr;  // worker queue, guarded by the task system's lock
    TaskRecord* nextStarted = nullptr; // start order, guarded by the task system's lock

private:
    std::atomic<int> refs_{1};
};

} // namespace engine::detail
