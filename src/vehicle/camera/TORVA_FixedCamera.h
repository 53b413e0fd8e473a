#pragma once
#include "vehicle/core/TORVA_Singleton.h"

// The scene's road-side anchor: the camera rig sits on it in the fixed view.
// So far only what the rig reads and calls; it does not track or move yet.
class TORVA_FixedCamera : public TORVA_Singleton<TORVA_FixedCamera> {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_FixedCamera"; }

    bool canTrackNow = false; // set by the rig's reset in the fixed view, cleared by the next

    // Asked by the rig when the view of the vehicle is blocked.
    void ChangePosition() {}
};
