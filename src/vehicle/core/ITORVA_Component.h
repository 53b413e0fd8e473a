#pragma once

class TORVA_CarController;

// What the vehicle root calls on every sub-component it collects at start-up.
class ITORVA_Component {
public:
    virtual ~ITORVA_Component() = default;
    virtual void Initialize(TORVA_CarController* connectedCarController) = 0;
};
