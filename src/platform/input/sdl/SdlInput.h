#pragma once
#include "platform/input/InputBackend.h"

#include <memory>

union SDL_Event;

namespace engine {

// Devices from SDL2: keyboard and mouse (from the events the program forwards),
// game controllers through SDL's controller mapping, other joysticks (a
// Logitech G920 wheel is recognised by name or USB id and gets the G920
// layout), touch and the accelerometer. Joysticks and sensors are found by
// polling, so they appear and go away whether or not events are forwarded.
class SdlInput : public InputBackend {
public:
    struct Options {
        bool keyboardAndMouse = true; // a keyboard and a mouse device from the start
        // Drain SDL's event queue in Poll (for programs without a window loop of their own).
        bool drainEvents = false;
        // Joystick events while no window of ours has focus.
        bool backgroundJoystickEvents = false;
    };

    // Initialises SDL's joystick, controller, sensor and event parts and
    // registers with `system`, which must outlive this back end. Without SDL
    // (a failed init) writes one warning and offers only keyboard and mouse.
    explicit SdlInput(InputSystem& system);
    SdlInput(InputSystem& system, const Options& options);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    bool initialized() const;

    // Every event of the program's loop goes here; returns true for the input
    // ones. They take effect at the next input update, so a key that went down
    // before the frame counts as pressed in that frame.
    bool ProcessEvent(const SDL_Event& event);
    // Screen size in points, to turn SDL's top-left coordinates into ours
    // (origin bottom-left) when an event names no window we can measure.
    void SetScreenSize(int width, int height);

    void Poll(InputSystem& system) override;
    void OnDeviceEnabledChanged(InputDevice& device) override;
    void OnSystemDestroyed(InputSystem& system) override;

private:
    void Apply(const SDL_Event& event);

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace engine
