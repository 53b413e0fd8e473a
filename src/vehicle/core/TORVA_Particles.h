#pragma once
#include "vehicle/core/TORVA_Component.h"

namespace engine {
struct Collision;
}

// Contact particles. So far only the collision notifications the root forwards.
class TORVA_Particles : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Particles"; }

    void OnImpact(const engine::Collision& collision) { (void)collision; }
    void OnImpactStay(const engine::Collision& collision) { (void)collision; }
    void OnImpactExit(const engine::Collision& collision) { (void)collision; }
};
