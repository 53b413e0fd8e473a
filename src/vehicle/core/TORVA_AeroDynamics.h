#pragma once
#include "vehicle/core/TORVA_Component.h"

// Downforce, drag and the overturn reset. So far only the state its reload clears.
class TORVA_AeroDynamics : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_AeroDynamics"; }

    float downForce = 10.0f; // per km/h
    float airResistance = 10.0f;
    bool autoReset = true;
    float autoResetTime = 3.0f; // s overturned before the reset
    float autoResetTimer = 0.0f; // s, accumulated overturned time

    void Reload() override;
    void Describe(engine::FieldVisitor& v) override;
};
