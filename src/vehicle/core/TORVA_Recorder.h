#pragma once
#include "vehicle/core/TORVA_Component.h"

// Recorder and replay add-on. So far only its registration with the vehicle.
class TORVA_Recorder : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Recorder"; }
};
