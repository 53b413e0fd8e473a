#pragma once
#include "vehicle/core/TORVA_Component.h"

// Exterior cameras add-on. So far only its registration.
class TORVA_Exterior_Cameras : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Exterior_Cameras"; }
};
