#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <deque>

namespace engine {

using SubscriptionId = std::uint64_t;

// A multicast event for announcements (usually a static member of a class).
// Handlers may subscribe or leave while the event is being raised: a handler
// added during a raise is first called by the next raise; one removed is not
// called again, not even later in the same raise.
template <class... Args>
class Event {
public:
    SubscriptionId Subscribe(std::function<void(Args...)> handler) {
        const SubscriptionId id = nextId_++;
        handlers_.push_back({id, std::move(handler)});
        return id;
    }
    void Unsubscribe(SubscriptionId id) {
        for (auto& h : handlers_)
            if (h.id == id) {
                h.id = 0;
                dirty_ = true;
            }
        if (depth_ == 0) Compact();
    }
    void Invoke(Args... args) {
        ++depth_;
        const std::size_t n = handlers_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (handlers_[i].id == 0) continue;
            // A deque keeps references valid while handlers subscribe; removed
            // handlers stay in place (id 0) until the outermost raise ends.
            handlers_[i].fn(args...);
        }
        if (--depth_ == 0) Compact();
    }
    std::size_t Count() const {
        std::size_t c = 0;
        for (const auto& h : handlers_) c += h.id != 0;
        return c;
    }
    void Clear() {
        for (auto& h : handlers_) h.id = 0;
        dirty_ = true;
        if (depth_ == 0) Compact();
    }

private:
    struct Handler {
        SubscriptionId id;
        std::function<void(Args...)> fn;
    };
    void Compact() {
        if (!dirty_) return;
        dirty_ = false;
        std::erase_if(handlers_, [](const Handler& h) { return h.id == 0; });
    }
    std::deque<Handler> handlers_;
    SubscriptionId nextId_ = 1;
    int depth_ = 0;
    bool dirty_ = false;
};

} // namespace engine
