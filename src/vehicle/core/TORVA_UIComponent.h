#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

class TORVA_Settings;

// Base of the vehicle UI widgets; they only need the settings asset.
class TORVA_UIComponent : public engine::Component {
public:
    TORVA_Settings* TORVASettings();

protected:
    engine::Ref<TORVA_Settings> _TORVASettings;
};
