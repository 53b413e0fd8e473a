/*
 * Drives a task system from the test thread: Run hands a job to a worker, and
 * RunMainThreadContinuations is the fixed point at which its continuation receives the result on
 * the calling thread. In deterministic mode that call waits for the started jobs and keeps their
 * start order; otherwise the tests poll with WaitUntil. Cancellation is tried while a job is
 * queued, running and finished, and the handle's status tells how each task ended. Variables
 * touched by a worker and the test at once are atomic, while those used only in continuations are
 * plain.
 */
#include "platform/tasks/TaskSystem.h"

#include "platform/core/Log.h"
#include "platform/tasks/CancellationSource.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using engine::CancellationSource;
using engine::CancellationToken;
using engine::TaskHandle;
using engine::TaskStatus;
using engine::TaskSystem;
using namespace std::chrono_literals;

// Polls without ever blocking the test for good: a hang becomes a failure.
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = 5000ms) {
    // steady_clock is not moved by changes to the system time. The condition is tested before the
    // deadline, so one that already holds passes without a sleep.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(100us);
    }
    return true;
}

// A job that holds a worker until released, so later jobs stay queued.
struct Gate {
    // The worker sets entered and the test sets open. Waiting for entered first ensures that the
    // worker is really taken before more jobs are queued.
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    auto Job() {
        // Captures this, so the Gate must stay alive until the job has returned.
        return [this] {
            entered = true;
            while (!open) std::this_thread::sleep_for(100us);
        };
    }
};

TEST(TaskSystem, ContinuationRunsOnTheMainThreadAtTheFixedPointOnly) {
    TaskSystem tasks;
    const auto mainThread = std::this_thread::get_id();
    std::atomic<std::thread::id> jobThread{};
    int continuations = 0;
    std::thread::id continuationThread{};
    int received = 0;

    TaskHandle h = tasks.Run(
        [&] {
            jobThread = std::this_thread::get_id();
            return 42;
        },
        [&](int value) {
            ++continuations;
            continuationThread = std::this_thread::get_id();
            received = value;
        });

    // Finished means that the job has returned, not that its continuation has run; IsDone stays
    // false until then.
    ASSERT_TRUE(WaitUntil([&] { return h.Status() == TaskStatus::Finished; }));
    EXPECT_NE(jobThread.load(), mainThread);
    // Gives a continuation that wrongly ran on its own time to show up.
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(continuations, 0) << "the continuation waits for the fixed point";
    EXPECT_FALSE(h.IsDone());

    tasks.RunMainThreadContinuations();
    EXPECT_EQ(continuations, 1);
    EXPECT_EQ(continuationThread, mainThread);
    EXPECT_EQ(received, 42);
    EXPECT_TRUE(h.IsCompleted());
    EXPECT_EQ(tasks.PendingCount(), 0u);

    // A second call finds nothing left, so the continuation is not repeated.
    tasks.RunMainThreadContinuations();
    EXPECT_EQ(continuations, 1);
}

TEST(TaskSystem, JobsHandTheirResultToTheContinuation) {
    TaskSystem tasks;
    tasks.SetDeterministic(true);
    std::unique_ptr<int> moved;
    std::vector<float> arrays;
    bool voidDone = false;
    std::atomic<bool> fireAndForget{false};
    bool tokenSeen = false;
    CancellationSource source;

    // unique_ptr cannot be copied, so this compiles only if the result is moved all the way from
    // the job to the continuation.
    tasks.Run([] { return std::make_unique<int>(7); }, [&](std::unique_ptr<int> p) { moved = std::move(p); });
    tasks.Run([](const CancellationToken&) { return std::vector<float>(1000, 0.5f); },
              [&](std::vector<float>&& v) { arrays = std::move(v); });
    tasks.Run([] {}, [&] { voidDone = true; });
    tasks.Run([&] { fireAndForget = true; });
    tasks.Run([](const CancellationToken& t) { return t.CanBeCancelled(); }, [&](bool seen) { tokenSeen = seen; },
              source.Token());
    // In deterministic mode one call is enough for all five tasks, including the job that has no
    // continuation.
    tasks.RunMainThreadContinuations();

    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(*moved, 7);
    EXPECT_EQ(arrays.size(), 1000u);
    EXPECT_TRUE(voidDone);
    EXPECT_TRUE(fireAndForget);
    EXPECT_TRUE(tokenSeen) << "the job receives the token it was started with";
}

TEST(TaskSystem, DeterministicModeFinishesEveryStartedJobInStartOrder) {
    TaskSystem tasks(4);
    tasks.SetDeterministic(true);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        std::vector<int> order;
        constexpr int count = 40;
        for (int i = 0; i < count; ++i) {
            // Later jobs are shorter, so they finish first on the workers.
            tasks.Run(
                [i] {
                    // Job 0 sleeps 50 * 40 = 2000 microseconds and job 39 only 50, so running
                    // continuations in order of completion would fail the check below.
                    std::this_thread::sleep_for(std::chrono::microseconds(50 * (count - i)));
                    return i;
                },
                [&order](int v) { order.push_back(v); });
        }
        tasks.RunMainThreadContinuations();
        ASSERT_EQ(order.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) EXPECT_EQ(order[i], i);
        EXPECT_EQ(tasks.PendingCount(), 0u);
    }
}

TEST(TaskSystem, TaskStartedByAContinuationLandsAtTheNextFixedPoint) {
    TaskSystem tasks;
    tasks.SetDeterministic(true);
    std::vector<std::string> log;
    tasks.Run([] {}, [&] {
        log.push_back("first");
        // Started inside the fixed point, this task is left for the next call even in
        // deterministic mode. A continuation that keeps starting tasks therefore cannot hold one
        // call for ever.
        tasks.Run([] {}, [&] { log.push_back("second"); });
    });
    tasks.RunMainThreadContinuations();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    tasks.RunMainThreadContinuations();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST(TaskSystem, CancelledBeforeItsJobStartsNothingRuns) {
    // A single worker, so the gate's job blocks everything queued after it.
    TaskSystem tasks(1);
    Gate gate;
    tasks.Run(gate.Job());
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));

    CancellationSource source;
    std::atomic<bool> jobRan{false};
    bool continuationRan = false;
    TaskHandle h = tasks.Run([&] { jobRan = true; }, [&] { continuationRan = true; }, source.Token());
    EXPECT_EQ(h.Status(), TaskStatus::Queued);
    // Cancels before the gate opens. The other way round, the worker could take the job before the
    // request arrives.
    source.Cancel();
    gate.open = true;

    // The comma expression runs the fixed point first and then tests the count, so each poll also
    // clears away tasks that have ended.
    ASSERT_TRUE(WaitUntil([&] { return tasks.RunMainThreadContinuations(), tasks.PendingCount() == 0; }));
    EXPECT_FALSE(jobRan);
    EXPECT_FALSE(continuationRan);
    EXPECT_EQ(h.Status(), TaskStatus::Cancelled);
    EXPECT_TRUE(h.IsDone());
}

TEST(TaskSystem, CancelledDuringItsJobTheJobStopsAndTheContinuationIsSkipped) {
    TaskSystem tasks;
    CancellationSource source;
    std::atomic<bool> started{false};
    bool continuationRan = false;
    TaskHandle h = tasks.Run(
        [&](const CancellationToken& token) {
            started = true;
            int spins = 0;
            // Cancelling does not interrupt a running job; the job has to look at its token and
            // return by itself. Its spin count is then dropped with the continuation.
            while (!token.IsCancellationRequested()) {
                std::this_thread::sleep_for(100us);
                ++spins;
            }
            return spins;
        },
        [&](int) { continuationRan = true; }, source.Token());
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
    // Certain at this point, as the job cannot leave its loop before Cancel.
    EXPECT_EQ(h.Status(), TaskStatus::Running);
    source.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return h.Status() != TaskStatus::Running; }));
    tasks.RunMainThreadContinuations();
    EXPECT_FALSE(continuationRan);
    EXPECT_EQ(h.Status(), TaskStatus::Cancelled);
}

TEST(TaskSystem, CancelledAfterItsJobButBeforeTheFixedPointTheContinuationIsSkipped) {
    TaskSystem tasks;
    CancellationSource source;
    bool continuationRan = false;
    TaskHandle h = tasks.Run([] { return 1; }, [&](int) { continuationRan = true; }, source.Token());
    // Waits until the job is over, so the cancellation can affect only the continuation. The token
    // is therefore looked at again at the fixed point, and the status goes from Finished to
    // Cancelled.
    ASSERT_TRUE(WaitUntil([&] { return h.Status() == TaskStatus::Finished; }));
    source.Cancel(); // the owner was destroyed in the meantime
    tasks.RunMainThreadContinuations();
    EXPECT_FALSE(continuationRan);
    EXPECT_EQ(h.Status(), TaskStatus::Cancelled);
}

TEST(TaskSystem, InlineModeRunsTheJobAtOnceAndTheContinuationAtTheFixedPoint) {
    TaskSystem tasks;
    tasks.SetMultithreaded(false);
    EXPECT_FALSE(tasks.IsMultithreaded());
    const auto mainThread = std::this_thread::get_id();
    std::thread::id jobThread{};
    int result = 0;
    TaskHandle h = tasks.Run(
        [&] {
            jobThread = std::this_thread::get_id();
            return 5;
        },
        [&](int v) { result = v; });
    // The job ran inside Run itself, so a plain variable can be read at once without waiting.
    EXPECT_EQ(jobThread, mainThread);
    EXPECT_EQ(h.Status(), TaskStatus::Finished);
    EXPECT_EQ(result, 0);
    tasks.RunMainThreadContinuations();
    EXPECT_EQ(result, 5);

    CancellationSource cancelled;
    cancelled.Cancel();
    bool ran = false;
    TaskHandle skipped = tasks.Run([&] { ran = true; }, cancelled.Token());
    EXPECT_FALSE(ran);
    // With its token cancelled beforehand the task is settled within Run, with no fixed point
    // needed.
    EXPECT_EQ(skipped.Status(), TaskStatus::Cancelled);
}

TEST(TaskSystem, AThousandTasksEachRunExactlyOnce) {
    for (const bool deterministic : {false, true}) {
        SCOPED_TRACE(deterministic ? "deterministic" : "as they finish");
        TaskSystem tasks;
        tasks.SetDeterministic(deterministic);
        constexpr int count = 1000;
        // Sized once here, because atomics can be neither copied nor moved and the vector could
        // not grow.
        std::vector<std::atomic<int>> jobRuns(count);
        std::vector<int> continuationRuns(count, 0);
        std::vector<TaskHandle> handles;
        for (int i = 0; i < count; ++i) {
            handles.push_back(tasks.Run(
                [&jobRuns, i] {
                    jobRuns[i].fetch_add(1);
                    return i;
                },
                [&continuationRuns](int v) { ++continuationRuns[v]; }));
        }
        // Without deterministic mode a call handles only the jobs finished so far, so it is
        // repeated until nothing is pending.
        ASSERT_TRUE(WaitUntil([&] {
            tasks.RunMainThreadContinuations();
            return tasks.PendingCount() == 0;
        }));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(jobRuns[i].load(), 1) << i;
            ASSERT_EQ(continuationRuns[i], 1) << i;
            ASSERT_TRUE(handles[i].IsCompleted()) << i;
        }
    }
}

TEST(TaskSystem, AThrowingJobIsLoggedAndTheRestCarriesOn) {
    engine::Log::SetEcho(false);
    engine::Log::ClearTail();
    TaskSystem tasks;
    tasks.SetDeterministic(true);
    bool continuationRan = false;
    int after = 0;
    // The return type is spelled out because a lambda that only throws would be deduced as void,
    // which does not fit a continuation taking an int.
    TaskHandle bad = tasks.Run([]() -> int { throw std::runtime_error("mesh too large"); },
                               [&](int) { continuationRan = true; });
    tasks.Run([] { return 3; }, [&](int v) { after = v; });
    tasks.RunMainThreadContinuations();
    EXPECT_EQ(bad.Status(), TaskStatus::Faulted);
    EXPECT_FALSE(continuationRan);
    // The task started after the failed one still delivers its result in the same call.
    EXPECT_EQ(after, 3);
    EXPECT_TRUE(engine::Log::TailContains("background task failed: mesh too large"));
    engine::Log::SetEcho(true);
}

TEST(TaskSystem, ShutdownCancelsQueuedJobsAndWorkersStartAgainAfterwards) {
    TaskSystem tasks(1);
    Gate gate;
    TaskHandle running = tasks.Run(gate.Job());
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
    std::atomic<int> queuedRuns{0};
    int continuations = 0;
    std::vector<TaskHandle> queued;
    for (int i = 0; i < 10; ++i) queued.push_back(tasks.Run([&] { ++queuedRuns; }, [&] { ++continuations; }));

    // Shutdown blocks this thread until the running job returns, so another thread has to open the
    // gate. The 20 ms delay lets Shutdown begin first; opened earlier, the worker could start on
    // the queued jobs.
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        gate.open = true;
    });
    tasks.Shutdown(); // waits for the running job, cancels the rest
    opener.join();
    EXPECT_EQ(queuedRuns.load(), 0);
    for (const TaskHandle& h : queued) EXPECT_EQ(h.Status(), TaskStatus::Cancelled);
    EXPECT_TRUE(running.IsDone());
    EXPECT_EQ(tasks.PendingCount(), 0u);
    tasks.RunMainThreadContinuations();
    EXPECT_EQ(continuations, 0);

    int value = 0;
    tasks.SetDeterministic(true);
    // Run works again after Shutdown and brings up workers as needed.
    tasks.Run([] { return 9; }, [&](int v) { value = v; });
    tasks.RunMainThreadContinuations();
    EXPECT_EQ(value, 9);
}

TEST(TaskSystem, DestroyingWithPendingTasksNeitherHangsNorRunsContinuations) {
    bool continuationRan = false;
    // Declared outside the block, so the handle outlives its task system and must still answer
    // IsDone.
    TaskHandle h;
    {
        TaskSystem tasks;
        h = tasks.Run([] { std::this_thread::sleep_for(5ms); }, [&] { continuationRan = true; });
    }
    EXPECT_FALSE(continuationRan);
    EXPECT_TRUE(h.IsDone());
}

TEST(TaskSystem, SteadyTasksAllocateNothingAfterWarmUp) {
    TaskSystem tasks;
    tasks.SetDeterministic(true);
    CancellationSource source;
    int sum = 0;
    auto frame = [&](int i) {
        tasks.Run([i](const CancellationToken&) { return i * 2; }, [&sum](int v) { sum += v; }, source.Token());
        tasks.RunMainThreadContinuations();
    };
    // Ten frames let the system allocate whatever it keeps for reuse before counting starts. The
    // count covers all threads, so an allocation on a worker would be seen too.
    for (int i = 0; i < 10; ++i) frame(i);
    testsupport::AllocationScope scope;
    for (int i = 0; i < 200; ++i) frame(i);
    EXPECT_EQ(scope.Allocations(), 0u);
    // Shows that the jobs really ran: the sum should be 90 from the warm-up plus 39800 from the
    // 200 frames, 39890 in all.
    EXPECT_GT(sum, 0);
}

TEST(TaskSystem, MultithreadingIsSupportedHere) {
    EXPECT_TRUE(TaskSystem::IsMultithreadingSupported());
    EXPECT_GE(TaskSystem::Instance().WorkerCount(), 1);
    EXPECT_TRUE(TaskSystem::Instance().IsMultithreaded());
}

TEST(TaskSystem, AnEmptyHandleReadsAsDone) {
    TaskHandle h;
    EXPECT_FALSE(h.IsValid());
    // Code that waits for IsDone does not hang on a handle that never had a task, while
    // IsCompleted stays false because nothing ran.
    EXPECT_TRUE(h.IsDone());
    EXPECT_FALSE(h.IsCompleted());
}

} // namespace
