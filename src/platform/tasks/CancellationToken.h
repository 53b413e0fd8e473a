#pragma once
#include <atomic>
#include <memory>

namespace engine {

class CancellationSource;

// Read side of a cancellation request: a background job polls it and stops
// early, and a task whose token is cancelled has its continuation skipped.
// Copying shares the request (one atomic increment); safe to read from any
// thread. A default token is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;

    bool IsCancellationRequested() const {
        return state_ != nullptr && state_->load(std::memory_order_acquire);
    }
    // False for a default token, which nothing can cancel.
    bool CanBeCancelled() const { return state_ != nullptr; }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<const std::atomic<bool>> state) : state_(std::move(state)) {}

    std::shared_ptr<const std::atomic<bool>> state_;
};

} // namespace engine
