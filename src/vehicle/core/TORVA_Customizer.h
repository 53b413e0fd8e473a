#pragma once
#include "vehicle/core/TORVA_Component.h"

// The customization hub. So far only its place in the execution order.
class TORVA_Customizer : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Customizer"; }
    static constexpr int kExecutionOrder = 10;
};
