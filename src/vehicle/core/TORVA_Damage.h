#pragma once
#include "vehicle/core/TORVA_Component.h"

namespace engine {
struct Collision;
}

// Mesh damage and repair. So far only the collision entry the root forwards.
class TORVA_Damage : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Damage"; }

    void OnImpact(const engine::Collision& collision) { (void)collision; }
};
