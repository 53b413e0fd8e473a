// The headless frame: repeatable, and allocation-free once warmed up.
#include "platform/app/HeadlessRunner.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/math/Random.h"
#include "platform/tasks/TaskSystem.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A small load that uses Start, the three update callbacks and a coroutine. LateUpdate feeds the
// height back into the speed, so a difference in one frame carries on into the later ones.
class Mover : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Mover"; }
    float speed = 1.0f;
    float phase = 0.0f;
    // The one random draw, and what makes a run depend on its seed.
    void Start() override { phase = Random::Range(0.0f, 1.0f); }
    void FixedUpdate() override { phase += speed * Time::deltaTime(); }
    void Update() override {
        transform().SetLocalPosition({phase, transform().localPosition().y + Time::deltaTime(), 0});
    }
    void LateUpdate() override { speed = 1.0f + 0.001f * transform().position().y; }
    Routine Pulse() {
        for (;;) {
            speed *= 1.0001f;
            co_await WaitForNextFrame{};
            co_await WaitForFixedUpdate{};
        }
    }
};

} // namespace

TEST(Frame, WarmedUpFrameAllocatesNothing) {
    HeadlessRunner runner;
    for (int i = 0; i < 200; ++i) {
        auto* o = SceneObject::Create("mover");
        auto* m = o->AddComponent<Mover>();
        // 20 of the 200 movers also run the endless coroutine, so resuming it is part of what is
        // counted.
        if (i % 10 == 0) m->StartRoutine(m->Pulse());
        if (i % 3 == 0) o->transform().SetParent(&runner.scene().roots().front()->transform());
    }
    // Lets first-use allocations happen before the count starts.
    runner.Step(30);
    testsupport::AllocationScope scope;
    runner.Step(60);
    EXPECT_EQ(scope.Allocations(), 0u);
}

TEST(Frame, SameSeedSameRunBitForBit) {
    auto run = [](std::uint32_t seed) {
        HeadlessRunner::Options options;
        options.seed = seed;
        HeadlessRunner runner(options);
        std::vector<Mover*> movers;
        for (int i = 0; i < 20; ++i) movers.push_back(SceneObject::Create("m")->AddComponent<Mover>());
        runner.SimulateSeconds(3.0f);
        // Plain floats are copied out while the runner still lives, so whole runs can be compared
        // exactly afterwards.
        std::vector<float> state;
        for (Mover* m : movers) state.push_back(m->transform().position().x);
        return state;
    };
    EXPECT_EQ(run(7), run(7));
    // Guards the check above, which would also pass if the seed had no effect.
    EXPECT_NE(run(7), run(8));
}

TEST(Frame, BackgroundResultsLandInTheSameFrameEveryRun) {
    auto run = [] {
        HeadlessRunner runner;
        std::vector<std::uint64_t> landedAt;
        for (int i = 0; i < 5; ++i) {
            TaskSystem::Instance().Run([i] { return i * i; },
                                       [&landedAt](int) { landedAt.push_back(Time::frameCount()); });
            // One task is queued before each step, so the result of task i is expected in frame i
            // + 1.
            runner.Step();
        }
        // Gives a late result one more frame to land in, where its number would show the delay.
        runner.Step();
        return landedAt;
    };
    const auto first = run();
    EXPECT_EQ(first, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    // The same numbers again also mean that a new runner starts its frame count afresh.
    EXPECT_EQ(run(), first);
}
