#pragma once
#include "vehicle/core/TORVA_Component.h"

// Body tilt add-on. So far only its registration with the vehicle.
class TORVA_BodyTilt : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_BodyTilt"; }
};
