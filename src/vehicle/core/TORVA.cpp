/*
 * Gives callers static functions for spawning vehicles, choosing the player's vehicle and changing
 * control, engine, gearbox, behaviour, camera and position. Player, behaviour, camera and
 * transport calls go through the scene registry, fetched anew on each call. Control, engine and
 * gearbox calls act directly on the vehicle, and the mobile controller choice is written to the
 * shared settings. Spawning combines both routes and depends on its order of steps.
 */
#include "vehicle/core/TORVA.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_SceneManager.h"

#include <string>

namespace {

const char* MobileControllerName(TORVA_Settings::MobileController type) {
    switch (type) {
    case TORVA_Settings::MobileController::TouchScreen: return "TouchScreen";
    case TORVA_Settings::MobileController::Gyro: return "Gyro";
    case TORVA_Settings::MobileController::SteeringWheel: return "SteeringWheel";
    case TORVA_Settings::MobileController::Joystick: return "Joystick";
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer; the
    // switch has no default.
    return "Unknown";
}

} // namespace

// The checks run before anything is configured, so a caller gets either a fully readied vehicle or
// null. Control is set before the player registration, and the engine state comes last, so the
// requested engine state is applied after whatever the registration does.
TORVA_CarController* TORVA::SpawnKELM(engine::Template* vehicleTemplate, const engine::Vector3& position,
                                      const engine::Quaternion& rotation, bool registerAsPlayerVehicle,
                                      bool isControllable, bool isEngineRunning) {
    if (!engine::Exists(vehicleTemplate)) {
        engine::Log::Error("TORVA: SpawnKELM was given no vehicle template; nothing is spawned.");
        return nullptr;
    }
    // The registry has to be listening before the copy announces itself.
    TORVA_SceneManager* registry = TORVA_SceneManager::Instance();

    engine::SceneObject* copy = vehicleTemplate->Instantiate(position, rotation);
    if (!copy) return nullptr; // the template reported its own fault
    TORVA_CarController* vehicle = copy->GetComponent<TORVA_CarController>();
    // The lookup is made on the copy's own root object, so a template that carries the controller
    // further down is refused as well.
    if (!vehicle) {
        engine::Log::Error("TORVA: template " + engine::Assets::NameOf(vehicleTemplate) +
                           " has no TORVA_CarController on its root; the copy is removed.");
        // The copy already exists in the scene at this point; returning without destroying it
        // would leave an object no caller has a pointer to.
        engine::Destroy(copy);
        return nullptr;
    }
    // Activation comes before the control, registration and engine calls, so these act on a
    // vehicle whose object is already active.
    copy->SetActive(true);
    vehicle->SetCanControl(isControllable);
    // Skipping this does not undo a registration made while the copy was being enabled; the flag
    // can only add one.
    if (registerAsPlayerVehicle && registry) registry->RegisterPlayer(vehicle);
    if (isEngineRunning) {
        vehicle->StartEngine();
    } else {
        vehicle->KillEngine();
    }
    return vehicle;
}

// Unwraps the typed reference and hands over to the overload above, so both forms share the same
// checks and order of steps.
TORVA_CarController* TORVA::SpawnKELM(const engine::TemplateRef<TORVA_CarController>& vehicleTemplate,
                                      const engine::Vector3& position, const engine::Quaternion& rotation,
                                      bool registerAsPlayerVehicle, bool isControllable, bool isEngineRunning) {
    return SpawnKELM(vehicleTemplate.Get(), position, rotation, registerAsPlayerVehicle, isControllable,
                     isEngineRunning);
}

// The three overloads differ only in how much they pass on: control and engine state are handed to
// the registry only when the caller names them.
void TORVA::RegisterPlayerVehicle(TORVA_CarController* vehicle) {
    if (TORVA_SceneManager* registry = TORVA_SceneManager::Instance()) registry->RegisterPlayer(vehicle);
}

void TORVA::RegisterPlayerVehicle(TORVA_CarController* vehicle, bool isControllable) {
    if (TORVA_SceneManager* registry = TORVA_SceneManager::Instance()) registry->RegisterPlayer(vehicle, isControllable);
}

void TORVA::RegisterPlayerVehicle(TORVA_CarController* vehicle, bool isControllable, bool engineState) {
    if (TORVA_SceneManager* registry = TORVA_SceneManager::Instance())
        registry->RegisterPlayer(vehicle, isControllable, engineState);
}

void TORVA::DeRegisterPlayerVehicle() {
    if (TORVA_SceneManager* registry = TORVA_SceneManager::Instance()) registry->DeRegisterPlayer();
}

void TORVA::SetControl(TORVA_CarController* vehicle, bool isControllable) {
    if (engine::Exists(vehicle)) vehicle->SetCanControl(isControllable);
}

// Makes the same choice as the end of SpawnKELM, for a vehicle that is already in the scene.
void TORVA::SetEngine(TORVA_CarController* vehicle, bool engineState) {
    if (!engine::Exists(vehicle)) return;
    if (engineState) {
        vehicle->StartEngine();
    } else {
        vehicle->KillEngine();
    }
}

void TORVA::SetMobileController(TORVA_Settings::MobileController mobileController) {
    TORVA_Settings* settings = TORVA_Settings::Instance();
    // Without settings there is nothing to change, so the log line is left out too.
    if (!settings) return;
    // This is written to the shared settings object, not to a vehicle, so the choice is not tied
    // to any one of them.
    settings->mobileController = mobileController;
    engine::Log::Info(std::string("Mobile Controller has been changed to ") + MobileControllerName(mobileController));
}

// Two states cannot express all transmission types: true turns an Automatic_DNRP gearbox into a
// plain Automatic one. Selecting Automatic_DNRP takes the overload below.
void TORVA::SetAutomaticGear(TORVA_CarController* vehicle, bool state) {
    SetAutomaticGear(vehicle, state ? TORVA_Gearbox::TransmissionType::Automatic
                                    : TORVA_Gearbox::TransmissionType::Manual);
}

void TORVA::SetAutomaticGear(TORVA_CarController* vehicle, TORVA_Gearbox::TransmissionType transmissionType) {
    if (!engine::Exists(vehicle)) return;
    // Only the type is written here; the selector and the current gear are not touched by this
    // call.
    if (TORVA_Gearbox* gearbox = vehicle->Gearbox()) gearbox->transmissionType = transmissionType;
}

void TORVA::SetBehavior(int behaviorIndex) {
    TORVA_SceneManager* registry = TORVA_SceneManager::Instance();
    // The registry is tested first, so a missing one ends the condition before SetBehavior is
    // called on it.
    if (registry && registry->SetBehavior(behaviorIndex))
        engine::Log::Info("Behavior has been changed to " + std::to_string(behaviorIndex));
}

void TORVA::ChangeCamera() {
    if (TORVA_SceneManager* registry = TORVA_SceneManager::Instance()) registry->ChangeCamera();
}

void TORVA::Transport(const engine::Vector3& position, const engine::Quaternion& rotation) {
    if (TORVA_SceneManager* registry = TORVA_SceneManager::Instance()) registry->Transport(position, rotation);
}

void TORVA::Transport(TORVA_CarController* vehicle, const engine::Vector3& position,
                      const engine::Quaternion& rotation) {
    if (TORVA_SceneManager* registry = TORVA_SceneManager::Instance())
        registry->Transport(vehicle, position, rotation);
}

// Lets the caller decide about the velocity; the overload without the flag leaves that to the
// registry.
void TORVA::Transport(TORVA_CarController* vehicle, const engine::Vector3& position,
                      const engine::Quaternion& rotation, bool resetVelocity) {
    if (TORVA_SceneManager* registry = TORVA_SceneManager::Instance())
        registry->Transport(vehicle, position, rotation, resetVelocity);
}
