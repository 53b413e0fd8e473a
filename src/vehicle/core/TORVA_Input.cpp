/*
 * Produces one vehicle's driving inputs. Each frame Update settles which TORVA_Inputs record
 * applies, clamps it into the public input fields and lets ShapeInputs adapt throttle, brake and
 * steering to the vehicle's state. Single commands take another path: OnEnable subscribes to the
 * manager's static events, whose handlers act directly on the engine, gearbox, stability aids or
 * lights. The handlers that change the vehicle first ask Controllable, apart from the one that
 * shifts to a given gear.
 */
#include "vehicle/core/TORVA_Input.h"

#include "platform/core/Reflect.h"
#include "platform/math/Mathf.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_Lights.h"
#include "vehicle/core/TORVA_OtherAddons.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/core/TORVA_Stability.h"
#include "vehicle/core/TORVA_WheelCollider.h"
#include "vehicle/input/TORVA_InputManager.h"
#include "vehicle/input/TORVA_Inputs.h"

#include <cmath>
#include <string>

namespace {

using engine::Mathf::Clamp;
using engine::Mathf::Clamp01;

const char* FlagText(bool value) { return value ? "True" : "False"; }

// The switch has no default label, which lets a compiler warn when an enumerator is added; the
// last return serves values outside the enum.
const char* TransmissionName(TORVA_Gearbox::TransmissionType type) {
    switch (type) {
    case TORVA_Gearbox::TransmissionType::Manual: return "Manual";
    case TORVA_Gearbox::TransmissionType::Automatic: return "Automatic";
    case TORVA_Gearbox::TransmissionType::Automatic_DNRP: return "Automatic_DNRP";
    }
    return "";
}

const char* LeverName(TORVA_Gearbox::SemiAutomaticDNRPGear lever) {
    switch (lever) {
    case TORVA_Gearbox::SemiAutomaticDNRPGear::D: return "D";
    case TORVA_Gearbox::SemiAutomaticDNRPGear::N: return "N";
    case TORVA_Gearbox::SemiAutomaticDNRPGear::R: return "R";
    case TORVA_Gearbox::SemiAutomaticDNRPGear::P: return "P";
    }
    return "";
}

// Mean sideways slip of the wheels that exist; 0 when none does.
float MeanSidewaysSlip(const TORVA_WheelCollider* a, const TORVA_WheelCollider* b) {
    float sum = 0.0f;
    int count = 0;
    for (const TORVA_WheelCollider* w : {a, b}) {
        if (!w) continue;
        // Signs are kept, so slips of 0.3 and -0.1 average to 0.1 and opposite slips cancel.
        sum += w->wheelSlipAmountSideways;
        ++count;
    }
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

} // namespace

TORVA_InputManager* TORVA_Input::TORVAInputManager() {
    if (!_TORVAInputManager) _TORVAInputManager.Reset(TORVA_InputManager::Instance());
    return _TORVAInputManager.Get();
}

// The record is shared, not copied: the caller can keep writing to it and Update reads the new
// values each frame. A change of canControl or externalControl replaces it with a fresh record,
// after which the caller has to hand its own over again.
void TORVA_Input::OverrideInputs(std::shared_ptr<TORVA_Inputs> newInputs) {
    inputs = std::move(newInputs);
    overridePlayerInputs = true;
}

// Leaves the current record in place. If the player has control, the next Update swaps it for the
// manager's; otherwise it stays in use.
void TORVA_Input::DisableOverrideInputs() { overridePlayerInputs = false; }

void TORVA_Input::ResetInputs() {
    // A new record is made instead of clearing the old one, which the manager or the caller of
    // OverrideInputs may still share.
    inputs = std::make_shared<TORVA_Inputs>();
    throttleInput = 0.0f;
    steerInput = 0.0f;
    brakeInput = 0.0f;
    handbrakeInput = 0.0f;
    clutchInput = 0.0f;
    nosInput = 0.0f;
    steerInputCounter = 0.0f;
}

void TORVA_Input::OnEnable() {
    TORVA_Component::OnEnable();
    if (TORVA_CarController* root = CarController()) {
        // Start from the present state, so that the first Update does not take it for a change of
        // control.
        oldCanControl = root->canControl;
        oldExternalControl = root->externalControl;
    }
    using M = TORVA_InputManager;
    std::size_t n = 0;
    // Each id is stored at the next free position, and OnDisable gives them back by position. A
    // new event therefore has to be inserted at the same place in both methods, and subscriptions_
    // needs room for it. The handlers capture this, so they must not stay subscribed beyond the
    // component's life.
    subscriptions_[n++] = M::OnStartEngine.Subscribe([this] { TORVA_InputManager_OnStartEngine(); });
    subscriptions_[n++] = M::OnStopEngine.Subscribe([this] { TORVA_InputManager_OnStopEngine(); });
    subscriptions_[n++] = M::OnSteeringHelper.Subscribe([this] { TORVA_InputManager_OnSteeringHelper(); });
    subscriptions_[n++] = M::OnTractionHelper.Subscribe([this] { TORVA_InputManager_OnTractionHelper(); });
    subscriptions_[n++] = M::OnAngularDragHelper.Subscribe([this] { TORVA_InputManager_OnAngularDragHelper(); });
    subscriptions_[n++] = M::OnTurnHelper.Subscribe([this] { TORVA_InputManager_OnTurnHelper(); });
    subscriptions_[n++] = M::OnABS.Subscribe([this] { TORVA_InputManager_OnABS(); });
    subscriptions_[n++] = M::OnESP.Subscribe([this] { TORVA_InputManager_OnESP(); });
    subscriptions_[n++] = M::OnTCS.Subscribe([this] { TORVA_InputManager_OnTCS(); });
    subscriptions_[n++] = M::OnGearShiftedUp.Subscribe([this] { TORVA_InputManager_OnGearShiftedUp(); });
    subscriptions_[n++] = M::OnGearShiftedDown.Subscribe([this] { TORVA_InputManager_OnGearShiftedDown(); });
    subscriptions_[n++] =
        M::OnGearToggle.Subscribe([this](TransmissionType type) { TORVA_InputManager_OnGearToggle(type); });
    subscriptions_[n++] = M::OnAutomaticGear.Subscribe(
        [this](SemiAutomaticDNRPGear lever) { TORVA_InputManager_OnAutomaticGearChanged(lever); });
    subscriptions_[n++] = M::OnPressedLowBeamLights.Subscribe([this] { TORVA_InputManager_OnPressedLowBeamLights(); });
    subscriptions_[n++] =
        M::OnPressedHighBeamLights.Subscribe([this] { TORVA_InputManager_OnPressedHighBeamLights(); });
    subscriptions_[n++] =
        M::OnPressedLeftIndicatorLights.Subscribe([this] { TORVA_InputManager_OnPressedLeftIndicatorLights(); });
    subscriptions_[n++] =
        M::OnPressedRightIndicatorLights.Subscribe([this] { TORVA_InputManager_OnPressedRightIndicatorLights(); });
    subscriptions_[n++] = M::OnPressedIndicatorLights.Subscribe([this] { TORVA_InputManager_OnPressedIndicatorLights(); });
    subscriptions_[n++] = M::OnTrailerDetach.Subscribe([this] { TORVA_InputManager_OnTrailerDetach(); });
}

void TORVA_Input::OnDisable() {
    TORVA_Component::OnDisable();
    using M = TORVA_InputManager;
    std::size_t n = 0;
    // Same order as in OnEnable; a swapped pair would hand an event the id that belongs to another
    // one.
    M::OnStartEngine.Unsubscribe(subscriptions_[n++]);
    M::OnStopEngine.Unsubscribe(subscriptions_[n++]);
    M::OnSteeringHelper.Unsubscribe(subscriptions_[n++]);
    M::OnTractionHelper.Unsubscribe(subscriptions_[n++]);
    M::OnAngularDragHelper.Unsubscribe(subscriptions_[n++]);
    M::OnTurnHelper.Unsubscribe(subscriptions_[n++]);
    M::OnABS.Unsubscribe(subscriptions_[n++]);
    M::OnESP.Unsubscribe(subscriptions_[n++]);
    M::OnTCS.Unsubscribe(subscriptions_[n++]);
    M::OnGearShiftedUp.Unsubscribe(subscriptions_[n++]);
    M::OnGearShiftedDown.Unsubscribe(subscriptions_[n++]);
    M::OnGearToggle.Unsubscribe(subscriptions_[n++]);
    M::OnAutomaticGear.Unsubscribe(subscriptions_[n++]);
    M::OnPressedLowBeamLights.Unsubscribe(subscriptions_[n++]);
    M::OnPressedHighBeamLights.Unsubscribe(subscriptions_[n++]);
    M::OnPressedLeftIndicatorLights.Unsubscribe(subscriptions_[n++]);
    M::OnPressedRightIndicatorLights.Unsubscribe(subscriptions_[n++]);
    M::OnPressedIndicatorLights.Unsubscribe(subscriptions_[n++]);
    M::OnTrailerDetach.Unsubscribe(subscriptions_[n++]);
    // Forgets the ids just returned, so no stale one stays behind.
    subscriptions_.fill(0);
}

void TORVA_Input::Update() {
    TORVA_CarController* root = CarController();
    if (!root) return;

    // Taking control away (or handing it back) must not leave the old record's
    // pedals held.
    if (root->canControl != oldCanControl || root->externalControl != oldExternalControl)
        inputs = std::make_shared<TORVA_Inputs>();
    // Remembered every frame, so one change of control swaps the record once and not on each later
    // frame.
    oldCanControl = root->canControl;
    oldExternalControl = root->externalControl;

    if (!overridePlayerInputs && root->canControl && !root->externalControl)
        if (TORVA_InputManager* manager = TORVAInputManager()) inputs = manager->GetInputs();

    // A null record, for instance one passed to OverrideInputs, leaves the input fields at their
    // last values and skips the shaping.
    if (!inputs) return;
    // The clamped values go into the fields and the record keeps its raw ones, which ShapeInputs
    // reads again. Pedals end up in 0..1 and steering in -1..1.
    throttleInput = Clamp01(inputs->throttleInput);
    brakeInput = Clamp01(inputs->brakeInput);
    steerInput = Clamp(inputs->steerInput, -1.0f, 1.0f);
    handbrakeInput = Clamp01(inputs->handbrakeInput);
    clutchInput = Clamp01(inputs->clutchInput);
    nosInput = Clamp01(inputs->nosInput);

    // With this set, the fields keep the clamped values without automatic reverse, pedal swap or
    // steering help.
    if (overrideExternalInputs) return;
    ShapeInputs(*root);
}

// The steps build on each other: the reverse decision, the throttle cut and the pedal swap come
// first, then counter steering, the slip limit and the speed curve each work on the steering left
// by the step before.
void TORVA_Input::ShapeInputs(TORVA_CarController& root) {
    TORVA_Gearbox* gearbox = root.Gearbox();
    // Only the plain Automatic mode counts. Manual and selector mode choose reverse themselves and
    // keep their pedals unswapped.
    const bool automatic = gearbox && gearbox->transmissionType == TransmissionType::Automatic;

    if (automatic && autoReverse) {
        // Nearly stopped or rolling back with the brake at three quarters or more, the driver is
        // taken to want reverse.
        if (root.speed <= 1.0f && inputs->brakeInput >= 0.75f) {
            // This can run on many frames in a row; ShiftReverse drops the repeats while its shift
            // is under way.
            if (!root.reversingNow) gearbox->ShiftReverse();
        } else if (root.speed >= -1.0f && root.reversingNow) {
            // Reached once the brake is below 0.75 and the backward speed has dropped to 1 km/h or
            // less, such as -0.5 km/h with the pedal released.
            gearbox->ShiftToGear(0);
        }
    }

    if (cutThrottleWhenShifting && root.shiftingNow) throttleInput = 0.0f;

    // After the cut on purpose: while reversing the brake pedal drives, even
    // during a shift.
    if (inverseThrottleBrakeOnReverse && root.reversingNow && (!gearbox || automatic)) {
        // Both values come from the record, because the cut above may already have zeroed
        // throttleInput. A brake pedal at 0.8 with no throttle becomes throttle 0.8 and brake 0.
        throttleInput = inputs->brakeInput;
        brakeInput = inputs->throttleInput;
    }

    if (counterSteering) {
        float s = 0.0f;
        if (TORVA_Axle* front = root.FrontAxle())
            s = MeanSidewaysSlip(front->leftWheelCollider.Get(), front->rightWheelCollider.Get());
        // Only the front axle counts here, and without one the correction is 0. A mean slip of 0.4
        // with a factor of 0.5 gives 0.2.
        const float c = Clamp(s * counterSteerFactor, -1.0f, 1.0f);
        steerInputCounter = c;
        // The correction is scaled by the steering range still free, so the sum cannot leave
        // -1..1. A correction of 0.2 on a steer input of 0.5 gives 0.6, and at full lock it adds
        // nothing.
        steerInput = steerInput + c * (1.0f - std::fabs(steerInput));
    }

    if (steeringLimiter) {
        // Below 5 km/h neither the limiter nor the steering curve applies.
        if (std::fabs(root.speed) < 5.0f) return;
        // Unlike counter steering, the limit averages the slip of all wheels.
        const auto& wheels = root.AllWheelColliders();
        float sum = 0.0f;
        int count = 0;
        for (const auto& ref : wheels) {
            const TORVA_WheelCollider* w = ref.Get();
            if (!w) continue;
            sum += w->wheelSlipAmountSideways;
            ++count;
        }
        // A vehicle without wheels is not limited.
        if (count > 0) {
            const float a = sum / static_cast<float>(count);
            // More slip leaves less steering: a mean of 0.3 gives a limit of 0.7, so an input of
            // 0.9 is cut to 0.7. At a mean of 1.4 the limit is -0.4 and the last branch sets the
            // steer input to 0.4; at -1.4 it sets -0.4.
            const float limit = Clamp(1.0f - std::fabs(a), -1.0f, 1.0f);
            if (limit > 0.0f) {
                steerInput = Clamp(steerInput, -limit, limit);
            } else {
                // Sliding sideways at full slip or more: steer into the slide
                // whatever the driver asks.
                steerInput = -(a >= 0.0f ? 1.0f : -1.0f) * limit;
            }
        }
    }

    // An empty curve changes nothing. The absolute speed makes the curve act alike forwards and
    // backwards.
    if (steeringCurve.Length() > 0) steerInput *= steeringCurve.Evaluate(std::fabs(root.speed));
    // A curve that multiplies by more than 1 must not hand the axles a steer
    // input past full lock.
    steerInput = Clamp(steerInput, -1.0f, 1.0f);
}

// overridePlayerInputs plays no part here, so button commands still work while another source
// supplies the pedals and steering.
bool TORVA_Input::Controllable() {
    const TORVA_CarController* root = CarController();
    return root && root->canControl && !root->externalControl;
}

void TORVA_Input::Inform(const char* text) {
    const TORVA_Settings* settings = TORVASettings();
    if (settings && settings->useInputDebugger) TORVA_Events::Event_OnTORVAUIInformer(text);
}

// Appends the flag as True or False. The joined text is built only when the input debugger is on.
void TORVA_Input::Inform(const char* text, bool value) {
    const TORVA_Settings* settings = TORVASettings();
    if (settings && settings->useInputDebugger) TORVA_Events::Event_OnTORVAUIInformer(text + std::string(FlagText(value)));
}

void TORVA_Input::TORVA_InputManager_OnGearShiftedTo(int gear) {
    TORVA_CarController* root = CarController();
    TORVA_Gearbox* gearbox = root ? root->Gearbox() : nullptr;
    if (!gearbox || gearbox->shiftingNow) return;
    // ShiftTo does not touch the reverse flag until the shift completes, so it is cleared first,
    // as ShiftToGear does.
    gearbox->reverseGearEngaged = false;
    gearbox->neutralGearEngaged = false;
    gearbox->ShiftTo(gear);
}

void TORVA_Input::TORVA_InputManager_OnStartEngine() {
    TORVA_Engine* e = CarController() ? CarController()->Engine() : nullptr;
    if (!e || !Controllable()) return;
    // The message is chosen before the engine's state changes; afterwards the flag would select
    // the wrong text.
    Inform(e->engineRunning ? "Killing Engine" : "Starting Engine");
    // The same button stops a running engine at once.
    if (e->engineRunning) {
        e->engineRunning = false;
    } else if (!e->engineStarting) {
        e->StartEngine();
    }
}

void TORVA_Input::TORVA_InputManager_OnStopEngine() {
    TORVA_Engine* e = CarController() ? CarController()->Engine() : nullptr;
    if (!e || !Controllable()) return;
    e->StopEngine();
    Inform("Stopped Engine");
}

// The pointer to member lets the seven aid handlers below share one body. The value is reported
// after the flip, so the message tells the new state.
void TORVA_Input::FlipAid(bool TORVA_Stability::*aid, const char* text) {
    TORVA_Stability* s = CarController() ? CarController()->Stability() : nullptr;
    if (!s || !Controllable()) return;
    s->*aid = !(s->*aid);
    Inform(text, s->*aid);
}

void TORVA_Input::TORVA_InputManager_OnSteeringHelper() {
    FlipAid(&TORVA_Stability::steeringHelper, "Switched Steering Helper To ");
}
void TORVA_Input::TORVA_InputManager_OnTractionHelper() {
    FlipAid(&TORVA_Stability::tractionHelper, "Switched Traction Helper To ");
}
void TORVA_Input::TORVA_InputManager_OnAngularDragHelper() {
    FlipAid(&TORVA_Stability::angularDragHelper, "Switched Angular Drag Helper To ");
}
void TORVA_Input::TORVA_InputManager_OnTurnHelper() { FlipAid(&TORVA_Stability::turnHelper, "Switched Turn Helper To "); }
void TORVA_Input::TORVA_InputManager_OnABS() { FlipAid(&TORVA_Stability::ABS, "Switched ABS To "); }
void TORVA_Input::TORVA_InputManager_OnESP() { FlipAid(&TORVA_Stability::ESP, "Switched ESP To "); }
void TORVA_Input::TORVA_InputManager_OnTCS() { FlipAid(&TORVA_Stability::TCS, "Switched TCS To "); }

void TORVA_Input::TORVA_InputManager_OnGearShiftedUp() {
    TORVA_Gearbox* g = CarController() ? CarController()->Gearbox() : nullptr;
    if (!g || !Controllable()) return;
    // ShiftUp can refuse, for instance during a shift or in top gear, so the message reports the
    // request and not its result.
    g->ShiftUp();
    Inform("Shifted Up");
}

void TORVA_Input::TORVA_InputManager_OnGearShiftedDown() {
    TORVA_Gearbox* g = CarController() ? CarController()->Gearbox() : nullptr;
    if (!g || !Controllable()) return;
    g->ShiftDown();
    Inform("Shifted Down");
}

void TORVA_Input::TORVA_InputManager_OnGearToggle(TransmissionType type) {
    TORVA_Gearbox* g = CarController() ? CarController()->Gearbox() : nullptr;
    if (!g || !Controllable()) return;
    // Only the mode changes here; the gear stays as it is until the gearbox's next FixedUpdate
    // applies the new mode's rules.
    g->transmissionType = type;
    // The temporary string lives until the call has returned, so its c_str() stays valid inside
    // Inform.
    Inform((std::string("Automatic Gearbox = ") + TransmissionName(type)).c_str());
}

void TORVA_Input::TORVA_InputManager_OnAutomaticGearChanged(SemiAutomaticDNRPGear lever) {
    TORVA_Gearbox* g = CarController() ? CarController()->Gearbox() : nullptr;
    if (!g || !Controllable()) return;
    // Moving the lever also switches a manual or plain automatic gearbox to selector mode. The
    // gear flags follow when FixedUpdate next runs SelectorFlags.
    g->transmissionType = TransmissionType::Automatic_DNRP;
    g->automaticGearSelector = lever;
    Inform((std::string("Automatic Gearbox = ") + LeverName(lever)).c_str());
}

void TORVA_Input::FlipLight(bool TORVA_Lights::*light, const char* text) {
    TORVA_Lights* l = CarController() ? CarController()->Lights() : nullptr;
    if (!l || !Controllable()) return;
    l->*light = !(l->*light);
    // The three indicator modes exclude each other; the beams do not.
    if (light == &TORVA_Lights::indicatorsLeft || light == &TORVA_Lights::indicatorsRight ||
        light == &TORVA_Lights::indicatorsAll) {
        // Switching on the left indicators while the right ones are on turns the right ones off.
        // Pressing the same command again switches its own mode off, and then none is left on.
        for (bool TORVA_Lights::*other :
             {&TORVA_Lights::indicatorsLeft, &TORVA_Lights::indicatorsRight, &TORVA_Lights::indicatorsAll})
            if (other != light) l->*other = false;
    }
    Inform(text, l->*light);
}

void TORVA_Input::TORVA_InputManager_OnPressedLowBeamLights() {
    FlipLight(&TORVA_Lights::lowBeamHeadlights, "Switched Low Beam Lights To ");
}
void TORVA_Input::TORVA_InputManager_OnPressedHighBeamLights() {
    FlipLight(&TORVA_Lights::highBeamHeadlights, "Switched High Beam Lights To ");
}
void TORVA_Input::TORVA_InputManager_OnPressedLeftIndicatorLights() {
    FlipLight(&TORVA_Lights::indicatorsLeft, "Switched Left Indicators To ");
}
void TORVA_Input::TORVA_InputManager_OnPressedRightIndicatorLights() {
    FlipLight(&TORVA_Lights::indicatorsRight, "Switched Right Indicators To ");
}
void TORVA_Input::TORVA_InputManager_OnPressedIndicatorLights() {
    FlipLight(&TORVA_Lights::indicatorsAll, "Switched All Indicators To ");
}

void TORVA_Input::TORVA_InputManager_OnTrailerDetach() {
    TORVA_OtherAddons* addons = CarController() ? CarController()->OtherAddonsManager() : nullptr;
    if (!addons || !addons->TrailAttacher() || !Controllable()) return;
    // The attacher records no trailer yet (it is only registered so far), so
    // there is nothing to detach; the trailer's DetachTrailer goes here.
}

// The input record, the cached manager and the subscription ids are not passed to the visitor.
void TORVA_Input::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "overridePlayerInputs", overridePlayerInputs);
    Visit(v, "overrideExternalInputs", overrideExternalInputs);
    Visit(v, "throttleInput", throttleInput);
    Visit(v, "steerInput", steerInput);
    Visit(v, "brakeInput", brakeInput);
    Visit(v, "handbrakeInput", handbrakeInput);
    Visit(v, "clutchInput", clutchInput);
    Visit(v, "nosInput", nosInput);
    Visit(v, "steeringCurve", steeringCurve);
    Visit(v, "steeringLimiter", steeringLimiter);
    Visit(v, "counterSteering", counterSteering);
    Visit(v, "counterSteerFactor", counterSteerFactor);
    Visit(v, "steerInputCounter", steerInputCounter);
    Visit(v, "autoReverse", autoReverse);
    Visit(v, "inverseThrottleBrakeOnReverse", inverseThrottleBrakeOnReverse);
    Visit(v, "cutThrottleWhenShifting", cutThrottleWhenShifting);
    Visit(v, "applyBrakeOnDisable", applyBrakeOnDisable);
    Visit(v, "applyHandBrakeOnDisable", applyHandBrakeOnDisable);
    Visit(v, "oldCanControl", oldCanControl);
    Visit(v, "oldExternalControl", oldExternalControl);
}
