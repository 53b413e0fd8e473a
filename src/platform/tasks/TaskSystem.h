#pragma once
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/TaskHandle.h"
#include "platform/tasks/TaskRecord.h"

#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
template <class R>
struct ResultSlot {
    std::optional<R> value;
};
template <>
struct ResultSlot<void> {};
} // namespace detail

// Background work with results delivered on the main thread: a job runs on a
// worker, and its continuation runs when the frame loop reaches its fixed point
// (RunMainThreadContinuations, once per frame, after the end-of-frame routines).
// Continuations therefore may touch scene state; jobs must not.
//
//     tasks.Run([copy](const CancellationToken& t) { return Build(copy, t); },
//               [this](Mesh m) { Apply(m); },
//               source.Token());
//
// Cancellation: a job may poll its token and return early; a task whose token
// is cancelled by the time its continuation is due never runs the continuation
// (its status reads Cancelled), so a continuation never runs for an owner that
// cancelled on destruction. A job that throws is logged and its continuation
// skipped.
//
// Modes: multithreaded (workers = hardware threads - 1, at least 1, started on
// first use); inline, where a job runs at once on the calling thread and its
// continuation at the next fixed point; and deterministic, where the fixed
// point first waits for every job started before it and runs the continuations
// in start order, so a headless run lands results in the same frame every time.
class TaskSystem {
public:
    // `workerCount` 0: hardware threads - 1, at least 1.
    explicit TaskSystem(int workerCount = 0);
    // Shuts down: queued jobs are cancelled, running ones finished, workers joined.
    ~TaskSystem();
    TaskSystem(const TaskSystem&) = delete;
    TaskSystem& operator=(const TaskSystem&) = delete;

    // The process-wide instance the frame loop drives.
    static TaskSystem& Instance();
    // Whether this platform can run threads at all (probed once).
    static bool IsMultithreadingSupported();

    // Starts `job` (callable as job(const CancellationToken&) or job()) and, when
    // it is done, `continuation` on the main thread with the job's result (or
    // with nothing when the job returns void).
    template <class Job, class Continuation>
        requires(!std::same_as<std::decay_t<Continuation>, CancellationToken>)
    TaskHandle Run(Job&& job, Continuation&& continuation, CancellationToken token = {});
    // A job with no continuation; its result, if any, is dropped.
    template <class Job>
    TaskHandle Run(Job&& job, CancellationToken token = {}) {
        return Run(std::forward<Job>(job), NoContinuation{}, std::move(token));
    }

    // The fixed point: runs the continuations of finished tasks in start order
    // (in deterministic mode, of every task started before the call, waiting for
    // their jobs). Main thread only; tasks started by the continuations
    // themselves wait for the next call.
    void RunMainThreadContinuations();

    void SetDeterministic(bool on);
    bool IsDeterministic() const;
    // Off: jobs run inline on the calling thread. Tasks already queued still
    // finish on the workers.
    void SetMultithreaded(bool on);
    bool IsMultithreaded() const;

    // Cancels queued jobs, waits for running ones, joins the workers and drops
    // every pending continuation. Workers start again on the next Run.
    void Shutdown();

    int WorkerCount() const { return workerCount_; }
    // Tasks started whose continuation has not yet run or been dropped.
    std::size_t PendingCount() const;

private:
    struct NoContinuation {};
    template <class Job>
    static constexpr bool takesToken = std::is_invocable_v<Job&, const CancellationToken&>;
    // Stored by value: a job returning a reference hands over a copy.
    template <class Job>
    using ResultOf = std::decay_t<typename std::conditional_t<
        takesToken<Job>, std::invoke_result<Job&, const CancellationToken&>, std::invoke_result<Job&>>::type>;

    template <class R, class Job, class Continuation>
    class Task final : public detail::TaskRecord {
    public:
        template <class J, class C>
        Task(J&& job, C&& continuation) : job_(std::forward<J>(job)), continuation_(std::forward<C>(continuation)) {}

        void Execute() override {
            if constexpr (std::is_void_v<R>) {
                Call();
            } else {
                result_.value.emplace(Call());
            }
        }
        void Continue() override {
            if constexpr (std::is_same_v<Continuation, NoContinuation>) {
                return;
            } else if constexpr (std::is_void_v<R>) {
                std::invoke(continuation_);
            } else {
                std::invoke(continuation_, std::move(*result_.value));
            }
        }

    private:
        decltype(auto) Call() {
            if constexpr (takesToken<Job>) {
                return std::invoke(job_, static_cast<const CancellationToken&>(token));
            } else {
                return std::invoke(job_);
            }
        }
        Job job_;
        Continuation continuation_;
        detail::ResultSlot<R> result_;
    };

    void Submit(detail::TaskRecord* record);
    void StartWorkersLocked();
    void WorkerLoop();
    static TaskStatus ExecuteGuarded(detail::TaskRecord* record);

    const int workerCount_;
    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable jobOver_;
    std::vector<std::thread> workers_;
    detail::TaskRecord* queueHead_ = nullptr;
    detail::TaskRecord* queueTail_ = nullptr;
    detail::TaskRecord* startedHead_ = nullptr;
    detail::TaskRecord* startedTail_ = nullptr;
    std::size_t startedCount_ = 0;
    bool stopping_ = false;
    bool deterministic_ = false;
    bool multithreaded_;
    bool inContinuations_ = false;
};

template <class Job, class Continuation>
    requires(!std::same_as<std::decay_t<Continuation>, CancellationToken>)
TaskHandle TaskSystem::Run(Job&& job, Continuation&& continuation, CancellationToken token) {
    using JobType = std::decay_t<Job>;
    using ContinuationType = std::decay_t<Continuation>;
    using R = ResultOf<JobType>;
    using TaskType = Task<R, JobType, ContinuationType>;
    static_assert(takesToken<JobType> || std::is_invocable_v<JobType&>,
                  "a job takes a const CancellationToken& or nothing");
    if constexpr (std::is_void_v<R>) {
        static_assert(std::is_same_v<ContinuationType, NoContinuation> || std::is_invocable_v<ContinuationType&>,
                      "the continuation of a job returning nothing takes no argument");
    } else {
        static_assert(std::is_same_v<ContinuationType, NoContinuation> ||
                          std::is_invocable_v<ContinuationType&, R&&>,
                      "the continuation takes the job's result");
    }
    static_assert(alignof(TaskType) <= alignof(std::max_align_t), "over-aligned captures are not supported");

    auto* record = new TaskType(std::forward<Job>(job), std::forward<Continuation>(continuation));
    record->token = std::move(token);
    TaskHandle handle(record);
    Submit(record);
    return handle;
}

} // namespace engine
