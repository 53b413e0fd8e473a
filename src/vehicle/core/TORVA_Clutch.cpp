/*
 * Works out a smoothed clutch position each frame and, in each physics step, passes on the share
 * of torque that position lets through. A position of 1 is fully disengaged and 0 fully engaged.
 * Torque comes in through ReceiveOutput and leaves through outputEvent.
 */
#include "vehicle/core/TORVA_Clutch.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SerializedEvent.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "vehicle/core/TORVA_CarController.h"

#include <cmath>
#include <utility>

void TORVA_Clutch::ReceiveOutput(const TORVA_Output& received) { receivedTorqueAsNM = received.NM; }

// Sets target and position together, so no smoothing follows. Unless overrideClutch is set, the
// next Update can move the clutch away again. The value is not clamped, so callers must stay
// within 0..1.
void TORVA_Clutch::OverrideInput(float targetInput) {
    clutchInput = targetInput;
    clutchInputRaw = targetInput;
}

void TORVA_Clutch::Reload() {
    clutchInput = 1.0f;
    clutchInputRaw = 1.0f;
    producedTorqueAsNM = 0.0f;
}

void TORVA_Clutch::Update() {
    if (overrideClutch) return;
    TORVA_CarController* root = CarController();
    if (!root) return;

    if (automaticClutch) {
        // With engageRPM at 1000, an engine at 900 rev/min opens the clutch gradually, while one
        // at 400 opens it at once.
        if (root->engineRPM <= engageRPM) {
            clutchInputRaw = 1.0f;
            // A stalling engine is released at once, not smoothed out.
            if (root->engineRPM < 0.5f * engageRPM) clutchInput = 1.0f;
        } else {
            // Coasting slowly without throttle keeps the clutch out.
            clutchInputRaw = (root->throttleInput_V >= 0.1f || std::fabs(root->speed) > 10.0f) ? 0.0f : 1.0f;
        }
    } else {
        clutchInputRaw = root->clutchInput_P;
    }
    clutchInputRaw = engine::Mathf::Clamp01(clutchInputRaw);
    // Both overrides come after the automatic or manual choice, so they win over either.
    if (forceToNeutralWhileShifting && root->shiftingNow) clutchInputRaw = 1.0f;
    if (forceToNeutralWhileHandbraking && root->handbrakeInput_V >= 0.75f) clutchInputRaw = 1.0f;

    // A paused frame (time scale 0) leaves the clutch where it is: neither the
    // smoothing nor the snap moves it.
    const float dt = engine::Time::deltaTime();
    // The negated test also returns when dt is not a number.
    if (!(dt > 0.0f)) return;
    float result = engine::Mathf::SmoothDamp(clutchInput, clutchInputRaw, velocity, clutchInertia * 4.0f,
                                             engine::Mathf::Infinity, dt);
    // Smoothing closes in on its target ever more slowly, so the ends are snapped; a leftover 0.04
    // would keep holding back 4% of the torque.
    if (clutchInputRaw > 0.95f && result > 0.95f) result = 1.0f;
    if (result < 0.05f && clutchInputRaw < 0.05f) result = 0.0f;
    clutchInput = result;
}

void TORVA_Clutch::FixedUpdate() {
    // 300 N*m received at a position of 0.25 passes on 225 N*m.
    producedTorqueAsNM = receivedTorqueAsNM * (1.0f - clutchInput);
    output.NM = producedTorqueAsNM;
    outputEvent.Invoke(output);
    fetchAhead_.NoteUnlessSame(std::as_const(outputEvent).receivers().data(), engine::SceneObject::StructureVersion(),
                               [&] { NoteOutputLines(fetchAhead_, 0, outputEvent); });
}

void TORVA_Clutch::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "overrideClutch", overrideClutch);
    Visit(v, "clutchInput", clutchInput);
    Visit(v, "clutchInputRaw", clutchInputRaw);
    Visit(v, "clutchInputRaw2", clutchInputRaw2);
    Visit(v, "clutchInertia", clutchInertia);
    Visit(v, "automaticClutch", automaticClutch);
    Visit(v, "forceToNeutralWhileShifting", forceToNeutralWhileShifting);
    Visit(v, "forceToNeutralWhileHandbraking", forceToNeutralWhileHandbraking);
    Visit(v, "engageRPM", engageRPM);
    Visit(v, "receivedTorqueAsNM", receivedTorqueAsNM);
    Visit(v, "producedTorqueAsNM", producedTorqueAsNM);
    Visit(v, "outputEvent", outputEvent);
    Visit(v, "velocity", velocity);
    Visit(v, "clutchInputRawOld", clutchInputRawOld);
    VisitOperation(v, "ReceiveOutput", this, &TORVA_Clutch::ReceiveOutput);
    VisitOperation(v, "OverrideInput", this, &TORVA_Clutch::OverrideInput);
}
