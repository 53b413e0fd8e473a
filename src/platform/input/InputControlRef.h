#pragma once
#include <string>

namespace engine {

class InputDevice;

// A control of a device. Valid while the device is connected: the runtime
// clears references to a device that goes away before the next update.
struct InputControlRef {
    const InputDevice* device = nullptr; // not owned
    int control = -1;

    explicit operator bool() const { return device != nullptr && control >= 0; }
    // "<Keyboard>/w"; empty when none. Allocates: for logs and tools.
    std::string Path() const;
    bool operator==(const InputControlRef&) const = default;
};

} // namespace engine
