/*
 * Clears the accumulated overturned time on reload, leaving the tuning values as set, and lists
 * both for the field visitor.
 */
#include "vehicle/core/TORVA_AeroDynamics.h"

#include "platform/core/Reflect.h"

void TORVA_AeroDynamics::Reload() {
    autoResetTimer = 0.0f;
}

void TORVA_AeroDynamics::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "downForce", downForce);
    Visit(v, "airResistance", airResistance);
    Visit(v, "autoReset", autoReset);
    Visit(v, "autoResetTime", autoResetTime);
    Visit(v, "autoResetTimer", autoResetTimer);
}
