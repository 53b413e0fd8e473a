#pragma once

namespace engine {

// Defaults the action runtime falls back on where a binding leaves a parameter
// at 0. One set per program; the InputSystem installs its own on construction.
struct InputSettings {
    float defaultDeadzoneMin = 0.125f;   // stick and axis dead zones, below: 0
    float defaultDeadzoneMax = 0.925f;   // above: full deflection
    float defaultButtonPressPoint = 0.5f; // magnitude at which a button counts as pressed
    float buttonReleaseThreshold = 0.75f; // released below pressPoint x this (hysteresis)

    static InputSettings& Global();
};

} // namespace engine
