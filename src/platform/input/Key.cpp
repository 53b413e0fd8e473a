/*
 * Translates between Key values and control names through one table indexed by the key's number.
 */
#include "platform/input/Key.h"

#include "platform/input/InputText.h"

#include <array>

namespace engine {
namespace {
// The order must be that of the Key enumerators. A surplus name fails to compile, but a missing
// one shifts the later names and leaves the last entry empty.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kNames = {
    "space", "enter", "tab", "backquote", "quote", "semicolon", "comma", "period", "slash", "backslash",
    "leftBracket", "rightBracket", "minus", "equals",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
    "u", "v", "w", "x", "y", "z",
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
    "leftShift", "rightShift", "leftAlt", "rightAlt", "leftCtrl", "rightCtrl", "leftMeta", "rightMeta",
    "contextMenu",
    "escape", "leftArrow", "rightArrow", "upArrow", "downArrow", "backspace", "pageDown", "pageUp", "home",
    "end", "insert", "delete", "capsLock", "numLock", "printScreen", "scrollLock", "pause",
    "numpadEnter", "numpadDivide", "numpadMultiply", "numpadPlus", "numpadMinus", "numpadPeriod",
    "numpadEquals",
    "numpad0", "numpad1", "numpad2", "numpad3", "numpad4", "numpad5", "numpad6", "numpad7", "numpad8",
    "numpad9",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
};
} // namespace

std::string_view KeyControlName(Key key) {
    const int i = static_cast<int>(key);
    // Key::None or a stray cast may lie outside the table, so both ends are checked and an empty
    // name is returned.
    if (i < 0 || i >= static_cast<int>(Key::Count)) return {};
    return kNames[static_cast<std::size_t>(i)];
}

// Searches in table order, ignoring case: "LEFTSHIFT" finds "leftShift". An unknown name gives
// Key::None.
Key KeyFromControlName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (inputtext::EqualsIgnoreCase(kNames[i], name)) return static_cast<Key>(i);
    return Key::None;
}

} // namespace engine
