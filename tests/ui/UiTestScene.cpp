/*
 * Implements the shared fixture of the UI tests: it starts an engine with a UI system and an event
 * system, builds canvases and panels, and plays pointer input. The pointer helpers submit samples
 * to the event system and then tick the engine, so their effects can be checked as soon as they
 * return. Recorder components write the events they receive to one process-wide log, which SetUp
 * empties for each test.
 */
#include "UiTestScene.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DeveloperOverlay.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace {

class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler {
public:
    static constexpr const char* TypeNameStatic() { return "UiTestRecorder"; }
    void OnPointerEnter(PointerEventData&) override { Note("Enter"); }
    void OnPointerExit(PointerEventData&) override { Note("Exit"); }
    void OnPointerDown(PointerEventData&) override { Note("Down"); }
    void OnPointerUp(PointerEventData&) override { Note("Up"); }
    void OnPointerClick(PointerEventData&) override { Note("Click"); }

protected:
    void Note(const char* what) { EventLog().push_back(sceneObject().name() + "." + what); }
};

// The drag interfaces sit in a separate class so that a test can also have an object that takes
// pointer events but is no drag handler.
class DragRecorder : public Recorder, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    static constexpr const char* TypeNameStatic() { return "UiTestDragRecorder"; }
    void OnBeginDrag(PointerEventData&) override { Note("BeginDrag"); }
    void OnDrag(PointerEventData&) override { Note("Drag"); }
    void OnEndDrag(PointerEventData&) override { Note("EndDrag"); }
};

} // namespace

// The list is created on first use and shared by all tests in the process.
std::vector<std::string>& EventLog() {
    static std::vector<std::string> log;
    return log;
}

Component* AddRecorder(SceneObject* o, bool dragHandler) {
    if (dragHandler) return o->AddComponent<DragRecorder>();
    return o->AddComponent<Recorder>();
}

// Fixtures that override this call it first, then change the screen size or add objects, since the
// engine is created here.
void UiTest::SetUp() {
    Screen::SetSize(800, 600);
    Log::ClearTail();
    EventLog().clear();
    DeveloperOverlay::SetVisible(false);
    engine = std::make_unique<Engine>();
    engine->AddSystem(&ui);
    events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
}

// The UI system is a member and outlives the engine, so it is unregistered before the engine goes.
// Overlay visibility and log echo are not fixture members, so they are put back for the next test.
void UiTest::TearDown() {
    engine->RemoveSystem(&ui);
    engine.reset();
    DeveloperOverlay::SetVisible(false);
    Log::SetEcho(true);
}

void UiTest::Frame(int frames) {
    for (int i = 0; i < frames; ++i) engine->Frame(1.0f / 60.0f);
}

SceneObject* UiTest::MakeCanvas(const std::string& name, int sortOrder) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<Canvas>()->sortOrder = sortOrder;
    return o;
}

// With the anchors at the parent's lower-left corner and a central pivot, the anchored position is
// the rect's centre. For example, {100, 100, 200, 50} gives size (200, 50) at (200, 125).
SceneObject* UiTest::MakePanel(SceneObject* parent, const std::string& name, Rect pixels, Color color) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().SetParent(&parent->transform(), false);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchors(Vector2::Zero(), Vector2::Zero());
    rt->SetPivot(Vector2(0.5f, 0.5f));
    rt->SetSizeDelta(pixels.size());
    rt->SetAnchoredPosition(pixels.center());
    o->AddComponent<Image>()->color = color;
    return o;
}

void UiTest::Press(Vector2 p, int id) {
    EventSystem::SubmitPointer(id, p, true);
    Frame();
}

// Sends the same sample as Press; it counts as a move only if this pointer id is already down.
void UiTest::DragTo(Vector2 p, int id) {
    EventSystem::SubmitPointer(id, p, true);
    Frame();
}

void UiTest::Hover(Vector2 p, int id) {
    EventSystem::SubmitPointer(id, p, false);
    Frame();
}

void UiTest::Release(Vector2 p, int id) {
    EventSystem::SubmitPointer(id, p, false);
    Frame();
}

// Takes steps + 2 frames: one for the press, one per move and one for the release. From x = 100 to
// 500 in 133 steps, each move is about 3 pixels.
void UiTest::DragPath(Vector2 from, Vector2 to, int steps, int id) {
    EventSystem::SubmitPointer(id, from, true);
    Frame();
    for (int i = 1; i <= steps; ++i) {
        // Starting at 1 avoids repeating the press position, and the last step has t = 1, so the
        // pointer reaches the end while still held.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        EventSystem::SubmitPointer(id, from + (to - from) * t, true);
        Frame();
    }
    EventSystem::SubmitPointer(id, to, false);
    Frame();
}

// Both samples are queued before the single tick, unlike Press followed by Release, which spreads
// them over two frames.
void UiTest::Click(Vector2 p, int id) {
    EventSystem::SubmitPointer(id, p, true);
    EventSystem::SubmitPointer(id, p, false);
    Frame();
}
