/*
 * Gathers the state of the vehicle's parts into one object each frame and pushes behaviour presets
 * back out to them. Update runs PlayerInputs, VehicleInputs and DrivetrainSnapshot in that order,
 * because the snapshot multiplies by the gear and clutch inputs the second step has just stored.
 * Enabling the vehicle subscribes to preset changes and may start a coroutine that writes the
 * selected preset into the parts. Collision callbacks are handed on to the parts that respond to
 * them. Parts are reached through accessors checked for null: without a part, copied state keeps
 * its last value, while the applied inputs fall back to zero.
 */
#include "vehicle/core/TORVA_CarController.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/audio/TORVA_Audio.h"
#include "vehicle/core/TORVA_AI.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_Axles.h"
#include "vehicle/core/TORVA_Clutch.h"
#include "vehicle/core/TORVA_Damage.h"
#include "vehicle/core/TORVA_Differential.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_Input.h"
#include "vehicle/core/TORVA_Lights.h"
#include "vehicle/core/TORVA_Nos.h"
#include "vehicle/core/TORVA_OtherAddons.h"
#include "vehicle/core/TORVA_Particles.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/core/TORVA_Stability.h"
#include "vehicle/core/TORVA_WheelCollider.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

// Pulls a value into a preset's range: below the minimum becomes the minimum,
// then above the maximum becomes the maximum (so a range authored upside down
// ends at its maximum).
void PullInto(float& value, float minimum, float maximum) {
    // With a minimum of 0.8 and a maximum of 0.5, a value of 0.6 rises to 0.8 and then drops to
    // 0.5. std::clamp is undefined for such a range, which is why the two steps are written out.
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
}

// Limits a divisor to 1..hi: a count of 0 gives 1, 3 gives 3, and 25 with hi = 20 gives 20.
int ClampedCount(std::size_t count, int hi) { return std::clamp(static_cast<int>(count), 1, hi); }

// A running mean over the axles that have one flag set.
struct AxleMean {
    float sum = 0.0f;
    std::size_t count = 0;
    // Axles without the flag change neither sum nor count, so they do not pull the mean towards
    // zero: powered axles at 0.8 and 0.4 beside an undriven one give 1.2 / 2 = 0.6.
    void Add(bool flagged, float value) {
        if (!flagged) return;
        sum += value;
        ++count;
    }
    // Nothing flagged leaves `value` as it is.
    void Into(float& value) const {
        if (count > 0) value = sum / static_cast<float>(ClampedCount(count, 20));
    }
};

} // namespace

// Relies on the contact flag each axle keeps and stops at the first one set. A vehicle without an
// axle container reads as airborne.
bool TORVA_CarController::IsGrounded() {
    TORVA_Axles* container = AxleManager();
    if (!container) return false;
    for (const auto& axle : container->Axles())
        if (axle && axle->isGrounded) return true;
    return false;
}

// Writes the engine part's own flag; the engineRunning copy in this class follows at the next
// DrivetrainSnapshot.
void TORVA_CarController::StartEngine() {
    if (TORVA_Engine* e = Engine()) e->engineRunning = true;
}

void TORVA_CarController::KillEngine() {
    if (TORVA_Engine* e = Engine()) e->engineRunning = false;
}

void TORVA_CarController::SetEngine(bool state) {
    if (TORVA_Engine* e = Engine()) e->engineRunning = state;
}

void TORVA_CarController::OnWheelDeflated() {
    if (TORVA_Audio* a = Audio()) a->DeflateWheel();
}

void TORVA_CarController::OnWheelInflated() {
    if (TORVA_Audio* a = Audio()) a->InflateWheel();
}

// The presence of an AI part among the add-ons decides this; externalControl is not consulted.
bool TORVA_CarController::IsAIDriven() {
    TORVA_OtherAddons* addons = OtherAddonsManager();
    return addons && addons->AI();
}

void TORVA_CarController::OnEnable() {
    if (!IsAIDriven()) TORVA_Events::Event_OnTORVASpawned(this);
    // The subscription covers later preset changes, and the direct call below picks up a preset
    // that was selected before this vehicle was enabled.
    behaviorChanged_ = TORVA_Events::OnBehaviorChanged.Subscribe([this] { CheckBehavior(); });
    CheckBehavior();
    ResetVehicle();
}

void TORVA_CarController::OnDisable() {
    if (!IsAIDriven()) TORVA_Events::Event_OnTORVADestroyed(this);
    // The callback captures this object, so the subscription must not outlive it. Clearing the id
    // afterwards leaves no stale handle behind.
    TORVA_Events::OnBehaviorChanged.Unsubscribe(behaviorChanged_);
    behaviorChanged_ = 0;
}

void TORVA_CarController::Start() { GetAllComponents(); }

void TORVA_CarController::Update() {
    PlayerInputs();
    VehicleInputs();
    DrivetrainSnapshot();
    // Comes after the three steps, so what is noted here serves the FetchForUpdate of a later
    // frame. The key is this object and the structure version, which spares the walk over the
    // parts while both stay the same.
    _partLines.NoteUnlessSame(this, engine::SceneObject::StructureVersion(), [&] { NoteLinesForUpdate(); });
}

void TORVA_CarController::FetchForUpdate() const {
    // The walk asked for the controller's first lines; this asks for the rest.
    constexpr std::size_t kWalkFetched = engine::kFetchBytesMax;
    // Sizes are unsigned, so in a smaller class the subtraction below would wrap to a huge byte
    // count.
    static_assert(sizeof(TORVA_CarController) > kWalkFetched, "the rest would be a negative size");
    engine::FetchAhead(reinterpret_cast<const char*>(this) + kWalkFetched, sizeof(*this) - kWalkFetched);
    _partLines.Fetch();
}

void TORVA_CarController::NoteLinesForUpdate() {
    // The parts whose fields the step waits on longest: the input record, the
    // engine, the gearbox, the clutch, the axle list and the axles (with the
    // left wheels' positions telling the front axle) and the powered wheels'
    // physics wheels. Whatever does not fit is read as before, only unasked.
    std::size_t slot = 0;
    // A null address uses up no slot, so the noted lines stay packed from slot 0 and the final
    // value of slot marks where clearing has to start.
    const auto note = [&](const void* p, std::size_t bytes) {
        if (p && slot < kPartLineSlots) _partLines.Note(slot++, p, bytes);
    };
    if (const TORVA_Input* input = _inputs.Get())
        note(&input->throttleInput, Span(&input->throttleInput, &input->nosInput + 1));
    // Each span runs from the start of the first named field to the end of the last, so it depends
    // on the order in which the part's class declares them. Moving the last field before the first
    // would make the size wrap to a huge number.
    if (const TORVA_Engine* e = _engine.Get()) note(&e->engineRunning, Span(&e->engineRunning, &e->producedTorqueAsNM + 1));
    if (const TORVA_Gearbox* g = _gearbox.Get()) note(&g->gearRatios, Span(&g->gearRatios, &g->producedTorqueAsNM + 1));
    if (const TORVA_Clutch* c = _clutch.Get()) note(&c->clutchInput, sizeof(c->clutchInput));
    if (TORVA_Axles* container = _axles.Get()) {
        const auto& axles = container->Axles();
        // This covers the vector object itself, not the elements it points to.
        note(&axles, sizeof(axles));
        for (const auto& ref : axles) {
            const TORVA_Axle* axle = ref.Get();
            if (!axle) continue;
            note(&axle->leftWheelCollider, Span(&axle->leftWheelCollider, &axle->steerAngle + 1));
            if (const TORVA_WheelCollider* left = axle->leftWheelCollider.Get())
                note(&left->transform().localPosition(), sizeof(engine::Vector3));
            // DrivetrainSnapshot reads the physics wheels of powered axles only, so the wheels of
            // other axles would waste slots.
            if (!axle->isPower) continue;
            // Its rotation, radius and switch.
            for (const TORVA_WheelCollider* wheel : {axle->leftWheelCollider.Get(), axle->rightWheelCollider.Get()})
                if (const engine::WheelCollider* physical = wheel ? wheel->WheelCollider() : nullptr) note(physical, 192);
        }
    }
    // Slots left over from a larger car before.
    for (; slot < kPartLineSlots; ++slot) _partLines.Note(slot, nullptr, 0);
}

// Without an input part the _P values stay as they were. With one, they are either copied or, when
// control is taken away, replaced by a fixed released state.
void TORVA_CarController::PlayerInputs() {
    TORVA_Input* input = Inputs();
    if (!input) return;
    if (canControl) {
        throttleInput_P = input->throttleInput;
        brakeInput_P = input->brakeInput;
        steerInput_P = input->steerInput;
        handbrakeInput_P = input->handbrakeInput;
        clutchInput_P = input->clutchInput;
        nosInput_P = input->nosInput;
    } else {
        throttleInput_P = 0.0f;
        steerInput_P = 0.0f;
        // Zero is the engaged end of the clutch range, so a clutch in manual mode closes when
        // control is taken away.
        clutchInput_P = 0.0f;
        nosInput_P = 0.0f;
        // Brake and handbrake are the two inputs that need not read as released: the input part's
        // flags can hold them at full while the player has no control.
        brakeInput_P = input->applyBrakeOnDisable ? 1.0f : 0.0f;
        handbrakeInput_P = input->applyHandBrakeOnDisable ? 1.0f : 0.0f;
    }
}

void TORVA_CarController::VehicleInputs() {
    // Clearing first keeps last frame's values from surviving when a part is missing or no axle
    // carries a flag. Without a gearbox gearInput_V stays 0, as in neutral, and the traction speed
    // in DrivetrainSnapshot becomes 0 too; without a clutch clutchInput_V stays 0, which is fully
    // engaged.
    fuelInput_V = throttleInput_V = brakeInput_V = steerInput_V = 0.0f;
    handbrakeInput_V = clutchInput_V = gearInput_V = nosInput_V = 0.0f;

    if (TORVA_Engine* e = Engine()) fuelInput_V = e->fuelInput;

    // The means over the powered, braked, steered and handbraked axles, in one
    // walk of the axle list those four lists are filled from.
    if (TORVA_Axles* container = AxleManager()) {
        // One axle can count in several means: a front axle that both steers and brakes feeds two
        // of them.
        AxleMean throttle, brake, steer, handbrake;
        for (const auto& ref : container->Axles()) {
            const TORVA_Axle* axle = ref.Get();
            if (!axle) continue;
            throttle.Add(axle->isPower, axle->throttleInput);
            brake.Add(axle->isBrake, axle->brakeInput);
            steer.Add(axle->isSteer, axle->steerInput);
            handbrake.Add(axle->isHandbrake, axle->handbrakeInput);
        }
        throttle.Into(throttleInput_V);
        brake.Into(brakeInput_V);
        steer.Into(steerInput_V);
        handbrake.Into(handbrakeInput_V);
    }

    // The root updates before its parts, so the clutch position read here is the one left by an
    // earlier step of the clutch, not one computed this frame.
    if (TORVA_Clutch* c = Clutch()) clutchInput_V = c->clutchInput;
    if (TORVA_Gearbox* g = Gearbox()) gearInput_V = g->gearInput;

    // Reports whether the system is really in use; the player's request is kept apart in
    // nosInput_P.
    if (TORVA_OtherAddons* addons = OtherAddonsManager())
        if (TORVA_Nos* nos = addons->Nos()) nosInput_V = nos->nosInUse ? 1.0f : 0.0f;

    if (TORVA_Lights* lights = Lights()) {
        lowBeamLights = lights->lowBeamHeadlights;
        highBeamLights = lights->highBeamHeadlights;
        indicatorsLeftLights = lights->indicatorsLeft;
        indicatorsRightLights = lights->indicatorsRight;
        indicatorsAllLights = lights->indicatorsAll;
    }

    // This is the angle before the axle's steerMultiplier, so it can differ from the angle of the
    // wheels. If no front axle is found, the last angle stays.
    if (TORVA_Axle* front = FrontAxle()) steerAngle = front->steerAngle;
}

// The copies come first because the formulas at the end use the ratios and engine speeds taken
// here. A missing part leaves its previous copies in place, and the ratios start at 1, so the
// divisions below work before any part has been read.
void TORVA_CarController::DrivetrainSnapshot() {
    TORVA_Engine* e = Engine();
    if (e) {
        engineStarting = e->engineStarting;
        engineRunning = e->engineRunning;
        engineRPM = e->engineRPM;
        minEngineRPM = e->minEngineRPM;
        maxEngineRPM = e->maxEngineRPM;
    }
    TORVA_Gearbox* g = Gearbox();
    if (g) {
        currentGear = g->currentGear;
        // OverrideGear trusts its caller; an index outside the ratios keeps the last ratio.
        if (currentGear >= 0 && currentGear < static_cast<int>(g->gearRatios.size()))
            currentGearRatio = g->gearRatios[static_cast<std::size_t>(currentGear)];
        // Calling back() on an empty vector is undefined, so an empty list keeps the previous
        // ratio.
        if (!g->gearRatios.empty()) lastGearRatio = g->gearRatios.back();
        direction = g->reverseGearEngaged ? -1 : 1;
        shiftingNow = g->shiftingNow;
        reversingNow = g->reverseGearEngaged;
    }
    TORVA_Differential* d = Differential();
    if (d) differentialRatio = d->finalDriveRatio;

    // Mean rotation (rev/min) and radius (m) of the powered wheels.
    float w = 0.0f;
    float r = 0.0f;
    int powered = 0;
    if (TORVA_Axles* container = AxleManager()) {
        for (const auto& ref : container->Axles()) {
            const TORVA_Axle* axle = ref.Get();
            if (!axle || !axle->isPower) continue;
            ++powered;
            for (const TORVA_WheelCollider* wheel : {axle->leftWheelCollider.Get(), axle->rightWheelCollider.Get()}) {
                if (!wheel) continue;
                const engine::WheelCollider* physical = wheel->WheelCollider();
                if (!physical || !physical->enabled()) continue;
                // Dropping the sign keeps wheels that turn in opposite directions from cancelling
                // out. It also means that wheelRPM2Speed does not go negative in reverse, unlike
                // speed.
                w += std::fabs(physical->rpm());
                r += physical->radius();
            }
        }
    }
    // Each powered axle stands for two wheels: one axle with wheels at 300 and 340 rev/min gives
    // 640 / 2 = 320. The lower bound avoids a division by zero when nothing is powered, in which
    // case both sums are 0 and stay 0.
    const float divisor = static_cast<float>(std::clamp(2 * powered, 1, 40));
    if (w > 0.1f) w /= divisor;
    if (r >= 0.1f) r /= divisor;

    // Turning the world velocity into local space keeps only the part along the forward axis, so a
    // sideways slide adds nothing. 10 m/s straight ahead reads as 36 km/h.
    if (engine::Rigidbody* body = Rigid()) speed = transform().InverseTransformDirection(body->velocity()).z * 3.6f;

    // With gear input 1, the clutch engaged, wheels at 320 rev/min, a final drive of 3.7 and a
    // gear ratio of 3, the result is 320 x 3.7 x 3 = 3552 rev/min. A half-open clutch halves it to
    // 1776, and neutral or a fully disengaged clutch gives 0.
    tractionWheelRPM2EngineRPM = gearInput_V * (w * differentialRatio * currentGearRatio) * (1.0f - clutchInput_V);
    // Distance per minute turned into km/h: 320 rev/min on a 0.35 m radius covers about 704 m a
    // minute, or 42.2 km/h.
    wheelRPM2Speed = w * r * kPi * 2.0f * 60.0f / 1000.0f;
    // The same conversion run from the engine side: 3552 rev/min through ratios 3 and 3.7 turns
    // the wheels at 320 rev/min, again 42.2 km/h. Both ratios must be non-zero for the result to
    // stay finite.
    targetWheelSpeedForCurrentGear =
        (2.0f * kPi * r * 60.0f / 1000.0f) * (engineRPM / currentGearRatio / differentialRatio);
    // Uses the last gear's ratio whatever gear is engaged: 8000 rev/min through 0.8 and 3.7 on a
    // 0.35 m radius comes to about 357 km/h. It is a limit from gearing alone, with no regard to
    // drag or engine power.
    maximumSpeed = (r * 2.0f * kPi) * ((maxEngineRPM / lastGearRatio / differentialRatio) * 60.0f / 1000.0f);

    if (e) producedEngineTorque = e->producedTorqueAsNM;
    if (g) producedGearboxTorque = g->producedTorqueAsNM;
    if (d) producedDifferentialTorque = d->producedTorqueAsNM;
}

// Nothing is written to the parts here: once the guards pass, the work is left to the coroutine.
// Without an override or a selected preset the parts keep their present settings.
void TORVA_CarController::CheckBehavior() {
    if (ineffectiveBehavior) return;
    TORVA_Settings* settings = TORVASettings();
    if (!settings || !settings->overrideBehavior || !settings->SelectedBehaviorType()) return;
    StartRoutine(ApplyBehavior());
}

engine::Routine TORVA_CarController::ApplyBehavior() {
    // OnEnable calls CheckBehavior just before ResetVehicle, so this wait also means that the
    // preset is written after that reset has returned.
    co_await engine::WaitForFixedUpdate{};
    // The selection may have changed while waiting: apply what is selected now.
    TORVA_Settings* settings = TORVASettings();
    const TORVA_Settings::BehaviorType* preset = settings ? settings->SelectedBehaviorType() : nullptr;
    if (!preset) co_return;

    if (engine::Rigidbody* body = Rigid()) body->SetAngularDrag(preset->angularDrag);

    if (TORVA_Stability* s = Stability()) {
        s->ABS = preset->ABS;
        s->ESP = preset->ESP;
        s->TCS = preset->TCS;
        s->steeringHelper = preset->steeringHelper;
        s->tractionHelper = preset->tractionHelper;
        s->angularDragHelper = preset->angularDragHelper;
        s->turnHelper = preset->turnHelper;
        // The switches above are overwritten outright, but strengths are only pulled into the
        // preset's range, so tuning inside it survives: for a range of 0.1 to 0.5, 0.3 stays and
        // 0.9 becomes 0.5.
        PullInto(s->steerHelperStrength, preset->steeringHelperStrengthMinimum, preset->steeringHelperStrengthMaximum);
        PullInto(s->tractionHelperStrength, preset->tractionHelperStrengthMinimum,
                 preset->tractionHelperStrengthMaximum);
        PullInto(s->angularDragHelperStrength, preset->angularDragHelperMinimum, preset->angularDragHelperMaximum);
        PullInto(s->turnHelperStrength, preset->turnHelperStrengthMinimum, preset->turnHelperStrengthMaximum);
    }

    if (TORVA_Input* input = Inputs()) {
        input->steeringCurve = preset->steeringCurve;
        input->steeringLimiter = preset->limitSteering;
        input->counterSteering = preset->counterSteering;
        PullInto(input->counterSteerFactor, preset->counterSteeringMinimum, preset->counterSteeringMaximum);
        input->ResetInputs();
    }

    // With fewer than two list entries the anti-roll, steering speed, drift and friction settings
    // are left alone. Null entries count towards that size, though the loop skips them.
    if (TORVA_Axles* container = AxleManager(); container && container->Axles().size() >= 2) {
        for (const auto& ref : container->Axles()) {
            TORVA_Axle* axle = ref.Get();
            if (!axle) continue;
            // Only ever raises the force: with a minimum of 1000, 500 becomes 1000 and 2000 stays.
            axle->antirollForce = std::max(axle->antirollForce, preset->antiRollMinimum);
            PullInto(axle->steerSpeed, preset->steeringSpeedMinimum, preset->steeringSpeedMaximum);
            for (TORVA_WheelCollider* wheel : {axle->leftWheelCollider.Get(), axle->rightWheelCollider.Get()}) {
                if (!wheel) continue;
                wheel->driftMode = preset->driftMode;
                // The wheel's own local position picks the front (_F) or rear (_R) curves, not its
                // place in the list, so the wheels' parent needs its origin between the axles. A z
                // of exactly 0 counts as rear.
                if (wheel->transform().localPosition().z > 0.0f) {
                    wheel->SetFrictionCurvesForward(preset->forwardExtremumSlip_F, preset->forwardExtremumValue_F,
                                                    preset->forwardAsymptoteSlip_F, preset->forwardAsymptoteValue_F);
                    wheel->SetFrictionCurvesSideways(preset->sidewaysExtremumSlip_F, preset->sidewaysExtremumValue_F,
                                                     preset->sidewaysAsymptoteSlip_F,
                                                     preset->sidewaysAsymptoteValue_F);
                } else {
                    wheel->SetFrictionCurvesForward(preset->forwardExtremumSlip_R, preset->forwardExtremumValue_R,
                                                    preset->forwardAsymptoteSlip_R, preset->forwardAsymptoteValue_R);
                    wheel->SetFrictionCurvesSideways(preset->sidewaysExtremumSlip_R, preset->sidewaysExtremumValue_R,
                                                     preset->sidewaysAsymptoteSlip_R,
                                                     preset->sidewaysAsymptoteValue_R);
                }
            }
        }
    }

    if (TORVA_Gearbox* g = Gearbox()) {
        g->shiftThreshold = preset->gearShiftingThreshold;
        // The threshold above is replaced, while the shifting time keeps its own value as long as
        // it lies within the preset's limits.
        PullInto(g->shiftingTime, preset->gearShiftingDelayMinimum, preset->gearShiftingDelayMaximum);
    }

    if (TORVA_Differential* d = Differential()) d->differentialType = preset->differentialType;
}

// The shared event is raised before the vehicle's own parts get the impact, and it is raised even
// if none of them is present.
void TORVA_CarController::OnCollisionEnter(const engine::Collision& collision) {
    TORVA_Events::Event_OnTORVACollision(this, collision);
    if (TORVA_Damage* d = Damage()) d->OnImpact(collision);
    if (TORVA_Particles* p = Particles()) p->OnImpact(collision);
    if (TORVA_Audio* a = Audio()) a->OnImpact(collision);
}

// Repeats while the contact lasts, so damage and audio are left to OnCollisionEnter and not
// triggered again here. The event is the same one as on entry, so its subscribers get both kinds
// of call alike.
void TORVA_CarController::OnCollisionStay(const engine::Collision& collision) {
    TORVA_Events::Event_OnTORVACollision(this, collision);
    if (TORVA_Particles* p = Particles()) p->OnImpactStay(collision);
}

// The end of a contact raises no shared event; it only lets the particles react.
void TORVA_CarController::OnCollisionExit(const engine::Collision& collision) {
    if (TORVA_Particles* p = Particles()) p->OnImpactExit(collision);
}

// The keys are plain strings, so renaming a member does not rename its key. behaviorChanged_ is
// left out because it has meaning only between OnEnable and OnDisable.
void TORVA_CarController::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "canControl", canControl);
    Visit(v, "externalControl", externalControl);
    Visit(v, "ineffectiveBehavior", ineffectiveBehavior);
    Visit(v, "engineRPM", engineRPM);
    Visit(v, "minEngineRPM", minEngineRPM);
    Visit(v, "maxEngineRPM", maxEngineRPM);
    Visit(v, "currentGear", currentGear);
    Visit(v, "currentGearRatio", currentGearRatio);
    Visit(v, "lastGearRatio", lastGearRatio);
    Visit(v, "differentialRatio", differentialRatio);
    Visit(v, "speed", speed);
    Visit(v, "wheelRPM2Speed", wheelRPM2Speed);
    Visit(v, "maximumSpeed", maximumSpeed);
    Visit(v, "tractionWheelRPM2EngineRPM", tractionWheelRPM2EngineRPM);
    Visit(v, "targetWheelSpeedForCurrentGear", targetWheelSpeedForCurrentGear);
    Visit(v, "producedEngineTorque", producedEngineTorque);
    Visit(v, "producedGearboxTorque", producedGearboxTorque);
    Visit(v, "producedDifferentialTorque", producedDifferentialTorque);
    Visit(v, "direction", direction);
    Visit(v, "engineStarting", engineStarting);
    Visit(v, "engineRunning", engineRunning);
    Visit(v, "shiftingNow", shiftingNow);
    Visit(v, "reversingNow", reversingNow);
    Visit(v, "steerAngle", steerAngle);
    Visit(v, "fuelInput_V", fuelInput_V);
    Visit(v, "throttleInput_V", throttleInput_V);
    Visit(v, "brakeInput_V", brakeInput_V);
    Visit(v, "steerInput_V", steerInput_V);
    Visit(v, "handbrakeInput_V", handbrakeInput_V);
    Visit(v, "clutchInput_V", clutchInput_V);
    Visit(v, "gearInput_V", gearInput_V);
    Visit(v, "nosInput_V", nosInput_V);
    Visit(v, "throttleInput_P", throttleInput_P);
    Visit(v, "brakeInput_P", brakeInput_P);
    Visit(v, "steerInput_P", steerInput_P);
    Visit(v, "handbrakeInput_P", handbrakeInput_P);
    Visit(v, "clutchInput_P", clutchInput_P);
    Visit(v, "nosInput_P", nosInput_P);
    Visit(v, "lowBeamLights", lowBeamLights);
    Visit(v, "highBeamLights", highBeamLights);
    Visit(v, "indicatorsLeftLights", indicatorsLeftLights);
    Visit(v, "indicatorsRightLights", indicatorsRightLights);
    Visit(v, "indicatorsAllLights", indicatorsAllLights);
}
