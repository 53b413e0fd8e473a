#pragma once
#include "platform/tasks/TaskRecord.h"
#include "platform/tasks/TaskStatus.h"

#include <utility>

namespace engine {

// Lets the starter of a background task see how far it got, for example a
// routine that waits for the task frame by frame without blocking. Copyable;
// keeps the task's record alive, never its job or result.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(detail::TaskRecord* record) : record_(record) {
        if (record_) record_->AddRef();
    }
    TaskHandle(const TaskHandle& o) : TaskHandle(o.record_) {}
    TaskHandle(TaskHandle&& o) noexcept : record_(std::exchange(o.record_, nullptr)) {}
    TaskHandle& operator=(TaskHandle o) noexcept {
        std::swap(record_, o.record_);
        return *this;
    }
    ~TaskHandle() {
        if (record_) record_->Release();
    }

    bool IsValid() const { return record_ != nullptr; }
    // An empty handle reads as Cancelled, so waiting on it ends at once.
    TaskStatus Status() const { return record_ ? record_->Status() : TaskStatus::Cancelled; }
    // True once nothing more will run: completed, cancelled or faulted.
    bool IsDone() const {
        const TaskStatus s = Status();
        return s == TaskStatus::Completed || s == TaskStatus::Cancelled || s == TaskStatus::Faulted;
    }
    bool IsCompleted() const { return Status() == TaskStatus::Completed; }

private:
    detail::TaskRecord* record_ = nullptr;
};

} // namespace engine
