#pragma once
#include "vehicle/core/TORVA_Component.h"

// The wheel anchor on a vehicle: the camera rig rides on it in the wheel view.
// So far only what the rig calls.
class TORVA_WheelCamera : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_WheelCamera"; }

    // Called when the rig attaches, so the anchor's body stops smoothing its
    // pose; the anchor has no body of its own yet.
    void FixShake() {}
};
