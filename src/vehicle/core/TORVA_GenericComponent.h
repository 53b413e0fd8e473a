#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

class TORVA_GroundMaterials;
class TORVA_Settings;

// Base of scene-level components that belong to no one vehicle (cameras,
// managers, props); they only need the global assets.
class TORVA_GenericComponent : public engine::Component {
public:
    TORVA_Settings* TORVASettings();
    TORVA_GroundMaterials* TORVAGroundMaterials();

protected:
    engine::Ref<TORVA_Settings> _TORVASettings;
    engine::Ref<TORVA_GroundMaterials> _TORVAGroundMaterials;
};
