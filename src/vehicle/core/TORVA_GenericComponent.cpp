/*
 * Looks up the two global assets on first use and keeps them per component; a null result is not
 * kept, so the next call asks again.
 */
#include "vehicle/core/TORVA_GenericComponent.h"

#include "vehicle/core/TORVA_GroundMaterials.h"
#include "vehicle/core/TORVA_Settings.h"

TORVA_Settings* TORVA_GenericComponent::TORVASettings() {
    if (!_TORVASettings) _TORVASettings.Reset(TORVA_Settings::Instance());
    return _TORVASettings.Get();
}

TORVA_GroundMaterials* TORVA_GenericComponent::TORVAGroundMaterials() {
    if (!_TORVAGroundMaterials) _TORVAGroundMaterials.Reset(TORVA_GroundMaterials::Instance());
    return _TORVAGroundMaterials.Get();
}
