#pragma once
#include "vehicle/core/TORVA_Component.h"

// The hood anchor on a vehicle: the camera rig rides on it in the hood view.
// So far only what the rig calls.
class TORVA_HoodCamera : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_HoodCamera"; }

    // Called when the rig attaches, so the anchor's body stops smoothing its
    // pose; the anchor has no body of its own yet.
    void FixShake() {}
};
