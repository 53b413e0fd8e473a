/*
 * Runs jobs on worker threads, or inline without them, and their continuations on the thread that
 * calls the fixed point. Submit links each record into a started list, which keeps start order,
 * and for workers also into a queue with its own reference. A worker runs the job and publishes
 * its final status; RunMainThreadContinuations then unlinks the records whose job is over and runs
 * the continuations of those that finished. One mutex guards both lists, the count and the flags,
 * and it is released before jobs, continuations and the final release of a record.
 */
#include "platform/tasks/TaskSystem.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>

namespace engine {
namespace {

// Set on worker threads: the fixed point and Shutdown must not run there (a
// worker waiting for itself would never return).
thread_local const TaskSystem* tlsWorkerOf = nullptr;

// hardware_concurrency may return 0 when the count is unknown; the max turns that into one worker,
// while 8 gives 7.
int DefaultWorkerCount() {
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, hardware - 1);
}

} // namespace

TaskSystem::TaskSystem(int workerCount)
    : workerCount_(workerCount > 0 ? workerCount : DefaultWorkerCount()), multithreaded_(IsMultithreadingSupported()) {}

TaskSystem::~TaskSystem() { Shutdown(); }

TaskSystem& TaskSystem::Instance() {
    static TaskSystem instance;
    return instance;
}

bool TaskSystem::IsMultithreadingSupported() {
    static const bool supported = [] {
        try {
            std::thread probe([] {});
            probe.join();
            return true;
        } catch (...) {
            return false;
        }
    }();
    return supported;
}

void TaskSystem::SetDeterministic(bool on) {
    std::lock_guard lock(mutex_);
    deterministic_ = on;
}

bool TaskSystem::IsDeterministic() const {
    std::lock_guard lock(mutex_);
    return deterministic_;
}

void TaskSystem::SetMultithreaded(bool on) {
    std::lock_guard lock(mutex_);
    // Turning this off leaves workers_ alone, so they still drain the queue while new jobs run
    // inline.
    multithreaded_ = on && IsMultithreadingSupported();
}

bool TaskSystem::IsMultithreaded() const {
    std::lock_guard lock(mutex_);
    return multithreaded_;
}

std::size_t TaskSystem::PendingCount() const {
    std::lock_guard lock(mutex_);
    return startedCount_;
}

// Returns the outcome rather than storing it, since both callers store the status under mutex_,
// which must not be held here.
TaskStatus TaskSystem::ExecuteGuarded(detail::TaskRecord* record) {
    // Exceptions stop here: a failing job must not take a worker, or the frame, with it.
    try {
        record->Execute();
        return TaskStatus::Finished;
    } catch (const std::exception& e) {
        Log::Error(std::string("background task failed: ") + e.what());
    } catch (...) {
        Log::Error("background task failed with an unknown exception");
    }
    return TaskStatus::Faulted;
}

void TaskSystem::StartWorkersLocked() {
    try {
        workers_.reserve(static_cast<std::size_t>(workerCount_));
        while (static_cast<int>(workers_.size()) < workerCount_) workers_.emplace_back(&TaskSystem::WorkerLoop, this);
    } catch (const std::exception& e) {
        // A partly started pool is kept: if the fourth of 7 threads fails, 3 workers carry on, and
        // Submit tries again only once workers_ is empty.
        if (workers_.empty()) {
            multithreaded_ = false;
            Log::Warning(std::string("cannot start background workers (") + e.what() + "); tasks run inline");
        }
    }
}

void TaskSystem::Submit(detail::TaskRecord* record) {
    std::unique_lock lock(mutex_);
    // The creation reference belongs to the start-order list.
    if (startedTail_ != nullptr) {
        startedTail_->nextStarted = record;
    } else {
        startedHead_ = record;
    }
    startedTail_ = record;
    ++startedCount_;

    if (multithreaded_ && workers_.empty()) StartWorkersLocked();
    if (!multithreaded_ || workers_.empty()) {
        // The job may itself start tasks, and Submit would deadlock on mutex_ if it were still
        // held.
        lock.unlock();
        TaskStatus status = TaskStatus::Cancelled;
        if (!record->token.IsCancellationRequested()) {
            record->status.store(TaskStatus::Running, std::memory_order_release);
            status = ExecuteGuarded(record);
        }
        // Storing the final status under the mutex keeps a fixed point that has just tested
        // IsJobOver from missing the wake-up.
        lock.lock();
        record->status.store(status, std::memory_order_release);
        lock.unlock();
        jobOver_.notify_all();
        return;
    }
    record->AddRef(); // the queue's reference, dropped by the worker
    if (queueTail_ != nullptr) {
        queueTail_->nextQueued = record;
    } else {
        queueHead_ = record;
    }
    queueTail_ = record;
    lock.unlock();
    workAvailable_.notify_one();
}

void TaskSystem::WorkerLoop() {
    tlsWorkerOf = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [this] { return stopping_ || queueHead_ != nullptr; });
        if (queueHead_ == nullptr) return; // stopping, and Shutdown took the queue
        detail::TaskRecord* record = queueHead_;
        queueHead_ = record->nextQueued;
        if (queueHead_ == nullptr) queueTail_ = nullptr;
        record->nextQueued = nullptr;

        // A token cancelled while the task was queued skips the job, but the record still gets a
        // final status, so a waiting fixed point can move on.
        TaskStatus status = TaskStatus::Cancelled;
        if (!record->token.IsCancellationRequested()) {
            record->status.store(TaskStatus::Running, std::memory_order_release);
            lock.unlock();
            status = ExecuteGuarded(record);
            lock.lock();
        }
        record->status.store(status, std::memory_order_release);
        jobOver_.notify_all();
        // Dropping the last reference destroys the job's captures: never under our lock.
        lock.unlock();
        record->Release();
        lock.lock();
    }
}

void TaskSystem::RunMainThreadContinuations() {
    // Workers of any TaskSystem are refused here, while Shutdown refuses only its own, which would
    // have to join themselves.
    if (tlsWorkerOf != nullptr) {
        Log::Error("RunMainThreadContinuations called from a background worker; ignored");
        return;
    }
    std::unique_lock lock(mutex_);
    if (inContinuations_) return; // called again from inside a continuation
    detail::TaskRecord* head = nullptr;
    detail::TaskRecord* tail = nullptr;
    std::size_t taken = 0;
    auto take = [&](detail::TaskRecord* r) {
        r->nextStarted = nullptr;
        if (tail != nullptr) {
            tail->nextStarted = r;
        } else {
            head = r;
        }
        tail = r;
        ++taken;
    };
    if (deterministic_) {
        // Everything started so far, each waited for in start order.
        detail::TaskRecord* r = startedHead_;
        // Waiting releases the mutex, so the list is detached first; tasks submitted meanwhile
        // form a new list for the next call.
        startedHead_ = startedTail_ = nullptr;
        while (r != nullptr) {
            detail::TaskRecord* next = r->nextStarted;
            jobOver_.wait(lock, [r] { return r->IsJobOver(); });
            take(r);
            r = next;
        }
    } else {
        // previous is the last record kept. With A and C over and B still running, the batch
        // becomes A, C, and B is left as both head and tail.
        detail::TaskRecord* previous = nullptr;
        for (detail::TaskRecord* r = startedHead_; r != nullptr;) {
            detail::TaskRecord* next = r->nextStarted;
            if (r->IsJobOver()) {
                if (previous != nullptr) {
                    previous->nextStarted = next;
                } else {
                    startedHead_ = next;
                }
                if (startedTail_ == r) startedTail_ = previous;
                take(r);
            } else {
                previous = r;
            }
            r = next;
        }
    }
    // The count falls here, before the continuations run, so PendingCount read inside one leaves
    // out this whole batch.
    startedCount_ -= taken;
    inContinuations_ = true;
    lock.unlock();

    for (detail::TaskRecord* r = head; r != nullptr;) {
        detail::TaskRecord* next = r->nextStarted;
        if (r->Status() == TaskStatus::Finished) {
            // Checked again just before the call, so an earlier continuation in the batch can
            // cancel a later one.
            if (r->token.IsCancellationRequested()) {
                r->status.store(TaskStatus::Cancelled, std::memory_order_release);
            } else {
                try {
                    r->Continue();
                    r->status.store(TaskStatus::Completed, std::memory_order_release);
                } catch (const std::exception& e) {
                    Log::Error(std::string("background task continuation failed: ") + e.what());
                    r->status.store(TaskStatus::Faulted, std::memory_order_release);
                } catch (...) {
                    Log::Error("background task continuation failed with an unknown exception");
                    r->status.store(TaskStatus::Faulted, std::memory_order_release);
                }
            }
        }
        // Gives up the started list's reference, which may destroy the record, so next had to be
        // read before this.
        r->Release();
        r = next;
    }

    lock.lock();
    inContinuations_ = false;
}

void TaskSystem::Shutdown() {
    if (tlsWorkerOf == this) {
        Log::Error("TaskSystem::Shutdown called from one of its own workers; ignored");
        return;
    }
    std::vector<std::thread> workers;
    detail::TaskRecord* queued = nullptr;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queued = queueHead_;
        queueHead_ = queueTail_ = nullptr;
        // Moved out so the joins below happen without the mutex, which workers need to store a
        // status and leave their loop.
        workers.swap(workers_);
        for (detail::TaskRecord* r = queued; r != nullptr; r = r->nextQueued) {
            r->status.store(TaskStatus::Cancelled, std::memory_order_release);
        }
    }
    workAvailable_.notify_all();
    jobOver_.notify_all();
    for (detail::TaskRecord* r = queued; r != nullptr;) {
        detail::TaskRecord* next = r->nextQueued;
        r->nextQueued = nullptr;
        r->Release();
        r = next;
    }
    for (std::thread& t : workers) t.join();

    detail::TaskRecord* started = nullptr;
    {
        std::lock_guard lock(mutex_);
        started = startedHead_;
        startedHead_ = startedTail_ = nullptr;
        startedCount_ = 0;
        // With the workers joined and workers_ empty, clearing the flag lets the next Submit start
        // a fresh pool.
        stopping_ = false;
    }
    for (detail::TaskRecord* r = started; r != nullptr;) {
        detail::TaskRecord* next = r->nextStarted;
        r->nextStarted = nullptr;
        // The continuation will not run now, so a finished job reads Cancelled; a Faulted one
        // keeps its status.
        if (r->Status() == TaskStatus::Finished) r->status.store(TaskStatus::Cancelled, std::memory_order_release);
        r->Release();
        r = next;
    }
}

} // namespace engine
