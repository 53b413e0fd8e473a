#pragma once
#include "platform/core/Object.h"
#include "vehicle/core/TORVA_Component.h"

#include <vector>

class TORVA_Light;

// The vehicle's lights manager. So far only the switches the root copies and
// the list its lamps register into.
class TORVA_Lights : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Lights"; }

    bool lowBeamHeadlights = false;
    bool highBeamHeadlights = false;
    bool indicatorsLeft = false;
    bool indicatorsRight = false;
    bool indicatorsAll = false;
    std::vector<engine::Ref<TORVA_Light>> lights; // every registered lamp

    // Lists the lamp unless it is listed already.
    void RegisterLight(TORVA_Light* light);
    void Describe(engine::FieldVisitor& v) override;
};
