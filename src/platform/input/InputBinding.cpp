/*
 * Tests a binding against a mask: the fields the mask fills in must agree, ignoring case, and its
 * empty fields accept anything.
 */
#include "platform/input/InputBinding.h"

#include "platform/input/InputText.h"

namespace engine {

// With an empty group, no field of the mask is set, so it matches every binding.
InputBinding InputBinding::MaskByGroup(std::string group) {
    InputBinding mask;
    mask.groups = std::move(group);
    return mask;
}

bool InputBinding::Matches(const InputBinding& mask) const {
    if (!mask.name.empty() && !inputtext::EqualsIgnoreCase(mask.name, name)) return false;
    if (!mask.id.empty() && !inputtext::EqualsIgnoreCase(mask.id, id)) return false;
    if (!mask.path.empty() && !inputtext::EqualsIgnoreCase(mask.path, path)) return false;
    if (!mask.action.empty() && !inputtext::EqualsIgnoreCase(mask.action, action)) return false;
    if (!mask.groups.empty()) {
        bool any = false;
        std::string_view list = mask.groups;
        // One hit is enough: "Gamepad; Touch" tries "Gamepad", then the trimmed "Touch". Blank
        // entries are skipped, so a mask of just ";" matches nothing.
        while (!list.empty() && !any) {
            const std::size_t end = list.find(';');
            const std::string_view g = inputtext::Trim(list.substr(0, end));
            if (!g.empty() && inputtext::ListContains(groups, g)) any = true;
            if (end == std::string_view::npos) break;
            list.remove_prefix(end + 1);
        }
        if (!any) return false;
    }
    return true;
}

} // namespace engine
