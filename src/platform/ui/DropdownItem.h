#pragma once
#include "platform/core/Component.h"
#include "platform/ui/PointerHandlers.h"

namespace engine {

class Dropdown;

// A click target made by an open drop-down: an item, or the full-screen
// blocker that closes the list. Not meant for authoring.
class DropdownItem : public Component, public IPointerClickHandler {
public:
    static constexpr const char* TypeNameStatic() { return "DropdownItem"; }

    Ref<Dropdown> owner;
    int index = -1; // -1: the blocker

    void OnPointerClick(PointerEventData& e) override;
};

} // namespace engine
