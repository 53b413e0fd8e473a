#include "vehicle/core/TORVA_Input.h"

#include "platform/core/Reflect.h"

void TORVA_Input::ResetInputs() {
    throttleInput = 0.0f;
    steerInput = 0.0f;
    brakeInput = 0.0f;
    handbrakeInput = 0.0f;
    clutchInput = 0.0f;
    nosInput = 0.0f;
    steerInputCounter = 0.0f;
}

void TORVA_Input::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "throttleInput", throttleInput);
    Visit(v, "steerInput", steerInput);
    Visit(v, "brakeInput", brakeInput);
    Visit(v, "handbrakeInput", handbrakeInput);
    Visit(v, "clutchInput", clutchInput);
    Visit(v, "nosInput", nosInput);
    Visit(v, "steeringCurve", steeringCurve);
    Visit(v, "steeringLimiter", steeringLimiter);
    Visit(v, "counterSteering", counterSteering);
    Visit(v, "counterSteerFactor", counterSteerFactor);
    Visit(v, "steerInputCounter", steerInputCounter);
    Visit(v, "applyBrakeOnDisable", applyBrakeOnDisable);
    Visit(v, "applyHandBrakeOnDisable", applyHandBrakeOnDisable);
}
