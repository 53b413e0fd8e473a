#pragma once
#include "vehicle/core/ITORVA_UpgradeComponent.h"
#include "vehicle/core/TORVA_Component.h"

// Base of the customization managers; the root initialises them once more,
// after every other sub-component. So far only that hand-over.
class TORVA_UpgradeComponent : public TORVA_Component, public ITORVA_UpgradeComponent {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_UpgradeComponent"; }

    // One override serves both interfaces: the root calls it as a sub-component
    // and again as an upgrade.
    void Initialize(TORVA_CarController* connectedCarController) override {
        TORVA_Component::Initialize(connectedCarController);
    }
};
