#pragma once
#include "platform/core/Object.h"
#include "platform/math/Vector2.h"

namespace engine {

class SceneObject;

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

// What a pointer handler is told. One record per pointer lives in the event
// system and is handed to every handler of that pointer, so a handler may
// read what the press found (pointerPress, pointerDrag) or change
// useDragThreshold from a pointer-down handler. Positions are screen pixels,
// origin at the lower left, y up.
struct PointerEventData {
    int pointerId = 0;                // the mouse is EventSystem::kMousePointerId; touches 0, 1, ...
    Vector2 position;                 // where the pointer is now
    Vector2 delta;                    // movement since the previous sample, pixels
    Vector2 pressPosition;            // where the current press began
    PointerButton button = PointerButton::Left;
    bool dragging = false;            // a drag has begun (past the threshold)
    bool eligibleForClick = false;    // released over the press target, and no other object took the drag
    bool useDragThreshold = true;     // false: drag events start with the first movement
    int clickCount = 0;               // 1 for a click; counts quick repeats on the same object

    Ref<SceneObject> pointerCurrentRaycast; // topmost raycast target under the pointer, if any
    Ref<SceneObject> pointerEnter;          // object the pointer is over (what got the enter event)
    Ref<SceneObject> pointerPress;          // object that took the pointer-down
    Ref<SceneObject> rawPointerPress;       // raycast target at the press, handler or not
    Ref<SceneObject> pointerClick;          // object that will get the click if released over it
    Ref<SceneObject> pointerDrag;           // object that receives drag events of this press
};

} // namespace engine
