/*
 * Runs the engine in two rhythms. Update turns throttle and idle control into fuelInput;
 * FixedUpdate uses the latest fuelInput to integrate the speed, charge the turbo and compute the
 * torque, then sends it through outputEvent. The rev limiter closes the loop: FixedUpdate sets
 * cutFuel and the next Update obeys it. Throttle, clutch, gear and wheel feedback are read from
 * the root, and without a root neither method does anything.
 */
#include "vehicle/core/TORVA_Engine.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SerializedEvent.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "vehicle/core/TORVA_CarController.h"

#include <algorithm>

using engine::Mathf::Clamp01;

void TORVA_Engine::StartEngine() {
    if (engineRunning || engineStarting) return;
    StartRoutine(Cranking());
}

engine::Routine TORVA_Engine::Cranking() {
    engineRunning = false;
    // Holds off a second StartEngine during the wait, while engineRunning is still false.
    engineStarting = true;
    co_await engine::WaitForSeconds{1.0f};
    engineRunning = true;
    engineStarting = false;
}

// The speed is not touched here: Update then cuts the fuel and friction runs the engine down.
void TORVA_Engine::StopEngine() { engineRunning = false; }

// With overrideEngineRPM clear this is only a new starting point, from which the next physics step
// smooths back towards the wanted speed.
void TORVA_Engine::OverrideRPM(float targetRPM) { engineRPM = targetRPM; }

// Calls before one step do not add up: the last value wins.
void TORVA_Engine::Multiply(float value) { multiplier = value; }

void TORVA_Engine::Reload() {
    engineStarting = false;
    cutFuel = false;
    fuelInput = 0.0f;
    idleInput = 0.0f;
    turboBlowOut = false;
    turboChargePsi = 0.0f;
    turboChargePsi_Old = 0.0f;
    producedTorqueAsNM = 0.0f;
    // A running engine restarts at idle and a stopped one at 0; wanted and actual speed are set
    // alike so that they start without a gap.
    wantedEngineRPMRaw = engineRunning ? minEngineRPM : 0.0f;
    engineRPM = wantedEngineRPMRaw;
}

void TORVA_Engine::Update() {
    if (overrideEngineRPM) return;
    TORVA_CarController* root = CarController();
    if (!root) return;

    // Idle control: full fuel at standstill, fading out linearly up to a third above idle.
    const float threshold = minEngineRPM + minEngineRPM / 3.0f;
    // With the default idle of 750 the threshold is 1000: at 750 rev/min this gives 0.25, at 1000
    // nothing.
    idleInput = engineRPM > threshold ? 0.0f : Clamp01(1.0f - Clamp01(engineRPM / threshold));

    fuelInput = Clamp01(root->throttleInput_P + idleInput);
    // The cuts follow the sum, so they remove idle fuel as well as throttle. This one holds even
    // with the rev limiter off.
    if (engineRPM >= maxEngineRPM) fuelInput = 0.0f;
    if (cutFuel) fuelInput = 0.0f;
    if (!engineRunning) {
        fuelInput = 0.0f;
        idleInput = 0.0f;
    }
}

void TORVA_Engine::FixedUpdate() {
    TORVA_CarController* root = CarController();
    if (!root) return;
    const float dt = engine::Time::deltaTime();

    if (!overrideEngineRPM) {
        // How free the engine is of the wheels: 1 with the clutch out or in neutral.
        const float free = Clamp01(root->clutchInput_V + (1.0f - root->gearInput_V));
        // In gear with the clutch engaged free is 0, so fuel does not raise the speed and the
        // wheels dictate it.
        wantedEngineRPMRaw += dt * (fuelInput * maxEngineRPM * free);
        // The wheels pull the wanted speed towards the one they impose.
        wantedEngineRPMRaw += dt * ((1.0f - root->clutchInput_V) * root->gearInput_V *
                                    (root->tractionWheelRPM2EngineRPM - wantedEngineRPMRaw)) *
                              5.0f;
        // Friction balances fuel when fuelInput * free equals engineFriction. With the defaults,
        // an engine free of the wheels and a closed throttle settle where idleInput is 0.2, at 800
        // rev/min.
        wantedEngineRPMRaw -= engineFriction * maxEngineRPM * dt;
        // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined
        // when its bounds are reversed.
        wantedEngineRPMRaw = std::clamp(wantedEngineRPMRaw, 0.0f, std::max(0.0f, maxEngineRPM));
        engineRPM = engine::Mathf::SmoothDamp(engineRPM, wantedEngineRPMRaw, engineVelocity, engineInertia,
                                              engine::Mathf::Infinity, dt);
        // With 7000 as maximum the cut starts at 6825 rev/min and ends once the speed is below
        // that again.
        if (engineRevLimiter) cutFuel = engineRPM >= 0.975f * maxEngineRPM;
    }

    if (!engineRunning || !turboCharged) {
        turboChargePsi = 0.0f;
        turboBlowOut = false;
    } else {
        // No boost up to half the maximum speed, then a linear rise. Of 7000, 5250 rev/min gives
        // 0.5, which at full fuel and 12 psi is 6 psi.
        const float spool = Clamp01(-1.0f + 2.0f * Clamp01(engineRPM / maxEngineRPM));
        turboChargePsi = maxTurboChargePsi * Clamp01(fuelInput * spool);
        turboBlowOut = fuelInput == 0.0f && turboChargePsi < turboChargePsi_Old;
        // Stored after the comparison above; the other way round, boost would never appear to
        // fall.
        turboChargePsi_Old = turboChargePsi;
    }

    producedTorqueAsNM = NMCurve.Evaluate(engineRPM) * maximumTorqueAsNM * fuelInput * multiplier;
    if (turboCharged) {
        // A turbo authored without boost adds nothing (rather than 0/0).
        const float boost = maxTurboChargePsi > 0.0f ? Clamp01(turboChargePsi / maxTurboChargePsi) : 0.0f;
        // Half boost with a coefficient of 1.75 multiplies the torque by 1 + 0.75 * 0.5 = 1.375.
        producedTorqueAsNM *= 1.0f + (turboChargerCoEfficient - 1.0f) * boost;
    }
    // Reset once used, so a caller that wants a lasting effect must call Multiply before each
    // step.
    multiplier = 1.0f;

    // Torque fades to nothing as the wheels try to spin the engine half its
    // maximum speed faster than it runs.
    const float excess = (root->tractionWheelRPM2EngineRPM - engineRPM) / (maxEngineRPM * 0.5f);
    // Example: wheels asking for 5750 against an engine at 4000, with a maximum of 7000, give 1750
    // / 3500 = 0.5 and halve the torque. Slower wheels leave it alone.
    if (excess >= 0.0f) producedTorqueAsNM *= 1.0f - std::min(excess, 1.0f);

    output.NM = producedTorqueAsNM;
    outputEvent.Invoke(output);

    fetchAhead_.NoteUnlessSame(root, engine::SceneObject::StructureVersion(), [&] {
        // The root's entries start at slot 0 and those of the event's receivers at slot 2 of the
        // four.
        root->NoteLinesForPartSteps(fetchAhead_, 0);
        NoteOutputLines(fetchAhead_, 2, outputEvent);
    });
}

void TORVA_Engine::FetchForFixedUpdate() const {
    FetchCarControllerHandle();
    const auto& keys = NMCurve.Keys();
    // The curve's keys are requested straight from the curve on each call, apart from the noted
    // list. sizeof does not evaluate front(), so an empty curve is not read.
    engine::FetchAhead(keys.data(), keys.size() * sizeof(keys.front()));
    fetchAhead_.Fetch();
}

void TORVA_Engine::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "overrideEngineRPM", overrideEngineRPM);
    Visit(v, "engineRunning", engineRunning);
    Visit(v, "engineStarting", engineStarting);
    Visit(v, "engineRPM", engineRPM);
    Visit(v, "minEngineRPM", minEngineRPM);
    Visit(v, "maxEngineRPM", maxEngineRPM);
    Visit(v, "wantedEngineRPMRaw", wantedEngineRPMRaw);
    Visit(v, "engineVelocity", engineVelocity);
    Visit(v, "NMCurve", NMCurve);
    Visit(v, "autoCreateNMCurve", autoCreateNMCurve);
    Visit(v, "maxTorqueAtRPM", maxTorqueAtRPM);
    Visit(v, "engineRevLimiter", engineRevLimiter);
    Visit(v, "cutFuel", cutFuel);
    Visit(v, "turboCharged", turboCharged);
    Visit(v, "turboChargePsi", turboChargePsi);
    Visit(v, "turboChargePsi_Old", turboChargePsi_Old);
    Visit(v, "maxTurboChargePsi", maxTurboChargePsi);
    Visit(v, "turboChargerCoEfficient", turboChargerCoEfficient);
    Visit(v, "turboBlowOut", turboBlowOut);
    Visit(v, "multiplier", multiplier);
    Visit(v, "engineFriction", engineFriction);
    Visit(v, "engineInertia", engineInertia);
    Visit(v, "fuelInput", fuelInput);
    Visit(v, "idleInput", idleInput);
    Visit(v, "maximumTorqueAsNM", maximumTorqueAsNM);
    Visit(v, "producedTorqueAsNM", producedTorqueAsNM);
    Visit(v, "outputEvent", outputEvent);
    // These four operations can be reached by name through the visitor.
    VisitOperation(v, "StartEngine", this, &TORVA_Engine::StartEngine);
    VisitOperation(v, "StopEngine", this, &TORVA_Engine::StopEngine);
    VisitOperation(v, "OverrideRPM", this, &TORVA_Engine::OverrideRPM);
    VisitOperation(v, "Multiply", this, &TORVA_Engine::Multiply);
}
