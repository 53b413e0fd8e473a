#pragma once
#include <string>
#include <string_view>

namespace engine {

class InputDevice;

// A control path as bindings write it: "<Layout>{Usage}/control/child", e.g.
// "<Keyboard>/w", "<Gamepad>/leftStick/up", "<OculusTouchController>{RightHand}/trigger".
// The usage and the control part are optional ("<Keyboard>" names a device).
struct InputControlPath {
    std::string layout;  // "Keyboard"
    std::string usage;   // "RightHand", or empty
    std::string control; // "leftStick/up", or empty for a device path

    // Splits `text`; on malformed text returns false and says why in `error`.
    static bool Parse(std::string_view text, InputControlPath& out, std::string& error);
    // Parses and also checks that some layout has this control ("unknown layout ...",
    // "layout <Keyboard> has no control ...").
    static bool ParseKnown(std::string_view text, InputControlPath& out, std::string& error);

    // The device is of this layout (or counts as one) and carries the usage, if any.
    bool MatchesDevice(const InputDevice& device) const;
};

} // namespace engine
