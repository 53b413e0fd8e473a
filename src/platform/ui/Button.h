#pragma once
#include "platform/core/SerializedEvent.h"
#include "platform/ui/Selectable.h"

namespace engine {

// Calls its listeners when clicked with the primary button while interactable.
class Button : public Selectable, public IPointerClickHandler {
public:
    static constexpr const char* TypeNameStatic() { return "Button"; }

    SerializedEvent<> onClick;

    // What a click does, callable from code (does nothing when not interactable).
    void Press();

    void OnPointerClick(PointerEventData& e) override;
    void Describe(FieldVisitor& v) override;
};

} // namespace engine
