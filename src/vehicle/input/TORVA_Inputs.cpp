/*
 * Builds a driving record from given values and returns one to rest in place, so whoever holds a
 * pointer to it sees the zeros too.
 */
#include "vehicle/input/TORVA_Inputs.h"

TORVA_Inputs::TORVA_Inputs(float throttle, float brake, float steer, float handbrake, float clutch, float nos,
                           engine::Vector2 mouse)
    : throttleInput(throttle), brakeInput(brake), steerInput(steer), handbrakeInput(handbrake), clutchInput(clutch),
      nosInput(nos), mouseInput(mouse) {}

void TORVA_Inputs::Clear() {
    throttleInput = 0.0f;
    brakeInput = 0.0f;
    steerInput = 0.0f;
    handbrakeInput = 0.0f;
    clutchInput = 0.0f;
    nosInput = 0.0f;
    mouseInput = engine::Vector2{0.0f, 0.0f};
}
