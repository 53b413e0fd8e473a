/*
 * Registers lamps in one list without nulls or repeats, and shows the five switches, but not that
 * list, to a field visitor.
 */
#include "vehicle/core/TORVA_Lights.h"

#include "platform/core/Reflect.h"
#include "vehicle/core/TORVA_Light.h"

void TORVA_Lights::RegisterLight(TORVA_Light* light) {
    if (!light) return;
    // Compares handles entry by entry, stopping at a match.
    for (const auto& l : lights)
        if (l == light) return;
    lights.emplace_back(light);
}

void TORVA_Lights::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "lowBeamHeadlights", lowBeamHeadlights);
    Visit(v, "highBeamHeadlights", highBeamHeadlights);
    Visit(v, "indicatorsLeft", indicatorsLeft);
    Visit(v, "indicatorsRight", indicatorsRight);
    Visit(v, "indicatorsAll", indicatorsAll);
}
