#pragma once
#include "platform/math/AnimationCurve.h"
#include "vehicle/core/TORVA_Component.h"

// The vehicle's own input stage. So far only its outputs, which the root copies
// every frame, and the settings that behaviour presets replace; shaping the
// scene's input record into these outputs is still to come.
class TORVA_Input : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Input"; }

    float throttleInput = 0.0f;  // 0..1
    float steerInput = 0.0f;     // -1 left .. 1 right
    float brakeInput = 0.0f;     // 0..1
    float handbrakeInput = 0.0f; // 0..1
    float clutchInput = 0.0f;    // 0..1
    float nosInput = 0.0f;       // 0..1
    // Multiplier of the steering input over the absolute speed (km/h).
    engine::AnimationCurve steeringCurve =
        engine::AnimationCurve::FromPoints({{0.0f, 1.0f}, {100.0f, 0.2f}, {200.0f, 0.15f}});
    bool steeringLimiter = true;
    bool counterSteering = true;
    float counterSteerFactor = 0.5f;
    float steerInputCounter = 0.0f; // -1..1, last frame's counter-steering term
    // Read by the root while the vehicle is not controllable.
    bool applyBrakeOnDisable = true;
    bool applyHandBrakeOnDisable = true;

    // Zeroes the outputs; also run after a behaviour preset is applied.
    void ResetInputs();
    void Reload() override { ResetInputs(); }
    void Describe(engine::FieldVisitor& v) override;
};
