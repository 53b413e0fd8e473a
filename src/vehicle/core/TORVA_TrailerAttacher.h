#pragma once
#include "vehicle/core/TORVA_Component.h"

// Trailer hitch add-on; it may live outside a vehicle. So far only its registration.
class TORVA_TrailerAttacher : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_TrailerAttacher"; }
};
