/*
 * Checks devices against a scheme's requirements, either one device alone or a whole set.
 */
#include "platform/input/InputControlScheme.h"

#include "platform/input/InputControlPath.h"
#include "platform/input/InputDevice.h"

namespace engine {
namespace {
// A requirement whose path does not parse matches no device.
bool Matches(const InputControlScheme::DeviceRequirement& r, const InputDevice& device) {
    InputControlPath path;
    std::string error;
    return InputControlPath::Parse(r.controlPath, path, error) && path.MatchesDevice(device);
}
} // namespace

bool InputControlScheme::SupportsDevice(const InputDevice& device) const {
    for (const DeviceRequirement& r : deviceRequirements)
        if (Matches(r, device)) return true;
    return false;
}

bool InputControlScheme::IsSatisfiedBy(const std::vector<InputDevice*>& devices) const {
    std::size_t i = 0;
    while (i < deviceRequirements.size()) {
        // A requirement and the alternatives that follow it form one group.
        std::size_t end = i + 1;
        while (end < deviceRequirements.size() && deviceRequirements[end].isOR) ++end;
        // A group is required as soon as one member is not optional, and any member's device
        // satisfies it. For "<Gamepad>" followed by "<Joystick>" marked isOR, either device will
        // do. Groups are checked separately, so one device may satisfy several, and an empty list
        // is satisfied.
        bool required = false, found = false;
        for (std::size_t r = i; r < end; ++r) {
            required = required || !deviceRequirements[r].isOptional;
            for (const InputDevice* d : devices)
                if (d && Matches(deviceRequirements[r], *d)) found = true;
        }
        if (required && !found) return false;
        i = end;
    }
    return true;
}

} // namespace engine
