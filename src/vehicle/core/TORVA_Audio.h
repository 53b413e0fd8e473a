#pragma once
#include "vehicle/core/TORVA_Component.h"

namespace engine {
struct Collision;
}

// The vehicle's sound. So far only the operations the root forwards to it.
class TORVA_Audio : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Audio"; }

    // Called by the root when a tyre goes flat or is re-inflated.
    void DeflateWheel() {}
    void InflateWheel() {}
    // Collision entry, forwarded by the root.
    void OnImpact(const engine::Collision& collision) { (void)collision; }
};
