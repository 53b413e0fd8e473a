#pragma once
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/math/AnimationCurve.h"
#include "vehicle/core/TORVA_Component.h"
#include "vehicle/core/TORVA_Gearbox.h"

#include <array>
#include <memory>

class TORVA_InputManager;
class TORVA_Inputs;
class TORVA_Lights;
class TORVA_Stability;

// The vehicle's own input stage. Every frame it turns the scene's input record
// (or one handed in by an AI or a script) into the six driving inputs the root
// copies: clamped, then shaped by the driving conveniences (automatic reverse,
// throttle cut while shifting, throttle and brake swapped while reversing,
// counter-steering, the steering limiter and the speed-dependent steering
// curve). It also carries out the input manager's commands on the vehicle's
// engine, gearbox, lights, stability aids and trailer, while the vehicle is
// the player's to control.
class TORVA_Input : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Input"; }

    using TransmissionType = TORVA_Gearbox::TransmissionType;
    using SemiAutomaticDNRPGear = TORVA_Gearbox::SemiAutomaticDNRPGear;

    // When set the component keeps reading its own record, not the manager's.
    bool overridePlayerInputs = false;
    // When set only the clamping runs; the driving conveniences are skipped.
    bool overrideExternalInputs = false;
    // The record read every frame: usually the input manager's own (shared, not
    // a copy), or the one handed in by OverrideInputs. May be null.
    std::shared_ptr<TORVA_Inputs> inputs;
    float throttleInput = 0.0f;  // 0..1
    float steerInput = 0.0f;     // -1 left .. 1 right
    float brakeInput = 0.0f;     // 0..1
    float handbrakeInput = 0.0f; // 0..1
    float clutchInput = 0.0f;    // 0..1
    float nosInput = 0.0f;       // 0..1
    // Multiplier of the steering input over the absolute speed (km/h).
    engine::AnimationCurve steeringCurve =
        engine::AnimationCurve::FromPoints({{0.0f, 1.0f}, {100.0f, 0.2f}, {200.0f, 0.15f}});
    bool steeringLimiter = true;   // limit steering by the wheels' sideways slip from 5 km/h
    bool counterSteering = true;   // steer against the front wheels' sideways slip
    float counterSteerFactor = 0.5f;
    float steerInputCounter = 0.0f; // -1..1, last frame's counter-steering term
    bool autoReverse = true;        // brake held at a standstill engages reverse (automatic gearbox)
    bool inverseThrottleBrakeOnReverse = true;
    bool cutThrottleWhenShifting = true;
    // Read by the root while the vehicle is not controllable.
    bool applyBrakeOnDisable = true;
    bool applyHandBrakeOnDisable = true;
    bool oldCanControl = false;      // the root's canControl seen last frame
    bool oldExternalControl = false; // the root's externalControl seen last frame

    // The scene's input manager, found (or made) on first use.
    TORVA_InputManager* TORVAInputManager();
    bool overrideInternalInputs() const { return overridePlayerInputs; }
    void overrideInternalInputs(bool value) { overridePlayerInputs = value; }

    // Reads `newInputs` (the object itself) from now on, until DisableOverrideInputs.
    void OverrideInputs(std::shared_ptr<TORVA_Inputs> newInputs);
    // The next frame takes the input manager's record again.
    void DisableOverrideInputs();
    // A fresh zeroed record and zeroed outputs; the component's reload
    // operation, also run after a behaviour preset is applied.
    void ResetInputs();
    void Reload() override { ResetInputs(); }

    // A timed shift to `gear` when there is a gearbox that is not shifting.
    // Checks neither canControl nor externalControl; no command is bound to it.
    void TORVA_InputManager_OnGearShiftedTo(int gear);
    // The command handlers, one per input manager event. Each acts only while
    // the root is the player's to control and the part it acts on exists.
    void TORVA_InputManager_OnStartEngine();
    void TORVA_InputManager_OnStopEngine();
    void TORVA_InputManager_OnSteeringHelper();
    void TORVA_InputManager_OnTractionHelper();
    void TORVA_InputManager_OnAngularDragHelper();
    void TORVA_InputManager_OnTurnHelper();
    void TORVA_InputManager_OnABS();
    void TORVA_InputManager_OnESP();
    void TORVA_InputManager_OnTCS();
    void TORVA_InputManager_OnGearShiftedUp();
    void TORVA_InputManager_OnGearShiftedDown();
    void TORVA_InputManager_OnGearToggle(TransmissionType type);
    void TORVA_InputManager_OnAutomaticGearChanged(SemiAutomaticDNRPGear lever);
    void TORVA_InputManager_OnPressedLowBeamLights();
    void TORVA_InputManager_OnPressedHighBeamLights();
    void TORVA_InputManager_OnPressedLeftIndicatorLights();
    void TORVA_InputManager_OnPressedRightIndicatorLights();
    void TORVA_InputManager_OnPressedIndicatorLights();
    void TORVA_InputManager_OnTrailerDetach();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Describe(engine::FieldVisitor& v) override;

private:
    void ShapeInputs(TORVA_CarController& root);
    // Whether commands reach this vehicle now.
    bool Controllable();
    // Raises the informer text when the settings ask for input debugging.
    void Inform(const char* text);
    void Inform(const char* text, bool value);
    void FlipAid(bool TORVA_Stability::*aid, const char* text);
    void FlipLight(bool TORVA_Lights::*light, const char* text);

    engine::Ref<TORVA_InputManager> _TORVAInputManager;
    std::array<engine::SubscriptionId, 19> subscriptions_{};
};
