#pragma once
#include "platform/core/BlockPool.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

namespace engine {

// What a suspended routine waits for.
enum class RoutineWait : std::uint8_t {
    None,          // just started, or finished
    NextFrame,     // after the next per-frame step
    PhysicsStep,   // after the next physics step
    EndOfFrame,    // after rendering
    Seconds,       // scaled game time
    SecondsRealtime,
    Until,         // predicate polled each frame
    OtherRoutine,  // until another routine has finished
};

using RoutineId = std::uint64_t;

struct WaitForNextFrame {};
struct WaitForFixedUpdate {};
struct WaitForEndOfFrame {};
struct WaitForSeconds { float seconds; };
struct WaitForSecondsRealtime { float seconds; };
struct WaitUntil { std::function<bool()> condition; };
struct WaitForRoutine { RoutineId id; };

// A routine: a coroutine that a component starts with StartRoutine and that
// suspends on the waits above:
//
//     engine::Routine Blink() { for (;;) { Toggle(); co_await engine::WaitForSeconds{0.5f}; } }
//
// The object only carries the coroutine until StartRoutine takes it over.
class Routine {
public:
    struct promise_type {
        RoutineWait wait = RoutineWait::None;
        float waitSeconds = 0.0f;
        std::function<bool()> condition;
        RoutineId waitFor = 0;

        // Frames of routines started during play (a sound's timed clean-up) are recycled.
        static void* operator new(std::size_t bytes) { return BlockPool::Allocate(bytes); }
        static void operator delete(void* p, std::size_t bytes) noexcept { BlockPool::Free(p, bytes); }

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        std::suspend_always await_transform(WaitForNextFrame) { return Set(RoutineWait::NextFrame); }
        std::suspend_always await_transform(WaitForFixedUpdate) { return Set(RoutineWait::PhysicsStep); }
        std::suspend_always await_transform(WaitForEndOfFrame) { return Set(RoutineWait::EndOfFrame); }
        std::suspend_always await_transform(WaitForSeconds w) {
            waitSeconds = w.seconds;
            return Set(RoutineWait::Seconds);
        }
        std::suspend_always await_transform(WaitForSecondsRealtime w) {
            waitSeconds = w.seconds;
            return Set(RoutineWait::SecondsRealtime);
        }
        std::suspend_always await_transform(WaitUntil w) {
            condition = std::move(w.condition);
            return Set(RoutineWait::Until);
        }
        std::suspend_always await_transform(WaitForRoutine w) {
            waitFor = w.id;
            return Set(RoutineWait::OtherRoutine);
        }

    private:
        std::suspend_always Set(RoutineWait w) {
            wait = w;
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    // Hands the coroutine over to the scheduler.
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

} // namespace engine
