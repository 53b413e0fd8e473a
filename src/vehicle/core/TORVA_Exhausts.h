#pragma once
#include "vehicle/core/TORVA_Component.h"

// Exhausts add-on. So far only its registration.
class TORVA_Exhausts : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Exhausts"; }
};
