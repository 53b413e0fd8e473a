/*
 * Clears the aids' engaged flags on reload and passes the switches, flags and helper strengths to
 * a field visitor, each under its member's name.
 */
#include "vehicle/core/TORVA_Stability.h"

#include "platform/core/Reflect.h"

// Resets only the run-time flags; switches and strengths keep the values that presets or data gave
// them.
void TORVA_Stability::Reload() {
    ABSEngaged = false;
    ESPEngaged = false;
    TCSEngaged = false;
}

void TORVA_Stability::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "ABS", ABS);
    Visit(v, "ESP", ESP);
    Visit(v, "TCS", TCS);
    Visit(v, "ABSEngaged", ABSEngaged);
    Visit(v, "ESPEngaged", ESPEngaged);
    Visit(v, "TCSEngaged", TCSEngaged);
    Visit(v, "steeringHelper", steeringHelper);
    Visit(v, "tractionHelper", tractionHelper);
    Visit(v, "angularDragHelper", angularDragHelper);
    Visit(v, "turnHelper", turnHelper);
    Visit(v, "steerHelperStrength", steerHelperStrength);
    Visit(v, "tractionHelperStrength", tractionHelperStrength);
    Visit(v, "angularDragHelperStrength", angularDragHelperStrength);
    Visit(v, "turnHelperStrength", turnHelperStrength);
}
