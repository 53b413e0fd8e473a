#pragma once
#include "vehicle/core/TORVA_Singleton.h"

// The scene's vehicle registry. So far only the behaviour selection; the
// vehicle, camera and canvas registration is still to come.
class TORVA_SceneManager : public TORVA_Singleton<TORVA_SceneManager> {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_SceneManager"; }

    // Selects a preset of the settings asset and tells every vehicle. An index
    // outside the presets is refused with an error line.
    void SetBehavior(int behaviorIndex);
};
