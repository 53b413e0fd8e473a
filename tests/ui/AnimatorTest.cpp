// Animator states replayed over real frames: fades, slides, loops, restarts, and parameters moving a state machine.
#include "UiTestScene.h"

#include "../support/AllocationCounter.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneSerializer.h"
#include "platform/core/Time.h"
#include "platform/ui/Animator.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

using namespace engine;

namespace {

// Straight line from (0, from) to (length, to).
AnimationCurve Line(float length, float from, float to) {
    const float slope = (to - from) / length;
    return AnimationCurve({Keyframe{0.0f, from, slope, slope}, Keyframe{length, to, slope, slope}});
}

AnimatorState State(const std::string& name, float length, bool loop, std::vector<AnimatorTrack> tracks) {
    AnimatorState s;
    s.name = name;
    s.length = length;
    s.loop = loop;
    s.tracks = std::move(tracks);
    return s;
}

AnimatorTrack Track(const std::string& path, AnimatedProperty p, AnimationCurve c) {
    AnimatorTrack t;
    t.path = path;
    t.property = p;
    t.curve = std::move(c);
    return t;
}

// An informer: a panel that fades in while its message slides up.
struct Informer : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        SceneObject* canvas = MakeCanvas("Canvas");
        panel = MakePanel(canvas, "Informer", {200, 100, 400, 60});
        group = panel->AddComponent<CanvasGroup>();
        message = MakePanel(panel, "Message", {0, 0, 400, 60});
        // Built inactive, as authored, so the animator starts when shown.
        panel->SetActive(false);
        animator = panel->AddComponent<Animator>();
        animator->states.push_back(State("Show", 1.0f, false,
                                         {Track("", AnimatedProperty::CanvasGroupAlpha, Line(1.0f, 0.0f, 1.0f)),
                                          Track("Message", AnimatedProperty::AnchoredPositionY, Line(1.0f, -20.0f, 30.0f))}));
        animator->states.push_back(State("Hide", 0.5f, false, {Track("", AnimatedProperty::CanvasGroupAlpha, Line(0.5f, 1.0f, 0.0f))}));
    }
    SceneObject* panel = nullptr;
    SceneObject* message = nullptr;
    CanvasGroup* group = nullptr;
    Animator* animator = nullptr;
};

} // namespace

TEST_F(Informer, EnablingPlaysTheDefaultStateFadingAndSliding) {
    panel->SetActive(true);
    EXPECT_EQ(group->alpha, 0.0f); // applied at once, before any frame
    Frame(30);
    EXPECT_NEAR(animator->time(), 0.5f, 1e-3f);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-3f);
    EXPECT_NEAR(message->GetComponent<RectTransform>()->anchoredPosition().y, 5.0f, 0.05f);
    EXPECT_TRUE(animator->isPlaying());

    Frame(40); // past the end: holds the last pose and stops
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_FLOAT_EQ(message->GetComponent<RectTransform>()->anchoredPosition().y, 30.0f);
    EXPECT_FALSE(animator->isPlaying());

    // Alpha reaches what is drawn: the panel's vertices carry it.
    group->alpha = 0.5f;
    animator->SetEnabled(false);
    Frame();
    EXPECT_NEAR(panel->GetComponent<Image>()->FinalColor(group->alpha).a, 0.5f, 1e-6f);
}

TEST_F(Informer, PlayRestartsByNameIdentifierOrTheCurrentState) {
    panel->SetActive(true);
    Frame(70);
    animator->Play("Hide");
    EXPECT_EQ(animator->currentState()->name, "Hide");
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    Frame(15);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-3f);

    // Identifier 0 replays whatever is current, from its start.
    animator->Play(0);
    EXPECT_EQ(animator->currentState()->name, "Hide");
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);

    animator->Play(Animator::StringToHash("Show"), 0.5f);
    EXPECT_EQ(animator->currentState()->name, "Show");
    EXPECT_NEAR(group->alpha, 0.5f, 1e-6f);

    // A name that is not there: one error line, the state playing goes on.
    Log::SetEcho(false);
    animator->Play("Nope");
    EXPECT_EQ(Log::CountInTail("no state named \"Nope\""), 1u);
    EXPECT_EQ(animator->currentState()->name, "Show");
}

TEST_F(Informer, ATrackWithoutItsTargetIsReportedOnceAndTheOthersStillRun) {
    Log::SetEcho(false);
    animator->states[0].tracks.push_back(Track("Missing", AnimatedProperty::GraphicAlpha, Line(1.0f, 0.0f, 1.0f)));
    animator->states[0].tracks.push_back(Track("Message", AnimatedProperty::CanvasGroupAlpha, Line(1.0f, 0.0f, 1.0f)));
    panel->SetActive(true);
    Frame(30);
    EXPECT_EQ(Log::CountInTail("no object at \"Missing\""), 1u);
    EXPECT_EQ(Log::CountInTail("Message has no CanvasGroup"), 1u);
    EXPECT_EQ(Log::ErrorCount(), 2u);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-3f);
}

TEST_F(UiTest, LoopingSpinnerAndUnscaledTime) {
    SceneObject* canvas = MakeCanvas("Canvas");
    SceneObject* spinner = MakePanel(canvas, "Spinner", {380, 280, 40, 40});
    SceneObject* paused = MakePanel(canvas, "Paused", {100, 100, 40, 40});
    for (SceneObject* o : {spinner, paused}) {
        auto* a = o->AddComponent<Animator>();
        a->states.push_back(State("Spin", 1.0f, true, {Track("", AnimatedProperty::LocalRotationZ, Line(1.0f, 0.0f, -360.0f))}));
        a->Play("Spin");
    }
    spinner->GetComponent<Animator>()->unscaledTime = true;
    Frame(75); // 1.25 s: a quarter turn past a full one
    EXPECT_NEAR(spinner->GetComponent<Animator>()->time(), 0.25f, 1e-3f);
    const float z = spinner->transform().localEulerAngles().z;
    EXPECT_NEAR(std::fmod(z + 360.0f, 360.0f), 270.0f, 0.1f);
    EXPECT_TRUE(spinner->GetComponent<Animator>()->isPlaying());

    // The game pauses: the loading spinner keeps turning, the other holds.
    Time::SetTimeScale(0.0f);
    const float heldTime = paused->GetComponent<Animator>()->time();
    Frame(15);
    Time::SetTimeScale(1.0f);
    EXPECT_NEAR(spinner->GetComponent<Animator>()->time(), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(paused->GetComponent<Animator>()->time(), heldTime);
}

namespace {

// (-180, 180]: Euler angles read back as 0..360.
float Signed(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

// A driver model posed by its vehicle's state, as authored in data: idle or
// driving by speed, turning round while reversing, ducking on a hard hit
// (held for the whole pose), the arms following the steering input.
constexpr const char* kDriverModel = R"({
  "name": "Driver",
  "children": [{"name": "Head"}, {"name": "Arms"}],
  "components": [{"type": "Animator",
    "parameters": [
      {"name": "Reversing", "type": 1},
      {"name": "Danger", "type": 1},
      {"name": "Steering", "type": 0},
      {"name": "Speed", "type": 0, "defaultFloat": 0}],
    "states": [
      {"name": "Idle", "length": 1, "loop": true, "tracks": [
        {"path": "Head", "property": 7, "curve": [{"time": 0, "value": -10}, {"time": 1, "value": -10}]}]},
      {"name": "Drive", "length": 1, "loop": true, "tracks": [
        {"path": "Head", "property": 7, "curve": [{"time": 0, "value": 0}, {"time": 1, "value": 0}]},
        {"path": "Arms", "property": 5, "parameter": "Steering",
         "curve": [{"time": -1, "value": 45, "inTangent": -45, "outTangent": -45},
                   {"time": 1, "value": -45, "inTangent": -45, "outTangent": -45}]}]},
      {"name": "Reverse", "length": 0.5, "tracks": [
        {"path": "Head", "property": 7, "curve": [{"time": 0, "value": 0, "inTangent": 240, "outTangent": 240},
                                                  {"time": 0.5, "value": 120, "inTangent": 240, "outTangent": 240}]},
        {"path": "Arms", "property": 5, "parameter": "Steering",
         "curve": [{"time": -1, "value": 45, "inTangent": -45, "outTangent": -45},
                   {"time": 1, "value": -45, "inTangent": -45, "outTangent": -45}]}]},
      {"name": "Danger", "length": 0.2, "tracks": [
        {"path": "Head", "property": 9, "curve": [{"time": 0, "value": 0.6}, {"time": 0.2, "value": 0.4}]}]}],
    "transitions": [
      {"to": "Danger", "conditions": [{"parameter": "Danger", "mode": 0}]},
      {"from": "Danger", "to": "Drive", "exitTime": 1, "conditions": [{"parameter": "Danger", "mode": 1}]},
      {"from": "Idle", "to": "Drive", "conditions": [{"parameter": "Speed", "mode": 2, "threshold": 0.5}]},
      {"from": "Drive", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": 3, "threshold": 0.5}]},
      {"from": "Drive", "to": "Reverse", "conditions": [{"parameter": "Reversing", "mode": 0}]},
      {"from": "Reverse", "to": "Drive", "conditions": [{"parameter": "Reversing", "mode": 1}]}]}]
})";

struct DriverModel : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        driver = SceneSerializer::BuildTree(Scene::Current(), nlohmann::ordered_json::parse(kDriverModel), "driver.json");
        ASSERT_NE(driver, nullptr);
        animator = driver->GetComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        head = &driver->transform().Find("Head")->sceneObject();
        arms = &driver->transform().Find("Arms")->sceneObject();
    }
    std::string State() const { return animator->currentState() ? animator->currentState()->name : "(none)"; }
    float HeadTurn() const { return Signed(head->transform().localEulerAngles().y); }
    float ArmsTurn() const { return Signed(arms->transform().localEulerAngles().z); }
    SceneObject* driver = nullptr;
    SceneObject* head = nullptr;
    SceneObject* arms = nullptr;
    Animator* animator = nullptr;
};

} // namespace

TEST_F(DriverModel, ParametersSetByGameCodeMoveTheStateMachine) {
    EXPECT_EQ(State(), "Idle");
    EXPECT_NEAR(HeadTurn(), -10.0f, 1e-3f);
    EXPECT_EQ(Log::ErrorCount(), 0u);

    // A float above and below a threshold.
    animator->SetFloat("Speed", 12.0f);
    Frame();
    EXPECT_EQ(State(), "Drive");
    animator->SetFloat("Steering", 0.5f);
    Frame();
    EXPECT_NEAR(ArmsTurn(), -22.5f, 0.01f); // follows the parameter, not the state's time
    animator->SetFloat("Speed", 0.2f);
    Frame();
    EXPECT_EQ(State(), "Idle");
    animator->SetFloat("Speed", 12.0f);
    Frame();

    // A bool: reversing turns the head round over half a second.
    animator->SetBool("Reversing", true);
    EXPECT_TRUE(animator->GetBool("Reversing"));
    Frame();
    EXPECT_EQ(State(), "Reverse");
    Frame(15);
    EXPECT_NEAR(HeadTurn(), 60.0f, 0.5f);
    Frame(30);
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_NEAR(HeadTurn(), 120.0f, 1e-3f);
    // The pose is done, yet the arms still follow the steering.
    animator->SetFloat("Steering", -1.0f);
    Frame();
    EXPECT_NEAR(ArmsTurn(), 45.0f, 0.01f);
    animator->SetBool("Reversing", false);
    Frame();
    EXPECT_EQ(State(), "Drive");
    EXPECT_NEAR(HeadTurn(), 0.0f, 1e-3f);

    // From any state; held true it does not restart itself.
    animator->SetBool("Danger", true);
    Frame();
    EXPECT_EQ(State(), "Danger");
    Frame(3);
    EXPECT_NEAR(animator->time(), 3.0f / 60.0f, 1e-4f);
    // Cleared early, the pose still plays to its exit time before leaving.
    animator->SetBool("Danger", false);
    Frame(6);
    EXPECT_EQ(State(), "Danger");
    Frame(5);
    EXPECT_EQ(State(), "Drive");
    EXPECT_FLOAT_EQ(animator->GetFloat("Steering"), -1.0f);
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(DriverModel, NamesThatAreNotThereAreReportedOnceAndIgnored) {
    Log::SetEcho(false);
    // Parameters that do not exist, or are of the other type.
    for (int i = 0; i < 3; ++i) {
        animator->SetBool("Honk", true);
        animator->SetFloat("Reversing", 1.0f);
    }
    EXPECT_FALSE(animator->GetBool("Honk"));
    EXPECT_FALSE(animator->GetBool("Reversing"));
    EXPECT_EQ(Log::CountInTail("no parameter named \"Honk\""), 1u);
    EXPECT_EQ(Log::CountInTail("parameter \"Reversing\" is a bool"), 1u);

    // A transition to a state that is not there, and one that could never be
    // decided, are skipped (once reported) while the others still work.
    AnimatorTransition nowhere;
    nowhere.from = "Idle";
    nowhere.to = "Nowhere";
    nowhere.exitTime = 0.0f;
    AnimatorTransition bare;
    bare.from = "Idle";
    bare.to = "Danger";
    animator->transitions.insert(animator->transitions.begin(), {nowhere, bare});
    Frame(10);
    EXPECT_EQ(State(), "Idle");
    animator->SetFloat("Speed", 5.0f);
    Frame(10);
    EXPECT_EQ(State(), "Drive");
    EXPECT_EQ(Log::CountInTail("leads to \"Nowhere\""), 1u);
    EXPECT_EQ(Log::CountInTail("has neither conditions nor an exit time"), 1u);
    EXPECT_EQ(Log::ErrorCount(), 4u);
}

// Game code sets the parameters every frame (the driver follows the vehicle):
// once warmed up, that and the transitions it causes allocate nothing.
TEST_F(DriverModel, SettingParametersEveryFrameAllocatesNothing) {
    auto frame = [&](int i) {
        animator->SetFloat("Speed", static_cast<float>(i % 40));
        animator->SetFloat("Steering", std::sin(0.1f * static_cast<float>(i)));
        animator->SetBool("Reversing", (i / 25) % 2 == 1);
        animator->SetBool("Danger", i % 97 < 3);
        Frame();
    };
    for (int i = 0; i < 200; ++i) frame(i);
    testsupport::AllocationScope scope;
    for (int i = 200; i < 400; ++i) frame(i);
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_EQ(Log::ErrorCount(), 0u);
}
