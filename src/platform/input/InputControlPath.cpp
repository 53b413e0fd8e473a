/*
 * Splits a control path from left to right into layout, optional usage and optional control, and
 * matches the result against devices. Parse checks the form alone, while ParseKnown also asks the
 * layout tables whether the names exist.
 */
#include "platform/input/InputControlPath.h"

#include "platform/input/InputDevice.h"
#include "platform/input/InputLayout.h"
#include "platform/input/InputText.h"

namespace engine {

// "<Gamepad>{LeftHand}/leftStick/up" yields "Gamepad", "LeftHand" and "leftStick/up". After a
// failure, out may hold the pieces read before the error.
bool InputControlPath::Parse(std::string_view text, InputControlPath& out, std::string& error) {
    out = {};
    std::string_view s = inputtext::Trim(text);
    if (s.empty() || s.front() != '<') {
        error = "expected a path starting with <Layout>";
        return false;
    }
    const std::size_t close = s.find('>');
    if (close == std::string_view::npos) {
        error = "missing '>' after the layout name";
        return false;
    }
    out.layout = std::string(inputtext::Trim(s.substr(1, close - 1)));
    if (out.layout.empty()) {
        error = "empty layout name";
        return false;
    }
    s.remove_prefix(close + 1);
    if (!s.empty() && s.front() == '{') {
        const std::size_t end = s.find('}');
        if (end == std::string_view::npos) {
            error = "missing '}' after the usage";
            return false;
        }
        out.usage = std::string(inputtext::Trim(s.substr(1, end - 1)));
        if (out.usage.empty()) {
            error = "empty usage";
            return false;
        }
        s.remove_prefix(end + 1);
    }
    // A path may end here: it then names a whole device, and control stays empty.
    if (s.empty()) return true;
    if (s.front() != '/') {
        error = "expected '/' before the control name";
        return false;
    }
    s.remove_prefix(1);
    // Each name between slashes must have text, so "/", "/a/" and "/a//b" are all refused.
    if (s.empty() || s.front() == '/' || s.back() == '/' || s.find("//") != std::string_view::npos) {
        error = "empty control name";
        return false;
    }
    out.control = std::string(s);
    return true;
}

bool InputControlPath::ParseKnown(std::string_view text, InputControlPath& out, std::string& error) {
    if (!Parse(text, out, error)) return false;
    if (!InputLayout::IsKnownLayout(out.layout)) {
        error = "unknown layout <" + out.layout + ">";
        return false;
    }
    // A device path has no control to look up, so the layout check is enough for it.
    if (!out.control.empty() && !InputLayout::IsKnownControl(out.layout, out.control)) {
        error = "layout <" + out.layout + "> has no control \"" + out.control + "\"";
        return false;
    }
    return true;
}

// The layout test uses IsA rather than comparing names, so a path for a general layout can also
// match a device of a more specific one.
bool InputControlPath::MatchesDevice(const InputDevice& device) const {
    if (!device.layout().IsA(layout)) return false;
    return usage.empty() || device.HasUsage(usage);
}

} // namespace engine
