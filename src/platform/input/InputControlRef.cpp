/*
 * Builds the text path of a control from its device's layout name, its usage if set, and the
 * control's name.
 */
#include "platform/input/InputControlRef.h"

#include "platform/input/InputDevice.h"

namespace engine {

std::string InputControlRef::Path() const {
    if (!*this) return {};
    std::string s = "<" + device->layout().name() + ">";
    if (!device->usage().empty()) s += "{" + device->usage() + "}";
    return s + "/" + device->layout().control(control).name;
}

} // namespace engine
