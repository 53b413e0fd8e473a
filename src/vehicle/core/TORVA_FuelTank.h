#pragma once
#include "vehicle/core/TORVA_Component.h"

// Fuel tank add-on. So far only its registration with the vehicle.
class TORVA_FuelTank : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_FuelTank"; }
};
