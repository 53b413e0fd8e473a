/*
 * Turns queued pointer samples into enter, exit, press, drag, release and click calls on scene
 * components. SubmitPointer and RemovePointer only queue; ProcessPending later takes the samples
 * in order, and Handle finds the pointer's slot, raycasts and compares the new state with the
 * slot's to decide which events to raise. Targets are found by climbing from the hit object to the
 * nearest one with a suitable handler. The queue and mouse state are shared by the process, while
 * slots belong to each EventSystem, and the one enabled last is the current one.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/ui/CanvasTree.h"
#include "platform/ui/PointerHandlers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

// One queued reading of a pointer. With `remove` set, only the id matters.
struct PointerSample {
    int pointerId;
    Vector2 position;
    bool pressed;
    PointerButton button;
    bool remove;
};

namespace {

constexpr std::size_t kQueueCapacity = 256;

std::vector<EventSystem*>& Enabled() {
    static std::vector<EventSystem*> v = [] {
        std::vector<EventSystem*> x;
        x.reserve(8);
        return x;
    }();
    return v;
}

bool g_mouseCaptured = false;
Vector2 g_mousePosition;
bool g_mousePressed = false;
bool g_mouseSeen = false;
bool g_overflowReported = false;

// The nearest object, from `o` up, with an active and enabled component implementing I.
template <class I>
SceneObject* HandlerFor(SceneObject* o) {
    // Climbing lets a hit on a child, such as a button's label, reach the handler on its parent.
    // Disabled components are passed over, so the search continues above them.
    for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->sceneObject().components())
            if (c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get())) return &t->sceneObject();
    }
    return nullptr;
}

// Calls `fn` on every active, enabled component of `o` implementing I.
// Components added by a handler during the call wait for the next event.
template <class I, class F>
bool Execute(SceneObject* o, F&& fn) {
    if (!o) return false;
    bool handled = false;
    // The count is taken once, so additions wait, and the live size is checked as well in case a
    // handler removes components.
    const std::size_t count = o->components().size();
    for (std::size_t i = 0; i < count && i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (!c->IsActiveAndEnabled()) continue;
        if (I* h = dynamic_cast<I*>(c)) {
            fn(*h);
            handled = true;
        }
    }
    return handled;
}

// Walks up from `a` to the first transform that `b` also lies under. Null when either is null or
// they share no root.
SceneObject* CommonAncestor(SceneObject* a, SceneObject* b) {
    if (!a || !b) return nullptr;
    for (Transform* x = &a->transform(); x; x = x->parent())
        if (b->transform().IsChildOf(*x)) return &x->sceneObject();
    return nullptr;
}

std::vector<PointerSample>& Queue() {
    static std::vector<PointerSample> q = [] {
        std::vector<PointerSample> v;
        v.reserve(kQueueCapacity);
        return v;
    }();
    return q;
}

void Push(const PointerSample& s) {
    auto& q = Queue();
    if (q.size() < kQueueCapacity) {
        q.push_back(s);
        return;
    }
    // Full: a pointer that only moved replaces its own last move; anything else is dropped.
    PointerSample& last = q.back();
    // Only the newest entry is compared. Both samples must have the same pressed state, so merging
    // cannot hide a press or a release.
    if (last.pointerId == s.pointerId && last.pressed == s.pressed && !last.remove && !s.remove) {
        last.position = s.position;
        return;
    }
    // Logged once until ProcessPending or ClearPendingPointers resets the flag, so a flood of
    // input does not flood the log.
    if (!g_overflowReported) {
        g_overflowReported = true;
        Log::Error("EventSystem: more than 256 pointer samples in one frame; the rest are dropped");
    }
}
} // namespace

EventSystem* EventSystem::Current() {
    auto& v = Enabled();
    // The list is in order of enabling, so when the last one is disabled the one before it takes
    // over.
    return v.empty() ? nullptr : v.back();
}

// Drops positions that are not finite. The mouse state is stored here rather than in
// ProcessPending, so LastMousePosition is up to date before the sample is processed and even if
// the queue is full.
void EventSystem::SubmitPointer(int pointerId, Vector2 position, bool pressed, PointerButton button) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
    if (pointerId == kMousePointerId) {
        g_mousePosition = position;
        g_mousePressed = pressed;
        g_mouseSeen = true;
    }
    Push({pointerId, position, pressed, button, false});
}

void EventSystem::RemovePointer(int pointerId) { Push({pointerId, Vector2(), false, PointerButton::Left, true}); }

void EventSystem::ClearPendingPointers() {
    Queue().clear();
    g_overflowReported = false;
}

// The last position is kept; HasMouse returning false is the sign that it should not be relied on.
void EventSystem::ResetPointerInput() {
    ClearPendingPointers();
    g_mouseSeen = false;
    g_mousePressed = false;
    g_mouseCaptured = false;
}

void EventSystem::SetMouseCaptured(bool captured) { g_mouseCaptured = captured; }
Vector2 EventSystem::LastMousePosition() { return g_mousePosition; }
bool EventSystem::LastMousePressed() { return g_mousePressed; }
bool EventSystem::HasMouse() { return g_mouseSeen; }

SceneObject* EventSystem::RaycastAt(Vector2 screenPoint) { return CanvasTree::Raycast(screenPoint); }

EventSystem::Slot* EventSystem::Find(int pointerId) {
    for (Slot& s : slots_)
        if (s.used && s.data.pointerId == pointerId) return &s;
    return nullptr;
}

const EventSystem::Slot* EventSystem::Find(int pointerId) const {
    for (const Slot& s : slots_)
        if (s.used && s.data.pointerId == pointerId) return &s;
    return nullptr;
}

EventSystem::Slot* EventSystem::Allocate(int pointerId) {
    for (Slot& s : slots_) {
        if (s.used) continue;
        // Starts from a fresh slot, so a new pointer inherits no press, hover or click history.
        s = Slot();
        s.used = true;
        s.data.pointerId = pointerId;
        return &s;
    }
    return nullptr;
}

const PointerEventData* EventSystem::PointerData(int pointerId) const {
    const Slot* s = Find(pointerId);
    return s ? &s->data : nullptr;
}

SceneObject* EventSystem::PointerHit(int pointerId) const {
    const Slot* s = Find(pointerId);
    return s ? s->data.pointerCurrentRaycast.Get() : nullptr;
}

void EventSystem::ProcessPending() {
    // Handlers may submit samples of their own; those wait for the next frame.
    auto& q = Queue();
    const std::size_t count = q.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A copy, because a handler that submits a sample can change the queue, and when it is
        // full even overwrite the last entry in place.
        const PointerSample s = q[i];
        Handle(s);
    }
    // Removes only the samples counted at the start, leaving those that handlers added. The min
    // covers a queue that was cleared meanwhile.
    q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(std::min(count, q.size())));
    g_overflowReported = false;
}

void EventSystem::Handle(const PointerSample& s) {
    Slot* slot = Find(s.pointerId);
    if (!slot) {
        if (s.remove) return;
        slot = Allocate(s.pointerId);
        if (!slot) return; // more fingers than slots: the extra ones are ignored
    }
    PointerEventData& e = slot->data;
    if (s.remove) {
        // A pointer removed while pressed counts as a normal release, so it can still click what
        // it last hit.
        if (slot->pressed) Release(*slot, true);
        EnterExit(e, nullptr);
        *slot = Slot();
        return;
    }
    // While the mouse is captured, a new press is read as a plain move. A press that began before
    // the capture keeps its real state, so it can be dragged and released as usual.
    const bool pressed = s.pressed && !(s.pointerId == kMousePointerId && g_mouseCaptured && !slot->pressed);
    // The first sample of a pointer has no previous position, so its delta is zero rather than a
    // jump from the origin.
    e.delta = slot->seen ? s.position - e.position : Vector2::Zero();
    e.position = s.position;
    slot->seen = true;
    SceneObject* hit = CanvasTree::Raycast(s.position);
    e.pointerCurrentRaycast.Reset(hit);
    // Runs before the press, so an object is entered before it is pressed, also for a touch whose
    // first sample is already down.
    EnterExit(e, hit);
    if (pressed && !slot->pressed) {
        e.button = s.button;
        e.delta = Vector2::Zero();
        Press(*slot);
    } else if (slot->pressed && e.delta != Vector2::Zero()) {
        // A sample that both moves and releases gets here first, so the drag reaches the final
        // position before Release ends it.
        Drag(*slot);
    }
    if (!pressed && slot->pressed) Release(*slot, true);
}

// Fixes the targets for the whole press: later events go to the objects stored here, even after
// the pointer has left them. The down handlers run last, when all the event data is filled in.
void EventSystem::Press(Slot& slot) {
    PointerEventData& e = slot.data;
    slot.pressed = true;
    e.eligibleForClick = true;
    e.dragging = false;
    e.useDragThreshold = true;
    e.pressPosition = e.position;
    SceneObject* hit = e.pointerCurrentRaycast.Get();
    e.rawPointerPress.Reset(hit);
    SceneObject* down = HandlerFor<IPointerDownHandler>(hit);
    SceneObject* click = HandlerFor<IPointerClickHandler>(hit);
    const float now = Time::unscaledTime();
    // The time runs from the last completed click to this press, and the object must be the same.
    // If doubleClickTime were 0.3, a press 0.2 s after a click would count 2, and one 0.4 s after
    // it would count 1 again. Unscaled time keeps this working while the game is paused.
    if (click && slot.lastClickObject.Get() == click && now - slot.lastClickTime < doubleClickTime) {
        ++e.clickCount;
    } else {
        e.clickCount = 1;
    }
    // Without a down handler the click target stands in, so it still receives the pointer-up.
    e.pointerPress.Reset(down ? down : click);
    e.pointerClick.Reset(click);
    SceneObject* drag = HandlerFor<IDragHandler>(hit);
    e.pointerDrag.Reset(drag);
    // One handler that declines the threshold is enough to make the drag start at the first
    // movement.
    Execute<IDragHandler>(drag, [&](IDragHandler& h) {
        if (!h.UsesDragThreshold()) e.useDragThreshold = false;
    });
    Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
}

void EventSystem::Drag(Slot& slot) {
    PointerEventData& e = slot.data;
    SceneObject* drag = e.pointerDrag.Get();
    if (!drag) return;
    if (!e.dragging) {
        // Squared lengths avoid a square root. With a threshold of 10 pixels, a move of (6, 8)
        // gives 100, which is not below 100, so the drag begins.
        const float moved = (e.position - e.pressPosition).SqrMagnitude();
        const float threshold = pixelDragThreshold * pixelDragThreshold;
        if (e.useDragThreshold && moved < threshold) return;
        e.dragging = true;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    }
    // Another object takes the drag: the pressed one is let go and will not be clicked.
    if (SceneObject* press = e.pointerPress.Get(); press && press != drag) {
        // Clearing pointerPress below makes this happen once per drag. When the same object takes
        // both press and drag, this is skipped and the click stays possible.
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        e.eligibleForClick = false;
        e.pointerPress.Reset();
        e.rawPointerPress.Reset();
        e.pointerClick.Reset();
    }
    // Reads the target again, because the handlers called above may have changed it or destroyed
    // the object.
    Execute<IDragHandler>(e.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(e); });
}

// Calls go out in the order up, click, end of drag. LetGo passes false for allowClick, so a press
// cut short by switching off does not count as a click.
void EventSystem::Release(Slot& slot, bool allowClick) {
    PointerEventData& e = slot.data;
    // Cleared before any handler runs, so if one disables this EventSystem, LetGo does not release
    // the slot a second time.
    slot.pressed = false;
    Execute<IPointerUpHandler>(e.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    SceneObject* clickNow = HandlerFor<IPointerClickHandler>(e.pointerCurrentRaycast.Get());
    SceneObject* click = e.pointerClick.Get();
    // The handler found under the pointer now must be the one found at the press. Pressing a
    // button's label and releasing over its background still counts, since both climb to the
    // button.
    if (allowClick && click && click == clickNow && e.eligibleForClick) {
        slot.lastClickObject.Reset(click);
        slot.lastClickTime = Time::unscaledTime();
        Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
    if (e.dragging) Execute<IEndDragHandler>(e.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    e.eligibleForClick = false;
    e.dragging = false;
    e.pointerPress.Reset();
    e.rawPointerPress.Reset();
    e.pointerClick.Reset();
    e.pointerDrag.Reset();
}

// Notifies only the objects whose hover state changes. Moving from A/B to A/C sends exit to B and
// enter to C, while A hears nothing; with `now` null, everything up to the root is exited.
void EventSystem::EnterExit(PointerEventData& e, SceneObject* now) {
    SceneObject* before = e.pointerEnter.Get();
    if (before == now) return;
    SceneObject* common = CommonAncestor(before, now);
    for (Transform* t = before ? &before->transform() : nullptr; t && &t->sceneObject() != common; t = t->parent())
        Execute<IPointerExitHandler>(&t->sceneObject(), [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    // Switched between the two walks, so exit handlers still see the old object in pointerEnter
    // and enter handlers see the new one.
    e.pointerEnter.Reset(now);
    for (Transform* t = now ? &now->transform() : nullptr; t && &t->sceneObject() != common; t = t->parent())
        Execute<IPointerEnterHandler>(&t->sceneObject(), [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void EventSystem::OnEnable() {
    auto& v = Enabled();
    EventSystem* before = v.empty() ? nullptr : v.back();
    // Removing before adding keeps each system in the list once and moves it to the end, where
    // Current() looks.
    std::erase(v, this);
    v.push_back(this);
    // The one that was current hears no more pointers: it lets go as if switched off,
    // so it holds no stale press when it is current again.
    if (before && before != this) before->LetGo();
}

void EventSystem::OnDisable() {
    // Taken off the list first, so handlers called by LetGo already see the next system as
    // current.
    std::erase(Enabled(), this);
    LetGo();
}

void EventSystem::LetGo() {
    // Whatever was held is released without a click, so joysticks and buttons do not stay pressed.
    for (Slot& s : slots_) {
        if (!s.used) continue;
        if (s.pressed) Release(s, false);
        // Ends the hover as well, so no object is left believing that the pointer is over it.
        EnterExit(s.data, nullptr);
        s = Slot();
    }
}

void EventSystem::Describe(FieldVisitor& v) {
    Visit(v, "pixelDragThreshold", pixelDragThreshold);
    Visit(v, "doubleClickTime", doubleClickTime);
}

} // namespace engine
