#pragma once
#include "platform/input/InputBinding.h"

#include <string>
#include <vector>

namespace engine {

class InputDevice;

// A named set of devices a player uses together ("Keyboard Mouse", "Gamepad").
// Bindings name the scheme in their groups; masking by the binding group limits
// actions to that scheme.
class InputControlScheme {
public:
    struct DeviceRequirement {
        std::string controlPath; // "<Keyboard>"
        bool isOptional = false;
        bool isOR = false;       // an alternative to the requirement before it
    };

    std::string name;
    std::string bindingGroup;
    std::vector<DeviceRequirement> deviceRequirements;

    // The mask that keeps only this scheme's bindings.
    InputBinding BindingMask() const { return InputBinding::MaskByGroup(bindingGroup); }
    // Some requirement asks for a device of this kind.
    bool SupportsDevice(const InputDevice& device) const;
    // Every required device (or one of each group of alternatives) is among `devices`.
    bool IsSatisfiedBy(const std::vector<InputDevice*>& devices) const;
};

} // namespace engine
