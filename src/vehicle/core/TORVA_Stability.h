#pragma once
#include "vehicle/core/TORVA_Component.h"

// Driving aids (ABS, ESP, TCS) and handling helpers. So far only the switches and
// gains that behaviour presets set; the aids themselves are still to come.
class TORVA_Stability : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Stability"; }

    bool ABS = true;
    bool ESP = true;
    bool TCS = true;
    bool ABSEngaged = false; // acted in the last physics step
    bool ESPEngaged = false;
    bool TCSEngaged = false;
    bool steeringHelper = true;
    bool tractionHelper = true;
    bool angularDragHelper = false;
    bool turnHelper = false;
    float steerHelperStrength = 0.1f; // gain; presets clamp it into their range
    float tractionHelperStrength = 0.1f;
    float angularDragHelperStrength = 0.1f;
    float turnHelperStrength = 0.1f;

    void Reload() override;
    void Describe(engine::FieldVisitor& v) override;
};
