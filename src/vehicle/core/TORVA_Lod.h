#pragma once
#include "vehicle/core/TORVA_Component.h"

// Level of detail. So far only its place in the execution order.
class TORVA_Lod : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Lod"; }
    static constexpr int kExecutionOrder = 10;
};
