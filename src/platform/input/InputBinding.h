#pragma once
#include <string>
#include <string_view>

namespace engine {

// One binding as a definition writes it. Also serves as a binding mask: a mask
// matches a binding when every field the mask sets agrees with it (groups: the
// binding belongs to one of the mask's groups, separated by ';').
struct InputBinding {
    std::string name;         // composite parts: the part ("negative", "up")
    std::string id;
    std::string path;         // "<Keyboard>/w", a composite "1DAxis(minValue=0)", or empty
    std::string interactions; // "Press"
    std::string processors;   // "Scale(factor=5)"
    std::string groups;       // control schemes, "Keyboard Mouse;Gamepad"
    std::string action;       // the action's name in its map
    bool isComposite = false;
    bool isPartOfComposite = false;

    static InputBinding MaskByGroup(std::string group);
    bool Matches(const InputBinding& mask) const;
};

} // namespace engine
