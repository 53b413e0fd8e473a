#pragma once
#include "vehicle/core/TORVA_Component.h"

// AI driver add-on; its presence makes the vehicle AI-driven. So far only its registration with the vehicle.
class TORVA_AI : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_AI"; }
};
