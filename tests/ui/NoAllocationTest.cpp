// A warmed-up UI frame allocates nothing: layout, pointer events, animators and draw lists.
#include "UiTestScene.h"

#include "../support/AllocationCounter.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

using namespace engine;

// Checks that a warmed-up UI frame makes no heap allocation while much of the UI is busy. It
// builds one canvas with labelled panels, a radial gauge with a looping needle, a slider, a button
// and a toggle. The frame lambda then feeds a hovering mouse and a dragging finger, changes the
// gauge fill and ticks the engine. Two full 60-frame input cycles run first, and the next two,
// with identical input, are counted.
TEST_F(UiTest, SteadyFramesAllocateNothing) {
    SceneObject* canvas = MakeCanvas("HUD");
    for (int i = 0; i < 8; ++i) {
        SceneObject* panel = MakePanel(canvas, "Panel" + std::to_string(i), {10.0f + 90.0f * i, 500, 80, 80});
        SceneObject* label = MakePanel(panel, "Label", {0, 0, 80, 80});
        // MakePanel gives each object an Image; it goes so that the label draws only its text.
        Destroy(label->GetComponent<Image>());
        auto* text = label->AddComponent<Text>();
        text->text = "Gear " + std::to_string(i) + "\nrpm";
        text->alignment = TextAnchor::MiddleCenter;
    }
    SceneObject* gauge = MakePanel(canvas, "Gauge", {600, 100, 120, 120});
    gauge->GetComponent<Image>()->imageType = Image::Type::Filled;
    gauge->GetComponent<Image>()->fillMethod = Image::FillMethod::Radial360;
    gauge->AddComponent<CanvasGroup>()->alpha = 0.8f;
    SceneObject* needle = MakePanel(gauge, "Needle", {55, 60, 10, 50});
    needle->GetComponent<RectTransform>()->SetPivot({0.5f, 0.0f});
    auto* spin = needle->AddComponent<Animator>();
    AnimatorState state;
    state.name = "Sweep";
    state.loop = true;
    AnimatorTrack track;
    track.property = AnimatedProperty::LocalRotationZ;
    // Both tangents equal the slope, -270 degrees over one second, so the needle sweeps at an even
    // rate before the loop restarts it at 0.
    track.curve = AnimationCurve({Keyframe{0, 0, -270, -270}, Keyframe{1, -270, -270, -270}});
    state.tracks.push_back(track);
    spin->states.push_back(state);
    spin->Play("Sweep");
    SceneObject* sliderObject = MakePanel(canvas, "Slider", {100, 300, 400, 20});
    auto* slider = sliderObject->AddComponent<Slider>();
    slider->SetMaxValue(100.0f);
    float heard = 0.0f;
    slider->onValueChanged.AddListener([&](float v) { heard = v; });
    MakePanel(canvas, "Button", {100, 100, 150, 50})->AddComponent<Button>();
    MakePanel(canvas, "Toggle", {300, 100, 30, 30})->AddComponent<Toggle>();

    // The mouse hovers over everything while a finger works the slider.
    auto frame = [&](int i) {
        const float t = static_cast<float>(i % 60) / 60.0f;
        EventSystem::SubmitPointer(EventSystem::kMousePointerId, {100.0f + 600.0f * t, 120.0f}, false);
        // The finger lifts on the last frame of each cycle and lands back at x = 100 on the next,
        // so the counted frames include presses and releases as well as drags.
        EventSystem::SubmitPointer(0, {100.0f + 400.0f * t, 310.0f}, (i % 60) != 59);
        gauge->GetComponent<Image>()->fillAmount = t;
        Frame();
    };
    for (int i = 0; i < 120; ++i) frame(i);
    testsupport::AllocationScope scope;
    for (int i = 120; i < 240; ++i) frame(i);
    EXPECT_EQ(scope.Allocations(), 0u);
    // Guards against a slider that never moved: the last pressed sample has t = 58/60, which is
    // about 97 of 100.
    EXPECT_GT(heard, 50.0f);
    // An empty frame would allocate nothing too. The scene holds 21 graphics: 8 panels, 8 texts,
    // gauge, needle, slider, button and toggle.
    EXPECT_GT(ui.lastFrame().graphics, 15);
}
