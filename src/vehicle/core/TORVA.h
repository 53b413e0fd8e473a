#pragma once
#include "platform/core/Template.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_Settings.h"

class TORVA_CarController;

// The public entry points of the vehicle side, for the creator, the demo
// widgets, scene props, spawners and torva-sim. Stateless; most calls forward
// to the scene registry (TORVA_SceneManager::Instance) or to a part of the
// vehicle reached through its getters. Vehicle arguments are expected to be
// live; a missing vehicle, gearbox or registry makes a call do nothing.
class TORVA {
public:
    TORVA() = delete;

    // Copies the template at the pose and readies the copy: it announces
    // itself when enabled (so with the registry's registerLastVehicleAsPlayer
    // on it becomes the player's vehicle whatever `registerAsPlayerVehicle`
    // says), takes `isControllable`, is registered as the player's vehicle when
    // asked, and has its engine started or stopped at once. Null, with an error
    // line, when the template is missing or has no TORVA_CarController on its root.
    static TORVA_CarController* SpawnKELM(engine::Template* vehicleTemplate, const engine::Vector3& position,
                                          const engine::Quaternion& rotation, bool registerAsPlayerVehicle,
                                          bool isControllable, bool isEngineRunning);
    static TORVA_CarController* SpawnKELM(const engine::TemplateRef<TORVA_CarController>& vehicleTemplate,
                                          const engine::Vector3& position, const engine::Quaternion& rotation,
                                          bool registerAsPlayerVehicle, bool isControllable, bool isEngineRunning);

    static void RegisterPlayerVehicle(TORVA_CarController* vehicle);
    static void RegisterPlayerVehicle(TORVA_CarController* vehicle, bool isControllable);
    static void RegisterPlayerVehicle(TORVA_CarController* vehicle, bool isControllable, bool engineState);
    static void DeRegisterPlayerVehicle();

    static void SetControl(TORVA_CarController* vehicle, bool isControllable);
    // Starts (at once, without cranking) or stops the engine.
    static void SetEngine(TORVA_CarController* vehicle, bool engineState);
    static void SetMobileController(TORVA_Settings::MobileController mobileController);
    // true: Automatic, false: Manual (also when the gearbox was Automatic_DNRP).
    static void SetAutomaticGear(TORVA_CarController* vehicle, bool state);
    static void SetAutomaticGear(TORVA_CarController* vehicle, TORVA_Gearbox::TransmissionType transmissionType);

    // Selects a behaviour preset; the change is logged only when the registry
    // takes the index (an index outside the presets gets its error line instead).
    static void SetBehavior(int behaviorIndex);
    static void ChangeCamera();

    // Moves the player's vehicle, or the given one, with its motion reset.
    static void Transport(const engine::Vector3& position, const engine::Quaternion& rotation);
    static void Transport(TORVA_CarController* vehicle, const engine::Vector3& position,
                          const engine::Quaternion& rotation);
    static void Transport(TORVA_CarController* vehicle, const engine::Vector3& position,
                          const engine::Quaternion& rotation, bool resetVelocity);
};
