// Animator states replayed over real frames: fades, slides, loops, restarts.
#include "UiTestScene.h"

#include "platform/core/Log.h"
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
