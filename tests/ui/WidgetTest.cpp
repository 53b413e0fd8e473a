// Widgets driven by pointer sequences: each change reaches the listeners once.
#include "UiTestScene.h"

#include "platform/core/Reflect.h"
#include "platform/core/SerializedEvent.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

#include <gmock/gmock.h>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A receiver wired the way data wires one: by operation name.
class Counter : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "UiTestCounter"; }
    int bumps = 0;
    void Bump() { ++bumps; }
    void Describe(FieldVisitor& v) override { VisitOperation(v, "Bump", this, &Counter::Bump); }
};

struct Widgets : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas("Canvas");
    }
    SceneObject* canvas = nullptr;
};

RectTransform* StretchInto(SceneObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().SetParent(&parent->transform(), false);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetSizeDelta(Vector2::Zero());
    rt->SetAnchoredPosition(Vector2::Zero());
    return rt;
}

} // namespace

TEST_F(Widgets, ButtonCallsListenersAndAuthoredReceiversWhileInteractable) {
    SceneObject* o = MakePanel(canvas, "Button", {100, 100, 200, 50});
    auto* button = o->AddComponent<Button>();
    auto* counter = SceneObject::Create("Receiver")->AddComponent<Counter>();
    button->onClick.AddReceiver(counter, "Bump");
    int listened = 0;
    button->onClick.AddListener([&] { ++listened; });

    Click({200, 125});
    EXPECT_EQ(counter->bumps, 1);
    EXPECT_EQ(listened, 1);

    // Other buttons than the primary one do not click.
    EventSystem::SubmitPointer(EventSystem::kMousePointerId, {200, 125}, true, PointerButton::Right);
    EventSystem::SubmitPointer(EventSystem::kMousePointerId, {200, 125}, false, PointerButton::Right);
    Frame();
    EXPECT_EQ(listened, 1);

    button->interactable = false;
    Click({200, 125});
    button->Press();
    EXPECT_EQ(listened, 1);
    EXPECT_EQ(counter->bumps, 1);

    // The state tint follows: highlighted under the mouse, pressed while held,
    // disabled when not interactable.
    button->interactable = true;
    Hover({200, 125}, EventSystem::kMousePointerId);
    EXPECT_EQ(button->CurrentState(), Selectable::State::Highlighted);
    EXPECT_EQ(o->GetComponent<Image>()->crossFadeColor(), button->colors.highlightedColor);
    Hover({20, 20}, EventSystem::kMousePointerId);
    EXPECT_EQ(button->CurrentState(), Selectable::State::Normal);
    Press({200, 125});
    EXPECT_EQ(button->CurrentState(), Selectable::State::Pressed);
    EXPECT_EQ(o->GetComponent<Image>()->crossFadeColor(), button->colors.pressedColor);
    Release({200, 125});
    button->interactable = false;
    Frame();
    EXPECT_EQ(o->GetComponent<Image>()->crossFadeColor(), button->colors.disabledColor);
}

TEST_F(Widgets, SliderDraggedAcrossAnnouncesEachWholeValueOnce) {
    SceneObject* o = MakePanel(canvas, "Slider", {100, 300, 400, 20});
    auto* slider = o->AddComponent<Slider>();
    slider->SetMaxValue(10.0f);
    slider->SetWholeNumbers(true);
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });

    // Left end to right end in 3 px steps: many samples, eleven values.
    DragPath({100, 310}, {500, 310}, 133);
    EXPECT_THAT(heard, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_EQ(slider->value(), 10.0f);

    // Pressing where it already is changes nothing; past the end clamps.
    heard.clear();
    Click({499, 310});
    DragPath({480, 310}, {900, 310}, 4);
    EXPECT_THAT(heard, IsEmpty());
    // One press in the middle jumps there.
    Click({300, 310});
    EXPECT_THAT(heard, ElementsAre(5));
}

TEST_F(Widgets, SliderValueSettersClampRoundAndNotifyOnlyOnChange) {
    SceneObject* o = MakePanel(canvas, "Slider", {100, 300, 400, 20});
    auto* slider = o->AddComponent<Slider>();
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    slider->SetMaxValue(10.0f);
    EXPECT_THAT(heard, IsEmpty()); // the value (0) stayed in range

    slider->SetValue(5.0f);
    slider->SetValue(5.0f);
    slider->SetValueWithoutNotify(7.25f);
    EXPECT_EQ(slider->value(), 7.25f);
    slider->SetWholeNumbers(true); // 7.25 rounds to 7: a change
    slider->SetMaxValue(6.0f);     // 7 no longer fits: 6
    slider->SetValue(-3.0f);       // below the minimum: 0
    slider->SetValue(std::nanf("")); // not a number: the minimum, already there
    EXPECT_THAT(heard, ElementsAre(5.0f, 7.0f, 6.0f, 0.0f));
    EXPECT_EQ(slider->normalizedValue(), 0.0f);

    // A range of zero width reads 0 normalised rather than dividing by zero.
    slider->SetMinValue(6.0f);
    EXPECT_EQ(slider->value(), 6.0f);
    EXPECT_EQ(slider->normalizedValue(), 0.0f);
}

TEST_F(Widgets, SliderFillAndHandleFollowTheValueAndTheHandleIsGrabbedWhereTouched) {
    SceneObject* o = MakePanel(canvas, "Slider", {100, 300, 400, 20});
    auto* slider = o->AddComponent<Slider>();
    RectTransform* fill = StretchInto(o, "Fill", {0, 0}, {1, 1});
    fill->sceneObject().AddComponent<Image>();
    RectTransform* handle = StretchInto(o, "Handle", {0, 0}, {0, 1});
    handle->SetSizeDelta({20, 0});
    handle->sceneObject().AddComponent<Image>();
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->SetMaxValue(10.0f);
    slider->SetValue(2.5f);
    EXPECT_EQ(fill->anchorMax(), Vector2(0.25f, 1.0f));
    EXPECT_EQ(handle->anchorMin().x, 0.25f);
    EXPECT_NEAR(handle->ScreenRect().center().x, 200.0f, 1e-3f);

    // Taking the handle off its centre does not move the value; dragging 40 px moves it by 1.
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    Press({206, 310});
    EXPECT_THAT(heard, IsEmpty());
    DragTo({246, 310});
    Release({246, 310});
    EXPECT_NEAR(slider->value(), 3.5f, 1e-4f);
    ASSERT_EQ(heard.size(), 1u);

    // Right to left: the right end is the minimum.
    slider->direction = Slider::Direction::RightToLeft;
    Click({495, 310});
    EXPECT_NEAR(slider->value(), 0.125f, 1e-3f);
    EXPECT_EQ(fill->anchorMin().x, 1.0f - slider->normalizedValue());
    EXPECT_EQ(fill->anchorMax().x, 1.0f);
}

TEST_F(Widgets, ToggleFlipsOnClickAndShowsItsCheckmark) {
    SceneObject* o = MakePanel(canvas, "Toggle", {100, 100, 30, 30});
    auto* toggle = o->AddComponent<Toggle>();
    Image* check = StretchInto(o, "Check", {0, 0}, {1, 1})->sceneObject().AddComponent<Image>();
    toggle->graphic = check;
    std::vector<bool> heard;
    toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
    Frame();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(check->crossFadeAlpha(), 1.0f);

    Click({115, 115});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(check->crossFadeAlpha(), 0.0f);
    Click({115, 115});
    toggle->SetIsOn(true);            // already on: nobody told
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_THAT(heard, ElementsAre(false, true));

    toggle->interactable = false;
    Click({115, 115});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(Widgets, TogglesInAGroupKeepOneOn) {
    ToggleGroup* group = SceneObject::Create("Group")->AddComponent<ToggleGroup>();
    Toggle* toggles[3];
    std::vector<std::string> heard;
    for (int i = 0; i < 3; ++i) {
        SceneObject* o = MakePanel(canvas, "T" + std::to_string(i), {100.0f + 50.0f * i, 100, 30, 30});
        toggles[i] = o->AddComponent<Toggle>();
        toggles[i]->SetIsOnWithoutNotify(false);
        toggles[i]->SetGroup(group);
        toggles[i]->onValueChanged.AddListener([&heard, i](bool on) { heard.push_back("T" + std::to_string(i) + (on ? " on" : " off")); });
    }
    Frame(); // the group starts with its first member on
    EXPECT_TRUE(toggles[0]->isOn());
    heard.clear();

    Click({165, 115});
    EXPECT_THAT(heard, ElementsAre("T0 off", "T1 on"));
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[1]->isOn());

    // The one that is on cannot be clicked off, nor switched off in code.
    heard.clear();
    Click({165, 115});
    toggles[1]->SetIsOn(false);
    EXPECT_THAT(heard, IsEmpty());
    EXPECT_TRUE(toggles[1]->isOn());

    // Code switching another on moves the choice too.
    toggles[2]->SetIsOn(true);
    EXPECT_THAT(heard, ElementsAre("T1 off", "T2 on"));

    // With switch-off allowed the last one can go.
    heard.clear();
    group->allowSwitchOff = true;
    Click({215, 115});
    EXPECT_THAT(heard, ElementsAre("T2 off"));
    EXPECT_FALSE(group->AnyTogglesOn());

    // Leaving the group frees a toggle from it.
    toggles[0]->SetGroup(nullptr);
    toggles[0]->SetIsOn(true);
    toggles[1]->SetIsOn(true);
    EXPECT_TRUE(toggles[0]->isOn());
    EXPECT_EQ(group->toggles().size(), 2u);
}

struct DropdownTest : Widgets {
    void SetUp() override {
        Widgets::SetUp();
        SceneObject* o = MakePanel(canvas, "Quality", {300, 300, 200, 30});
        dropdown = o->AddComponent<Dropdown>();
        RectTransform* captionRect = StretchInto(o, "Caption", {0, 0}, {1, 1});
        caption = captionRect->sceneObject().AddComponent<Text>();
        dropdown->captionText = caption;
        dropdown->AddOptions({"Low", "Medium", "High", "Ultra"});
        dropdown->onValueChanged.AddListener([this](int v) { heard.push_back(v); });
        Frame();
    }
    // Where option i of the open list is: the list hangs under the widget.
    Vector2 Item(int i) const { return {400.0f, 300.0f - 2.0f - 15.0f - 30.0f * i}; }
    Dropdown* dropdown = nullptr;
    Text* caption = nullptr;
    std::vector<int> heard;
};

TEST_F(DropdownTest, ChoosingAnItemChangesTheValueOnce) {
    EXPECT_EQ(caption->text, "Low");
    Click({400, 315});
    ASSERT_TRUE(dropdown->IsExpanded());
    ASSERT_NE(dropdown->listObject(), nullptr);
    EXPECT_EQ(dropdown->listObject()->transform().childCount(), 4);

    Click(Item(2));
    EXPECT_THAT(heard, ElementsAre(2));
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text, "High");
    EXPECT_FALSE(dropdown->IsExpanded());

    // The same choice again tells nobody.
    Click({400, 315});
    Click(Item(2));
    EXPECT_THAT(heard, ElementsAre(2));

    // A click beside the open list closes it and reaches nothing beneath.
    SceneObject* under = MakePanel(canvas, "Under", {0, 0, 100, 100});
    int underClicks = 0;
    under->AddComponent<Button>()->onClick.AddListener([&] { ++underClicks; });
    Click({400, 315});
    Click({50, 50});
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(underClicks, 0);
    EXPECT_THAT(heard, ElementsAre(2));
    Click({50, 50});
    EXPECT_EQ(underClicks, 1);
}

TEST_F(DropdownTest, ValueSettersClampAndOnlyNotifyWhenAsked) {
    dropdown->SetValueWithoutNotify(1);
    EXPECT_EQ(caption->text, "Medium");
    dropdown->SetValue(9);
    dropdown->SetValue(-4);
    EXPECT_THAT(heard, ElementsAre(3, 0));
    dropdown->ClearOptions();
    EXPECT_EQ(caption->text, "");
    Click({400, 315});
    EXPECT_TRUE(dropdown->IsExpanded()); // an empty list opens and closes like any other
    Click({50, 50});
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_THAT(heard, ElementsAre(3, 0));
}

TEST_F(DropdownTest, TheListOpensAboveWhenThereIsNoRoomBelow) {
    dropdown->GetComponent<RectTransform>()->SetAnchoredPosition({400, 25});
    Click({400, 25});
    ASSERT_TRUE(dropdown->IsExpanded());
    const Rect list = dropdown->listObject()->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(list.yMin(), 40.0f, 1e-3f);
    // Disabling the widget closes its list.
    dropdown->SetEnabled(false);
    EXPECT_FALSE(dropdown->IsExpanded());
}
