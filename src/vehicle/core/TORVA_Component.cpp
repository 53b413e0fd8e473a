/*
 * Links a vehicle part to the root above it and files it there by type. Awake asks
 * CarController(), which searches the parents only while no root is remembered; a successful
 * search stores the root and calls Register. Register tries one type after another and hands the
 * part to the matching setter on the root, the axle list, the light registry or the add-on
 * manager. Initialize reaches the same Register with a root given by its caller. Enabling and
 * disabling both end in the virtual Reload.
 */
#include "vehicle/core/TORVA_Component.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "vehicle/audio/TORVA_Audio.h"
#include "vehicle/core/TORVA_AeroDynamics.h"
#include "vehicle/core/TORVA_AI.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_Axles.h"
#include "vehicle/core/TORVA_BodyTilt.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Clutch.h"
#include "vehicle/core/TORVA_Customizer.h"
#include "vehicle/core/TORVA_Damage.h"
#include "vehicle/core/TORVA_Differential.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Exhausts.h"
#include "vehicle/core/TORVA_Exterior_Cameras.h"
#include "vehicle/core/TORVA_FuelTank.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_GroundMaterials.h"
#include "vehicle/core/TORVA_Input.h"
#include "vehicle/core/TORVA_Light.h"
#include "vehicle/core/TORVA_Lights.h"
#include "vehicle/core/TORVA_Limiter.h"
#include "vehicle/core/TORVA_Lod.h"
#include "vehicle/core/TORVA_Nos.h"
#include "vehicle/core/TORVA_OtherAddons.h"
#include "vehicle/core/TORVA_Particles.h"
#include "vehicle/core/TORVA_Recorder.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/core/TORVA_Stability.h"
#include "vehicle/core/TORVA_TrailerAttacher.h"
#include "vehicle/core/TORVA_Visual_Dashboard.h"
#include "vehicle/core/TORVA_WheelBlur.h"

#include <algorithm>

namespace {

// Add-ons are recorded in the add-on manager; without one they switch off.
template <class T>
bool StoreAddon(TORVA_CarController& root, ITORVA_Component* component, TORVA_Component& self,
                void (TORVA_OtherAddons::*store)(T*)) {
    // The cast yields null for other types, and the false result sends Register on to its next
    // candidate.
    T* addon = dynamic_cast<T*>(component);
    if (!addon) return false;
    if (TORVA_OtherAddons* manager = root.OtherAddonsManager()) {
        (manager->*store)(addon);
    } else {
        self.SetEnabled(false);
    }
    // A matching add-on counts as handled even when no manager took it, so Register stops in both
    // cases.
    return true;
}

// The parameter type, a member function taking a T*, picks the setter where the root has a getter
// of the same name, as with Lights().
template <class T>
bool StoreInRoot(TORVA_CarController& root, ITORVA_Component* component, void (TORVA_MainComponent::*store)(T*)) {
    T* c = dynamic_cast<T*>(component);
    if (!c) return false;
    (root.*store)(c);
    return true;
}

} // namespace

// Looked up on first use and remembered; while the handle is empty, each call asks Instance()
// again.
TORVA_Settings* TORVA_Component::TORVASettings() {
    if (!_TORVASettings) _TORVASettings.Reset(TORVA_Settings::Instance());
    return _TORVASettings.Get();
}

TORVA_GroundMaterials* TORVA_Component::TORVAGroundMaterials() {
    if (!_TORVAGroundMaterials) _TORVAGroundMaterials.Reset(TORVA_GroundMaterials::Instance());
    return _TORVAGroundMaterials.Get();
}

TORVA_CarController* TORVA_Component::CarController() {
    // Read many times a step; the remembered root comes back without the
    // search's register saving.
    if (TORVA_CarController* known = _carController.Get()) return known;
    // Reached only with no remembered root, so a part outside a vehicle repeats the parent search
    // on each call.
    return FindCarController();
}

TORVA_CarController* TORVA_Component::FindCarController() {
    if (TORVA_CarController* found = GetComponentInParent<TORVA_CarController>(true)) {
        // Set before Register runs, so that a CarController() call made during registration finds
        // the root and does not start a second search.
        _carController.Reset(found);
        Register(found, this);
    }
    return _carController.Get();
}

// Changes the handle only and registers nothing. After a null value the next CarController() call
// searches the parents again.
void TORVA_Component::CarController(TORVA_CarController* value) { _carController.Reset(value); }

void TORVA_Component::Initialize(TORVA_CarController* connectedCarController) {
    _carController.Reset(connectedCarController);
    // Asks CarController() instead of using the argument, so a null argument leads to the parent
    // search. If that finds a root, the part is registered by the search and once more here; if
    // not, Register gets null, logs the error and disables the part.
    Register(CarController(), this);
}

void TORVA_Component::Register(TORVA_CarController* carController, ITORVA_Component* component) {
    // A non-null pointer is not enough: the root must also report itself alive before anything is
    // stored in it.
    if (!carController || !carController->IsAlive()) {
        // A cast across to the engine's component type, to name the part in the message; if it
        // fails, this object's own text is used.
        const auto* c = dynamic_cast<engine::Component*>(component);
        engine::Log::Error("This component named " + (c ? c->ToString() : ToString()) +
                           " is missing TORVA_CarController on parent. Be sure this component is child object of the "
                           "TORVA_CarController!");
        // Switches off the object running Register, not the argument. Initialize and the parent
        // search both pass this, so there the two are the same.
        SetEnabled(false);
        return;
    }
    _carController.Reset(carController);
    TORVA_CarController& root = *carController;

    // dynamic_cast also accepts subclasses and the first match ends the chain, so the order of the
    // tests matters if one listed type ever derives from another.
    if (StoreInRoot<TORVA_Engine>(root, component, &TORVA_MainComponent::Engine)) return;
    if (StoreInRoot<TORVA_Clutch>(root, component, &TORVA_MainComponent::Clutch)) return;
    if (StoreInRoot<TORVA_Gearbox>(root, component, &TORVA_MainComponent::Gearbox)) return;
    if (StoreInRoot<TORVA_Differential>(root, component, &TORVA_MainComponent::Differential)) return;
    if (StoreInRoot<TORVA_Axles>(root, component, &TORVA_MainComponent::AxleManager)) return;
    if (StoreInRoot<TORVA_AeroDynamics>(root, component, &TORVA_MainComponent::AeroDynamics)) return;
    if (StoreInRoot<TORVA_Audio>(root, component, &TORVA_MainComponent::Audio)) return;
    if (StoreInRoot<TORVA_Input>(root, component, &TORVA_MainComponent::Inputs)) return;
    if (StoreInRoot<TORVA_Lights>(root, component, &TORVA_MainComponent::Lights)) return;
    if (StoreInRoot<TORVA_Stability>(root, component, &TORVA_MainComponent::Stability)) return;
    if (StoreInRoot<TORVA_Damage>(root, component, &TORVA_MainComponent::Damage)) return;
    if (StoreInRoot<TORVA_Particles>(root, component, &TORVA_MainComponent::Particles)) return;
    if (StoreInRoot<TORVA_Customizer>(root, component, &TORVA_MainComponent::Customizer)) return;
    if (StoreInRoot<TORVA_Lod>(root, component, &TORVA_MainComponent::LOD)) return;
    if (StoreInRoot<TORVA_OtherAddons>(root, component, &TORVA_MainComponent::OtherAddonsManager)) return;

    if (auto* axle = dynamic_cast<TORVA_Axle*>(component)) {
        if (TORVA_Axles* container = root.AxleManager()) {
            auto& axles = container->Axles();
            // The same axle can be registered more than once, for instance through Initialize with
            // a null root, so the list is searched first to hold it a single time.
            if (std::find(axles.begin(), axles.end(), engine::Ref<TORVA_Axle>(axle)) == axles.end())
                axles.emplace_back(axle);
        } else {
            SetEnabled(false);
        }
        return;
    }
    if (auto* light = dynamic_cast<TORVA_Light*>(component)) {
        // Without a light manager the light is just not recorded; it is not switched off here,
        // unlike an axle or an add-on.
        if (TORVA_Lights* lights = root.Lights()) lights->RegisterLight(light);
        return;
    }

    // Add-ons are stored in the manager and not in the root, so OtherAddonsManager() has to be
    // available by the time one registers.
    if (StoreAddon<TORVA_Recorder>(root, component, *this, &TORVA_OtherAddons::Recorder)) return;
    if (StoreAddon<TORVA_Exhausts>(root, component, *this, &TORVA_OtherAddons::Exhausts)) return;
    if (StoreAddon<TORVA_Limiter>(root, component, *this, &TORVA_OtherAddons::Limiter)) return;
    if (StoreAddon<TORVA_Nos>(root, component, *this, &TORVA_OtherAddons::Nos)) return;
    if (StoreAddon<TORVA_TrailerAttacher>(root, component, *this, &TORVA_OtherAddons::TrailAttacher)) return;
    if (StoreAddon<TORVA_Visual_Dashboard>(root, component, *this, &TORVA_OtherAddons::Dashboard)) return;
    if (StoreAddon<TORVA_Exterior_Cameras>(root, component, *this, &TORVA_OtherAddons::ExteriorCameras)) return;
    if (StoreAddon<TORVA_AI>(root, component, *this, &TORVA_OtherAddons::AI)) return;
    if (StoreAddon<TORVA_WheelBlur>(root, component, *this, &TORVA_OtherAddons::WheelBlur)) return;
    if (StoreAddon<TORVA_FuelTank>(root, component, *this, &TORVA_OtherAddons::FuelTank)) return;
    // The last candidate: its result is dropped because no test follows.
    StoreAddon<TORVA_BodyTilt>(root, component, *this, &TORVA_OtherAddons::BodyTilt);
    // Wheels and every other type need nothing from the root.
}

void TORVA_Component::CheckOnEnableDisable() { Reload(); }

void TORVA_Component::Awake() {
    // The trailer attacher may sit outside a vehicle (on a trailer waiting to be hitched).
    if (!CarController() && !dynamic_cast<TORVA_TrailerAttacher*>(this)) {
        engine::Log::Error("Couldn't found TORVA_CarController in parent, this component named " +
                           sceneObject().name() + " is disabled!");
        SetEnabled(false);
    }
}

void TORVA_Component::OnEnable() { CheckOnEnableDisable(); }

void TORVA_Component::OnDisable() { CheckOnEnableDisable(); }
