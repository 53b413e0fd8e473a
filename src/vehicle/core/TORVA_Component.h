#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "vehicle/core/ITORVA_Component.h"

class TORVA_CarController;
class TORVA_GroundMaterials;
class TORVA_Settings;

// Base of every vehicle sub-component: finds the vehicle root above it, records
// itself in the root's caches, and returns to its idle state (Reload) each time
// it is enabled or disabled. A sub-component without a root disables itself.
class TORVA_Component : public engine::Component, public ITORVA_Component {
public:
    TORVA_Settings* TORVASettings();
    TORVA_GroundMaterials* TORVAGroundMaterials();

    // The nearest root on this object or above it, inactive ones included;
    // finding it registers this component with it.
    TORVA_CarController* CarController();
    void CarController(TORVA_CarController* value);

    void Initialize(TORVA_CarController* connectedCarController) override;
    // Records `component` in the root's caches by its type.
    void Register(TORVA_CarController* carController, ITORVA_Component* component);
    // The reload hook: runs Reload().
    void CheckOnEnableDisable();

    // Back to the idle state; what it resets is each component's own business.
    virtual void Reload() {}

    // Sub-classes that override these call the base first.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    // Asks for the record behind the root handle, which CarController() reads.
    void FetchCarControllerHandle() const { __builtin_prefetch(_carController.LifeToken().get()); }

private:
    [[gnu::noinline]] TORVA_CarController* FindCarController();

protected:
    engine::Ref<TORVA_Settings> _TORVASettings;
    engine::Ref<TORVA_GroundMaterials> _TORVAGroundMaterials;
    engine::Ref<TORVA_CarController> _carController;
};
