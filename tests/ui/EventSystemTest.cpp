// Pointer sequences through real canvases: which object gets which event.
#include "UiTestScene.h"

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <gmock/gmock.h>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Two overlapping panels on one canvas, Back first (so Front draws on top).
struct Overlap : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas("Canvas");
        back = MakePanel(canvas, "Back", {100, 100, 200, 200});
        front = MakePanel(canvas, "Front", {200, 200, 200, 200});
        AddRecorder(back);
        AddRecorder(front);
    }
    SceneObject* canvas = nullptr;
    SceneObject* back = nullptr;
    SceneObject* front = nullptr;
    const Vector2 both{250, 250};   // inside both
    const Vector2 backOnly{150, 150};
};

} // namespace

TEST_F(Overlap, TheLaterSiblingIsOnTop) {
    Click(both);
    EXPECT_THAT(EventLog(), ElementsAre("Front.Enter", "Front.Down", "Front.Up", "Front.Click"));

    EventLog().clear();
    Click(backOnly);
    EXPECT_THAT(EventLog(), ElementsAre("Front.Exit", "Back.Enter", "Back.Down", "Back.Up", "Back.Click"));

    // Moving Front before Back in the hierarchy puts Back on top.
    front->transform().SetSiblingIndex(0);
    EventLog().clear();
    Click(both);
    EXPECT_THAT(EventLog(), ElementsAre("Back.Down", "Back.Up", "Back.Click"));
}

TEST_F(Overlap, WhatDoesNotTakePointersLetsThemThrough) {
    struct Case {
        const char* name;
        void (*apply)(SceneObject& front);
    };
    const Case cases[] = {
        {"not a raycast target", [](SceneObject& f) { f.GetComponent<Image>()->raycastTarget = false; }},
        {"image disabled", [](SceneObject& f) { f.GetComponent<Image>()->SetEnabled(false); }},
        {"object inactive", [](SceneObject& f) { f.SetActive(false); }},
        {"canvas group that does not block", [](SceneObject& f) { f.AddComponent<CanvasGroup>()->blocksRaycasts = false; }},
        {"canvas group above that does not block",
         [](SceneObject& f) {
             SceneObject* holder = SceneObject::Create("Holder");
             holder->transform().SetParent(f.transform().parent(), false);
             holder->AddComponent<RectTransform>()->SetAnchors(Vector2::Zero(), Vector2::One());
             holder->GetComponent<RectTransform>()->SetSizeDelta(Vector2::Zero());
             holder->AddComponent<CanvasGroup>()->blocksRaycasts = false;
             f.transform().SetParent(&holder->transform(), false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.apply(*front);
        Click(both);
        EXPECT_THAT(EventLog(), ElementsAre("Back.Enter", "Back.Down", "Back.Up", "Back.Click"));
    }
}

TEST_F(UiTest, CanvasSortOrderBeatsSceneOrder) {
    SceneObject* low = MakeCanvas("Low", 0);
    SceneObject* high = MakeCanvas("High", 5);
    // High is created second but Low is moved after it: sort order still wins.
    low->transform().SetSiblingIndex(10);
    AddRecorder(MakePanel(high, "OnHigh", {100, 100, 100, 100}));
    AddRecorder(MakePanel(low, "OnLow", {100, 100, 100, 100}));
    Click({150, 150});
    EXPECT_THAT(EventLog(), ElementsAre("OnHigh.Enter", "OnHigh.Down", "OnHigh.Up", "OnHigh.Click"));

    // A nested canvas that overrides the sorting rises above both.
    SceneObject* popup = MakePanel(low, "Popup", {120, 120, 20, 20});
    auto* nested = popup->AddComponent<Canvas>();
    nested->overrideSorting = true;
    nested->sortOrder = 9;
    AddRecorder(popup);
    EventLog().clear();
    Click({130, 130});
    EXPECT_THAT(EventLog(), ElementsAre("OnHigh.Exit", "Popup.Enter", "Popup.Down", "Popup.Up", "Popup.Click"));

    // Without the override it belongs to Low's batch, under High again.
    nested->overrideSorting = false;
    EventLog().clear();
    Click({130, 130});
    EXPECT_THAT(EventLog(), ElementsAre("Popup.Exit", "OnHigh.Enter", "OnHigh.Down", "OnHigh.Up", "OnHigh.Click"));

    // A disabled canvas component hides its subtree from pointers.
    high->GetComponent<Canvas>()->SetEnabled(false);
    EventLog().clear();
    Click({150, 150});
    EXPECT_THAT(EventLog(), ElementsAre("OnHigh.Exit", "OnLow.Enter", "OnLow.Down", "OnLow.Up", "OnLow.Click"));
}

// A label over a button is the raycast target; the click belongs to the button.
TEST_F(UiTest, EventsBubbleToTheNearestHandlerAbove) {
    SceneObject* canvas = MakeCanvas("Canvas");
    SceneObject* buttonObject = MakePanel(canvas, "Button", {100, 100, 200, 60});
    auto* button = buttonObject->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    SceneObject* label = SceneObject::Create("Label");
    label->transform().SetParent(&buttonObject->transform(), false);
    label->AddComponent<Text>()->text = "OK";
    label->GetComponent<RectTransform>()->SetAnchors(Vector2::Zero(), Vector2::One());
    label->GetComponent<RectTransform>()->SetSizeDelta(Vector2::Zero());
    Frame();
    ASSERT_EQ(EventSystem::RaycastAt({200, 130}), label);

    Click({200, 130});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events->PointerHit(kTouch), label);
    // Every handler component on the object hears it, not just the first.
    auto* second = buttonObject->AddComponent<Button>();
    int secondClicks = 0;
    second->onClick.AddListener([&] { ++secondClicks; });
    Click({200, 130});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(secondClicks, 1);
}

TEST_F(Overlap, ClickNeedsTheReleaseOverThePressedObject) {
    Press(both);
    // Released over Back in the sample that moved there: Front was dragged there and
    // is let go, nobody is clicked.
    Hover(backOnly);
    EXPECT_THAT(EventLog(), ElementsAre("Front.Enter", "Front.Down", "Front.Exit", "Back.Enter", "Front.BeginDrag",
                                        "Front.Drag", "Front.Up", "Front.EndDrag"));

    // Leaving and coming back before the release still clicks.
    EventLog().clear();
    Press(both);
    DragTo(backOnly);
    DragTo(both);
    Release(both);
    EXPECT_THAT(EventLog(), ElementsAre("Back.Exit", "Front.Enter", "Front.Down", "Front.Exit", "Back.Enter",
                                        "Front.BeginDrag", "Front.Drag", "Back.Exit", "Front.Enter", "Front.Drag",
                                        "Front.Up", "Front.Click", "Front.EndDrag"));
}

TEST_F(Overlap, DragsStartPastTheThresholdAndEndOnRelease) {
    const PointerEventData* d = nullptr;
    Press(both);
    DragTo(both + Vector2(6, 0)); // within 10 px: still a press
    EXPECT_THAT(EventLog(), ElementsAre("Front.Enter", "Front.Down"));
    DragTo(both + Vector2(12, 0));
    DragTo(both + Vector2(20, 5));
    d = events->PointerData(kTouch);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->dragging);
    EXPECT_EQ(d->delta, Vector2(8, 5));
    EXPECT_EQ(d->pressPosition, both);
    Release(both + Vector2(20, 5));
    EXPECT_THAT(EventLog(), ElementsAre("Front.Enter", "Front.Down", "Front.BeginDrag", "Front.Drag", "Front.Drag",
                                        "Front.Up", "Front.Click", "Front.EndDrag"));
    EXPECT_FALSE(events->PointerData(kTouch)->dragging);
}

// A button on a draggable panel: dragging moves the panel and the button is not clicked.
TEST_F(UiTest, ADragTakenByAnotherObjectCancelsTheClick) {
    SceneObject* canvas = MakeCanvas("Canvas");
    SceneObject* panel = MakePanel(canvas, "Panel", {0, 0, 400, 400});
    AddRecorder(panel, true);
    SceneObject* buttonObject = MakePanel(panel, "Button", {100, 100, 100, 50});
    auto* button = buttonObject->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    DragPath({150, 125}, {150, 175}, 5);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->isPointerDown());
    // The first 10 px step reaches the threshold: five steps, five drags.
    EXPECT_THAT(EventLog(), ElementsAre("Panel.Enter", "Panel.BeginDrag", "Panel.Drag", "Panel.Drag", "Panel.Drag",
                                        "Panel.Drag", "Panel.Drag", "Panel.EndDrag"));
    // Without moving, the same press clicks.
    Click({150, 125});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, CanvasGroupsLockWidgetsButStillCoverWhatIsBeneath) {
    SceneObject* canvas = MakeCanvas("Canvas");
    SceneObject* beneath = MakePanel(canvas, "Beneath", {0, 0, 400, 400});
    auto* under = beneath->AddComponent<Button>();
    SceneObject* group = MakePanel(canvas, "Group", {0, 0, 400, 400}, Color::Clear());
    auto* cg = group->AddComponent<CanvasGroup>();
    SceneObject* buttonObject = MakePanel(group, "Button", {100, 100, 100, 50});
    auto* button = buttonObject->AddComponent<Button>();
    int clicks = 0, underClicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    under->onClick.AddListener([&] { ++underClicks; });

    struct Case {
        const char* name;
        bool interactable, blocks, groupEnabled;
        int clicks, underClicks;
    };
    const Case cases[] = {
        {"group open", true, true, true, 1, 0},
        {"not interactable: the button ignores it, and still covers the one beneath", false, true, true, 0, 0},
        {"not blocking: the click goes through to the button beneath", true, false, true, 0, 1},
        {"a disabled group has no say", false, false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cg->interactable = c.interactable;
        cg->blocksRaycasts = c.blocks;
        cg->SetEnabled(c.groupEnabled);
        clicks = underClicks = 0;
        Click({150, 125});
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(underClicks, c.underClicks);
        EXPECT_EQ(button->IsInteractable(), c.interactable || !c.groupEnabled);
    }
    // A group that ignores its parents is not locked by them.
    cg->SetEnabled(true);
    cg->interactable = false;
    cg->blocksRaycasts = true;
    buttonObject->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
    clicks = 0;
    Click({150, 125});
    EXPECT_EQ(clicks, 1);
}

// Two fingers on two controls, and the mouse, each with its own press and drag.
TEST_F(UiTest, SeveralPointersAtOnce) {
    SceneObject* canvas = MakeCanvas("Canvas");
    AddRecorder(MakePanel(canvas, "Left", {0, 0, 200, 200}));
    AddRecorder(MakePanel(canvas, "Right", {600, 0, 200, 200}));
    SceneObject* buttonObject = MakePanel(canvas, "Button", {300, 400, 200, 100});
    auto* button = buttonObject->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    EventSystem::SubmitPointer(0, {100, 100}, true);
    EventSystem::SubmitPointer(1, {700, 100}, true);
    Frame();
    EXPECT_THAT(EventLog(), ElementsAre("Left.Enter", "Left.Down", "Right.Enter", "Right.Down"));
    EventLog().clear();
    // Both move in one frame: each drag goes to its own control.
    EventSystem::SubmitPointer(0, {100, 150}, true);
    EventSystem::SubmitPointer(1, {650, 100}, true);
    Frame();
    EXPECT_THAT(EventLog(), ElementsAre("Left.BeginDrag", "Left.Drag", "Right.BeginDrag", "Right.Drag"));
    EXPECT_EQ(events->PointerData(0)->delta, Vector2(0, 50));
    EXPECT_EQ(events->PointerData(1)->delta, Vector2(-50, 0));
    // A finger that drags onto the other control keeps its own target.
    EventLog().clear();
    DragTo({650, 120}, 0);
    EXPECT_THAT(EventLog(), ElementsAre("Left.Exit", "Right.Enter", "Left.Drag"));
    // The mouse clicks the button meanwhile.
    EventLog().clear();
    Click({400, 450}, EventSystem::kMousePointerId);
    EXPECT_EQ(clicks, 1);
    // Lifting finger 1 ends only its drag; finger 0 still drags Left.
    EventSystem::RemovePointer(1);
    Frame();
    EXPECT_THAT(EventLog(), ElementsAre("Right.Up", "Right.Click", "Right.EndDrag", "Right.Exit"));
    EXPECT_EQ(events->PointerData(1), nullptr);
    EventLog().clear();
    DragTo({100, 100}, 0);
    EXPECT_THAT(EventLog(), ElementsAre("Right.Exit", "Left.Enter", "Left.Drag"));
    EventSystem::RemovePointer(0);
    Frame();
    // Released over what it pressed and dragged: that is a click too.
    EXPECT_THAT(EventLog(),
                ElementsAre("Right.Exit", "Left.Enter", "Left.Drag", "Left.Up", "Left.Click", "Left.EndDrag", "Left.Exit"));
}

TEST_F(UiTest, OnlyTheCurrentEventSystemDeliversAndLettingGoReleases) {
    SceneObject* canvas = MakeCanvas("Canvas");
    AddRecorder(MakePanel(canvas, "Panel", {0, 0, 200, 200}));
    SceneObject* second = SceneObject::Create("Second");
    auto* other = second->AddComponent<EventSystem>();
    EXPECT_EQ(EventSystem::Current(), other);
    Press({100, 100});
    EXPECT_NE(other->PointerData(kTouch), nullptr);
    EXPECT_EQ(events->PointerData(kTouch), nullptr);

    // Switching the current one off lets the press go; the first takes over.
    EventLog().clear();
    second->SetActive(false);
    EXPECT_THAT(EventLog(), ElementsAre("Panel.Up", "Panel.Exit"));
    EXPECT_EQ(EventSystem::Current(), events);

    // With no event system at all, samples are dropped, not kept for later.
    events->SetEnabled(false);
    EventLog().clear();
    Click({100, 100});
    events->SetEnabled(true);
    Frame();
    EXPECT_THAT(EventLog(), IsEmpty());
}

// The vehicle's UI and the creator's each bring an event system; which one
// hears the pointers follows which UI objects are switched on.
struct TwoUis : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        events->SetEnabled(false); // the fixture's own stays out of it
        vehicleUi = MakeCanvas("VehicleUI");
        AddRecorder(MakePanel(vehicleUi, "Gas", {0, 0, 200, 200}));
        vehicleEvents = Child(vehicleUi, "VehicleEvents")->AddComponent<EventSystem>();
        creatorUi = MakeCanvas("CreatorUI", 1);
        AddRecorder(MakePanel(creatorUi, "Place", {600, 0, 200, 200}));
        creatorEvents = Child(creatorUi, "CreatorEvents")->AddComponent<EventSystem>();
        creatorUi->SetActive(false); // creator mode starts off
        EventLog().clear();
    }
    SceneObject* Child(SceneObject* parent, const char* name) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetParent(&parent->transform(), false);
        return o;
    }
    SceneObject* vehicleUi = nullptr;
    SceneObject* creatorUi = nullptr;
    EventSystem* vehicleEvents = nullptr;
    EventSystem* creatorEvents = nullptr;
    const Vector2 gas{100, 100};
    const Vector2 place{700, 100};
};

TEST_F(TwoUis, SwitchingUisOnAndOffMovesThePointersToTheirEventSystem) {
    ASSERT_EQ(EventSystem::Current(), vehicleEvents);
    Press(gas);
    EXPECT_NE(vehicleEvents->PointerData(kTouch), nullptr);

    // Creator mode: the vehicle UI goes, the creator UI comes, mid-press.
    // The hidden button hears nothing more, and the release clicks nothing.
    EventLog().clear();
    vehicleUi->SetActive(false);
    creatorUi->SetActive(true);
    EXPECT_EQ(EventSystem::Current(), creatorEvents);
    Release(gas);
    EXPECT_THAT(EventLog(), IsEmpty());
    Click(place);
    EXPECT_THAT(EventLog(), ElementsAre("Place.Enter", "Place.Down", "Place.Up", "Place.Click"));
    EXPECT_NE(creatorEvents->PointerData(kTouch), nullptr);
    EXPECT_EQ(vehicleEvents->PointerData(kTouch), nullptr);

    // And back: the vehicle's event system takes the pointers again.
    creatorUi->SetActive(false);
    vehicleUi->SetActive(true);
    EXPECT_EQ(EventSystem::Current(), vehicleEvents);
    EventLog().clear();
    Click(gas);
    EXPECT_THAT(EventLog(), ElementsAre("Gas.Enter", "Gas.Down", "Gas.Up", "Gas.Click"));
    EXPECT_EQ(creatorEvents->PointerData(kTouch), nullptr);
}

TEST_F(TwoUis, TheLastEnabledIsCurrentAndTheOneItReplacesLetsGo) {
    // Both UIs on: the creator's, enabled last, is current; the vehicle's,
    // which held a press, lets it go at once and does not click later.
    Press(gas);
    creatorUi->SetActive(true);
    EXPECT_EQ(EventSystem::Current(), creatorEvents);
    EXPECT_THAT(EventLog(), ElementsAre("Gas.Enter", "Gas.Down", "Gas.Up", "Gas.Exit"));
    EXPECT_EQ(vehicleEvents->PointerData(kTouch), nullptr);
    EventSystem::RemovePointer(kTouch);
    Frame();
    EventLog().clear();
    Click(place);
    EXPECT_THAT(EventLog(), ElementsAre("Place.Enter", "Place.Down", "Place.Up", "Place.Click"));

    // The creator's switched off on its own (another system is in charge):
    // the vehicle's, still enabled, is current again with nothing stale.
    creatorEvents->sceneObject().SetActive(false);
    EXPECT_EQ(EventSystem::Current(), vehicleEvents);
    EventLog().clear();
    Click(gas);
    EXPECT_THAT(EventLog(), ElementsAre("Gas.Enter", "Gas.Down", "Gas.Up", "Gas.Click"));
    EXPECT_TRUE(vehicleEvents->IsPointerOverObject(kTouch));
}

TEST_F(UiTest, EventTriggerRoutesToListeners) {
    SceneObject* canvas = MakeCanvas("Canvas");
    SceneObject* wheel = MakePanel(canvas, "Wheel", {100, 100, 200, 200});
    auto* trigger = wheel->AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    trigger->AddListener(EventTriggerType::PointerDown, [&](const PointerEventData& e) { seen.push_back("down " + std::to_string(int(e.position.x))); });
    trigger->AddListener(EventTriggerType::Drag, [&](const PointerEventData& e) { seen.push_back("drag " + std::to_string(int(e.delta.x))); });
    trigger->AddListener(EventTriggerType::EndDrag, [&](const PointerEventData&) { seen.push_back("end"); });
    DragPath({150, 150}, {190, 150}, 2);
    EXPECT_THAT(seen, ElementsAre("down 150", "drag 20", "drag 20", "end"));
}

// A control that wires more handlers from inside one (a wheel that starts
// listening to drags once pressed) hears them from the next event on.
TEST_F(UiTest, EventTriggerEntriesAddedWhileRaisingHearTheNextEvent) {
    SceneObject* canvas = MakeCanvas("Canvas");
    SceneObject* wheel = MakePanel(canvas, "Wheel", {100, 100, 200, 200});
    auto* trigger = wheel->AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    trigger->AddListener(EventTriggerType::PointerDown, [&](const PointerEventData&) {
        seen.push_back("down");
        for (int i = 0; i < 8; ++i) // enough to move the entry list
            trigger->AddListener(EventTriggerType::PointerDown, [&](const PointerEventData&) { seen.push_back("late down"); });
    });
    Press({150, 150});
    EXPECT_THAT(seen, ElementsAre("down"));
    ASSERT_EQ(trigger->triggers.size(), 9u);
    Release({150, 150});
    seen.clear();
    trigger->triggers.resize(2); // the first and one late entry
    Press({150, 150});
    EXPECT_THAT(seen, ElementsAre("down", "late down"));
}
