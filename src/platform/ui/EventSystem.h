#pragma once
#include "platform/core/Component.h"
#include "platform/math/Vector2.h"
#include "platform/ui/PointerEventData.h"

#include <array>

namespace engine {

class SceneObject;
struct PointerSample;

// Turns pointer samples into UI events: enter and exit, down, up, click,
// begin-drag, drag and end-drag, each delivered to the topmost raycast target
// (or the nearest object above it that handles the event). Pointers are
// independent: every touch and the mouse has its own press, drag and click.
//
// Devices and tests feed samples with the static SubmitPointer; the current
// event system (the most recently enabled one) turns them into events at the
// start of the next frame, in the order they came. A scene may hold several
// (the creator's UI and the vehicle's each bring one): enabling one makes it
// current, and the one it replaces lets go of its pointers (releases without
// clicks, exits); disabling the current one hands over to the most recently
// enabled of the others. A scene without an event system gets no UI events. Positions are screen pixels with the origin at
// the lower left and y up (an SDL position becomes (x, height - y)).
class EventSystem : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "EventSystem"; }
    static constexpr int kMousePointerId = -1;
    static constexpr int kMaxPointers = 16; // the mouse and up to 15 touches at once

    float pixelDragThreshold = 10.0f; // pixels a press must travel before it becomes a drag
    float doubleClickTime = 0.3f;     // seconds between clicks that count as one multi-click

    // The event system that handles pointers now, or null.
    static EventSystem* Current();

    // A sample of one pointer: where it is and whether it is pressed. Send one
    // on every change (or every frame); a press and release within a frame
    // still click. `button` says which mouse button pressed.
    static void SubmitPointer(int pointerId, Vector2 position, bool pressed, PointerButton button = PointerButton::Left);
    // A touch that ended: released where it last was, then forgotten.
    static void RemovePointer(int pointerId);
    // Drops samples not handled yet (a lost window focus).
    static void ClearPendingPointers();
    // Back to no input at all: no samples, no mouse seen, nothing captured (a new run).
    static void ResetPointerInput();
    // While set, new mouse presses are kept from the UI (the developer overlay has the mouse).
    static void SetMouseCaptured(bool captured);
    // Where the mouse last was and whether it is pressed, as submitted (for the overlay).
    static Vector2 LastMousePosition();
    static bool LastMousePressed();
    static bool HasMouse(); // a mouse sample has been submitted

    // The topmost raycast target at a screen point, over every canvas.
    static SceneObject* RaycastAt(Vector2 screenPoint);

    // The state of a pointer this system has seen, or null.
    const PointerEventData* PointerData(int pointerId) const;
    // The raycast target under a pointer at its last sample, or null.
    SceneObject* PointerHit(int pointerId) const;
    bool IsPointerOverObject(int pointerId = kMousePointerId) const { return PointerHit(pointerId) != nullptr; }

    // Handles every pending sample (the UI system calls it as the frame begins).
    void ProcessPending();

    void OnEnable() override;
    void OnDisable() override;
    void Describe(FieldVisitor& v) override;

private:
    struct Slot {
        bool used = false;
        bool pressed = false;
        bool seen = false; // has a position
        float lastClickTime = -1.0f;
        Ref<SceneObject> lastClickObject;
        PointerEventData data;
    };
    void Handle(const PointerSample& s);
    Slot* Find(int pointerId);
    const Slot* Find(int pointerId) const;
    Slot* Allocate(int pointerId);
    void Press(Slot& slot);
    void Drag(Slot& slot);
    void Release(Slot& slot, bool allowClick);
    void EnterExit(PointerEventData& e, SceneObject* now);
    void LetGo();

    std::array<Slot, kMaxPointers> slots_;
};

} // namespace engine
