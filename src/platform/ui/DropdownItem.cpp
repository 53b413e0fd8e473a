/*
 * Passes a left click, with the stored index, to the owning drop-down if there still is one.
 */
#include "platform/ui/DropdownItem.h"

#include "platform/ui/Dropdown.h"
#include "platform/ui/PointerEventData.h"

namespace engine {

void DropdownItem::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    if (Dropdown* d = owner.Get()) d->OnItemChosen(index);
}

} // namespace engine
