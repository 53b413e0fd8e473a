/*
 * Turns pointer events into two flags, pressed and inside, and derives one visual state from them
 * and the interactable check. The handlers only record flags; the state is worked out on demand,
 * so a change of flag, colour or canvas group shows at the next RefreshTint. Disabling the
 * component clears both flags and refreshes the tint itself.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Mathf.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEventData.h"

namespace engine {

void ColorBlock::Describe(FieldVisitor& v) {
    Visit(v, "normalColor", normalColor);
    Visit(v, "highlightedColor", highlightedColor);
    Visit(v, "pressedColor", pressedColor);
    Visit(v, "disabledColor", disabledColor);
    Visit(v, "colorMultiplier", colorMultiplier);
}

bool Selectable::IsInteractable() const { return interactable && CanvasGroupState::Of(sceneObject()).interactable; }

// The order of the tests is the priority: Disabled hides a press, and a press hides a hover. The
// flags are kept while the widget is not interactable, so one that becomes interactable under a
// held pointer shows Pressed at once.
Selectable::State Selectable::CurrentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (pointerDown_) return State::Pressed;
    if (pointerInside_) return State::Highlighted;
    return State::Normal;
}

void Selectable::RefreshTint() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    Color tint = colors.normalColor;
    switch (CurrentState()) {
    case State::Normal: break;
    case State::Highlighted: tint = colors.highlightedColor; break;
    case State::Pressed: tint = colors.pressedColor; break;
    case State::Disabled: tint = colors.disabledColor; break;
    }
    // A multiplier below 1 counts as 1, so a zero in the data cannot black out the graphic. Alpha
    // is scaled too: a disabled alpha of 0.5 with multiplier 2 gives 1.0.
    const float m = Mathf::Clamp(colors.colorMultiplier, 1.0f, 5.0f);
    g->SetCrossFadeColor(Color(tint.r * m, tint.g * m, tint.b * m, tint.a * m));
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    pointerDown_ = true;
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    pointerDown_ = false;
}

void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::Start() { CheckUnderCanvas(*this, problem_); }

void Selectable::OnDisable() {
    // The flags are cleared before the refresh; otherwise the pressed or highlighted tint would
    // stay on the graphic and return when the widget is enabled again.
    pointerDown_ = false;
    pointerInside_ = false;
    RefreshTint();
}

void Selectable::Describe(FieldVisitor& v) {
    Visit(v, "interactable", interactable);
    Visit(v, "targetGraphic", targetGraphic);
    Visit(v, "colors", colors);
}

} // namespace engine
