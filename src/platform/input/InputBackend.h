#pragma once

namespace engine {

class InputDevice;
class InputSystem;

// A source of devices: SDL, or the scripted twin that tests and the headless
// simulator drive. Registered with an InputSystem, which asks it once per frame
// to bring its devices up to date (after deltas are zeroed).
class InputBackend {
public:
    virtual ~InputBackend() = default;
    // Adds and removes devices and writes their state.
    virtual void Poll(InputSystem& system) = 0;
    // A device of this back end was enabled or disabled (sensors start disabled).
    virtual void OnDeviceEnabledChanged(InputDevice& device) { (void)device; }
    // The system is going away: forget its devices.
    virtual void OnSystemDestroyed(InputSystem& system) { (void)system; }
};

} // namespace engine
