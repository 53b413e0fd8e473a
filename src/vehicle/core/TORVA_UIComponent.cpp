/*
 * Caches the shared settings asset; while none is held, each call asks again.
 */
#include "vehicle/core/TORVA_UIComponent.h"

#include "vehicle/core/TORVA_Settings.h"

TORVA_Settings* TORVA_UIComponent::TORVASettings() {
    if (!_TORVASettings) _TORVASettings.Reset(TORVA_Settings::Instance());
    return _TORVASettings.Get();
}
