#pragma once
#include "vehicle/core/TORVA_UIComponent.h"

// The vehicle UI canvas. So far only its announcements, which tell the scene
// registry which canvas the scene has; mirroring the player's vehicle into the
// dashboard is still to come.
class TORVA_UIManager : public TORVA_UIComponent {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_UIManager"; }

    void OnEnable() override;
    void OnDisable() override;
};
