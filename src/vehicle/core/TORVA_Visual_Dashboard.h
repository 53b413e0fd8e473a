#pragma once
#include "vehicle/core/TORVA_Component.h"

// Interior dashboard add-on. So far only its registration with the vehicle.
class TORVA_Visual_Dashboard : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Visual_Dashboard"; }
};
