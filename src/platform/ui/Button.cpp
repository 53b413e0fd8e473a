/*
 * Sends left clicks and direct Press calls through the same CanAct check, so onClick listeners
 * hear neither while the button cannot act.
 */
#include "platform/ui/Button.h"

#include "platform/core/Reflect.h"
#include "platform/ui/PointerEventData.h"

namespace engine {

void Button::Press() {
    if (!CanAct()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    Press();
}

void Button::Describe(FieldVisitor& v) {
    Selectable::Describe(v);
    Visit(v, "onClick", onClick);
    VisitOperation(v, "Press", this, &Button::Press);
}

} // namespace engine
