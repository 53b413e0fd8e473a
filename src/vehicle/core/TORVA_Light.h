#pragma once
#include "vehicle/core/TORVA_Component.h"

// One lamp. So far only its registration with the lights manager.
class TORVA_Light : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Light"; }
};
