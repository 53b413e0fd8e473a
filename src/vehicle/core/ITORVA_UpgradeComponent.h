#pragma once

class TORVA_CarController;

// What the vehicle root calls on every customization manager under it at start-up.
class ITORVA_UpgradeComponent {
public:
    virtual ~ITORVA_UpgradeComponent() = default;
    virtual void Initialize(TORVA_CarController* connectedCarController) = 0;
};
