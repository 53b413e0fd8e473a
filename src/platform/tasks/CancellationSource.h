#pragma once
#include "platform/tasks/CancellationToken.h"

#include <atomic>
#include <memory>

namespace engine {

// Write side of a cancellation request, owned by whoever may call the work off
// (a skidmark builder cancels its pending rebuild when it is destroyed). Copies
// share the same request. Cancel is safe from any thread and cannot be undone.
class CancellationSource {
public:
    CancellationSource();

    void Cancel();
    bool IsCancellationRequested() const { return state_->load(std::memory_order_acquire); }
    CancellationToken Token() const { return CancellationToken(state_); }

private:
    std::shared_ptr<std::atomic<bool>> state_;
};

} // namespace engine
