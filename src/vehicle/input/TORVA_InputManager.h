#pragma once
#include "platform/core/Event.h"
#include "platform/input/InputActionCallbackContext.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_Singleton.h"
#include "vehicle/input/TORVA_Inputs.h"

#include <memory>
#include <string_view>
#include <vector>

class TORVA_InputActions;

// The scene's input hub: once per frame it fills one shared driving record from
// the on-screen controls, the action maps or the classic axes, and it turns the
// discrete commands into class-wide events that the vehicle's input component,
// the camera and the recorder listen to.
//
// The action handlers are subscribed once per process and outlive any one
// manager (the scene that held it may be gone), so they only raise the events;
// every command is therefore a static operation. Main thread only.
class TORVA_InputManager : public TORVA_Singleton<TORVA_InputManager> {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_InputManager"; }

    using CallbackContext = engine::InputActionCallbackContext;
    using TransmissionType = TORVA_Gearbox::TransmissionType;
    using SemiAutomaticDNRPGear = TORVA_Gearbox::SemiAutomaticDNRPGear;

    // The record GetInputs hands out. Consumers keep the pointer and read it
    // every frame, so it is updated in place, never replaced (except by OverrideInputs).
    std::shared_ptr<TORVA_Inputs> inputs = std::make_shared<TORVA_Inputs>();
    // The process's one action wrapper, made by the first manager that reads the
    // action maps; never released, its maps stay enabled.
    static TORVA_InputActions* newInputSystemActions;
    // While set the manager leaves `inputs` alone.
    bool overrideInputs = false;

    static engine::Event<> OnGearShiftedUp;
    static engine::Event<> OnGearShiftedDown;
    static engine::Event<TransmissionType> OnGearToggle;
    static engine::Event<SemiAutomaticDNRPGear> OnAutomaticGear;
    static engine::Event<> OnChangedCamera;
    static engine::Event<bool> OnLookBackCamera;  // true while looking back
    static engine::Event<bool> OnHoldOrbitCamera; // true while the orbit is held
    static engine::Event<> OnPressedLowBeamLights;
    static engine::Event<> OnPressedHighBeamLights;
    static engine::Event<> OnPressedLeftIndicatorLights;
    static engine::Event<> OnPressedRightIndicatorLights;
    static engine::Event<> OnPressedIndicatorLights;
    static engine::Event<> OnStartEngine;
    static engine::Event<> OnStopEngine;
    static engine::Event<> OnSteeringHelper;
    static engine::Event<> OnTractionHelper;
    static engine::Event<> OnAngularDragHelper;
    static engine::Event<> OnTurnHelper;
    static engine::Event<> OnABS;
    static engine::Event<> OnESP;
    static engine::Event<> OnTCS;
    static engine::Event<> OnRecord;
    static engine::Event<> OnReplay;
    static engine::Event<> OnTrailerDetach;

    // The same record every call, updated in place.
    const std::shared_ptr<TORVA_Inputs>& GetInputs() const { return inputs; }
    // Hands out `newInputs` from now on and stops refreshing it.
    void OverrideInputs(std::shared_ptr<TORVA_Inputs> newInputs);
    void DisableOverrideInputs() { overrideInputs = false; }

    // Commands: each raises its event.
    static void GearShiftUp();
    static void GearShiftDown();
    static void ToggleGear(TransmissionType type);
    static void AutomaticGear(SemiAutomaticDNRPGear lever);
    static void ChangeCamera();
    static void LowBeamHeadlights();
    static void HighBeamHeadlights();
    static void IndicatorLeftlights();
    static void IndicatorRightlights();
    static void Indicatorlights();
    static void LookBackCamera(bool state);
    static void HoldOrbitCamera(bool state);
    static void StartEngine();
    static void StopEngine();
    static void SteeringHelper();
    static void TractionHelper();
    static void AngularDragHelper();
    static void TurnHelper();
    static void ABS();
    static void ESP();
    static void TCS();
    static void Record();
    static void Replay();
    static void TrailDetach();

    // The commands as action handlers; they raise only while the settings read
    // the action maps (not the classic axes).
    static void GearShiftUp(const CallbackContext& context);
    static void GearShiftDown(const CallbackContext& context);
    static void ChangeCamera(const CallbackContext& context);
    static void LowBeamHeadlights(const CallbackContext& context);
    static void HighBeamHeadlights(const CallbackContext& context);
    static void IndicatorLeftlights(const CallbackContext& context);
    static void IndicatorRightlights(const CallbackContext& context);
    static void Indicatorlights(const CallbackContext& context);
    static void StartEngine(const CallbackContext& context);
    static void StopEngine(const CallbackContext& context);
    static void SteeringHelper(const CallbackContext& context);
    static void TractionHelper(const CallbackContext& context);
    static void AngularDragHelper(const CallbackContext& context);
    static void TurnHelper(const CallbackContext& context);
    static void ABS(const CallbackContext& context);
    static void ESP(const CallbackContext& context);
    static void TCS(const CallbackContext& context);
    static void Record(const CallbackContext& context);
    static void Replay(const CallbackContext& context);
    static void TrailDetach(const CallbackContext& context);
    static void LookBackCameraPerformed(const CallbackContext& context);
    static void LookBackCameraCanceled(const CallbackContext& context);
    static void HoldOrbitCameraPerformed(const CallbackContext& context);
    static void HoldOrbitCameraCanceled(const CallbackContext& context);

    // Raises a command by name, for scripts and the simulator's timeline: the
    // operation's name ("StartEngine", "GearShiftUp", "TrailDetach") or its
    // event's ("OnStartEngine", "OnGearShiftedUp", "OnTrailerDetach"). Commands
    // that carry a value take it as text: LookBackCamera and HoldOrbitCamera
    // "true"/"false" (or 1/0), ToggleGear "Manual", "Automatic" or
    // "Automatic_DNRP" (or 0..2), AutomaticGear "D", "N", "R" or "P" (or 0..3).
    // False, raising nothing, for an unknown name or a value that does not fit.
    static bool RaiseCommand(std::string_view name, std::string_view value = {});
    // The operation names RaiseCommand knows, in a stable order.
    static const std::vector<std::string_view>& CommandNames();

    void Awake() override;
    void Update() override;

private:
    void MobileInputs();
    void KeyboardInputs();
    void ActionMapInputs();
    void ClassicInputs();
    // Makes the wrapper, enables its maps and subscribes the handlers, once per process.
    static void EnsureActions();
};
