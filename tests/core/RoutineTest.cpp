// Routines: when they resume, and when they stop.
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> g_log;

// Its steps and its routines log into one list, so a test can read where in the frame a routine
// resumed.
class Host : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "RoutineHost"; }
    void Update() override { g_log.push_back("Update"); }
    void LateUpdate() override { g_log.push_back("LateUpdate"); }
    void FixedUpdate() override { g_log.push_back("FixedUpdate"); }

    Routine Frames() {
        g_log.push_back("start");
        co_await WaitForNextFrame{};
        g_log.push_back("frame");
        co_await WaitForFixedUpdate{};
        g_log.push_back("physics");
        co_await WaitForEndOfFrame{};
        g_log.push_back("end");
    }
    Routine Seconds(float s) {
        co_await WaitForSeconds{s};
        // Game time in hundredths, rounded to nearest so that float error in the summed frame
        // times does not show.
        g_log.push_back("waited at " + std::to_string(static_cast<int>(Time::time() * 100.0f + 0.5f)));
    }
    Routine Forever(int* counter) {
        for (;;) {
            // Counts before waiting, so the start itself gives 1 and each resumed frame one more.
            ++*counter;
            co_await WaitForNextFrame{};
        }
    }
    Routine Outer(RoutineId inner) {
        co_await WaitForRoutine{inner};
        g_log.push_back("inner done");
    }
};

struct Routines : ::testing::Test {
    Engine engine;
    Host* host = nullptr;
    void SetUp() override {
        g_log.clear();
        Time::SetFixedDeltaTime(0.02f);
        host = SceneObject::Create("host")->AddComponent<Host>();
        // A zero-length frame gets the host past its first steps without advancing game time, so
        // the tests begin at t = 0 with no physics step owed.
        engine.Frame(0.0f);
        g_log.clear();
    }
};

} // namespace

TEST_F(Routines, RunsAtOnceThenAtEachWaitPoint) {
    host->StartRoutine(host->Frames());
    EXPECT_EQ(g_log, (std::vector<std::string>{"start"}));
    engine.Frame(0.02f);
    // Next frame resumes after Update; the physics wait needs the next step.
    EXPECT_EQ(g_log, (std::vector<std::string>{"start", "FixedUpdate", "Update", "frame", "LateUpdate"}));
    g_log.clear();
    // The physics wait resumes in this frame's step, early enough for the end-of-frame wait to
    // finish in the same frame, after LateUpdate.
    engine.Frame(0.02f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"FixedUpdate", "physics", "Update", "LateUpdate", "end"}));
}

TEST_F(Routines, WaitForSecondsUsesGameTime) {
    host->StartRoutine(host->Seconds(0.1f));
    // Ten frames reach 0.2, twice the wait, so a second resume would show up as an extra entry.
    for (int i = 0; i < 10; ++i) engine.Frame(0.02f);
    std::vector<std::string> waits;
    for (auto& l : g_log)
        if (l.starts_with("waited")) waits.push_back(l);
    // 0.1 s after a start at t = 0 resumes on the first frame at or past 0.1.
    EXPECT_EQ(waits, (std::vector<std::string>{"waited at 10"}));
}

TEST_F(Routines, KeepsRunningWhileDisabledStopsWhenDeactivated) {
    int ticks = 0;
    host->StartRoutine(host->Forever(&ticks));
    host->SetEnabled(false);
    engine.Frame(0.02f);
    EXPECT_EQ(ticks, 2);
    host->sceneObject().SetActive(false);
    // Reactivating does not revive the routine: deactivation already ended it, so the count stays
    // at 2 and the scene holds none.
    host->sceneObject().SetActive(true);
    engine.Frame(0.02f);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(engine.scene().RoutineCount(), 0u);
}

TEST_F(Routines, StopsWhenOwnerDestroyedAndCanBeStopped) {
    int ticks = 0;
    const RoutineId id = host->StartRoutine(host->Forever(&ticks));
    engine.Frame(0.02f);
    EXPECT_EQ(ticks, 2);
    host->StopRoutine(id);
    engine.Frame(0.02f);
    EXPECT_EQ(ticks, 2);

    // A component may run a routine that belongs to another: it stops with its owner.
    auto* other = SceneObject::Create("other")->AddComponent<Host>();
    int otherTicks = 0;
    // The body runs on host, but StartRoutine is called on other, which makes other the owner.
    other->StartRoutine(host->Forever(&otherTicks));
    Destroy(&other->sceneObject());
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    // The 1 is from the start; Destroy comes before a frame could resume the routine.
    EXPECT_EQ(otherTicks, 1);
}

TEST_F(Routines, WaitsForAnotherRoutine) {
    // Game time runs 0.02, 0.04, 0.06: the third frame is the first at or past 0.05, hence the 6
    // below.
    const RoutineId inner = host->StartRoutine(host->Seconds(0.05f));
    host->StartRoutine(host->Outer(inner));
    for (int i = 0; i < 5; ++i) engine.Frame(0.02f);
    std::vector<std::string> tail;
    for (auto& l : g_log)
        if (l.starts_with("waited") || l == "inner done") tail.push_back(l);
    EXPECT_EQ(tail, (std::vector<std::string>{"waited at 6", "inner done"}));
}
