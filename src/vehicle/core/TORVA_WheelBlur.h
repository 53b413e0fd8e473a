#pragma once
#include "vehicle/core/TORVA_Component.h"

// Wheel blur add-on. So far only its registration with the vehicle.
class TORVA_WheelBlur : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_WheelBlur"; }
};
