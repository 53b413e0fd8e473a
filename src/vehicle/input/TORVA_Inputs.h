#pragma once
#include "platform/math/Vector2.h"

// The per-frame analogue driving inputs the vehicle input manager fills (from
// the action maps, the classic axes or the mobile controls) and the vehicle
// reads. Ranges are as the manager fills them.
class TORVA_Inputs {
public:
    float throttleInput = 0.0f;  // 0..1
    float brakeInput = 0.0f;     // 0..1
    float steerInput = 0.0f;     // -1..1, negative = left
    float handbrakeInput = 0.0f; // 0..1
    float clutchInput = 0.0f;    // 0..1, 1 = pedal floored
    float nosInput = 0.0f;       // 0..1
    engine::Vector2 mouseInput;  // look/orbit delta of this frame, unbounded

    TORVA_Inputs() = default;
    TORVA_Inputs(float throttleInput, float brakeInput, float steerInput, float handbrakeInput, float clutchInput,
                 float nosInput, engine::Vector2 mouseInput);

    void Clear();
};
