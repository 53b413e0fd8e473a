/*
 * Multiplies the torque handed to ReceiveOutput by the current gear's ratio on every physics step,
 * signs it for reverse and sends it on through outputEvent. Gear changes come from commands or
 * from AutomaticRule; apart from ShiftToN and OverrideGear they go through ShiftTo, which engages
 * neutral and leaves the new gear to CompleteShift once shiftingTime has passed. shiftingNow links
 * the two ends: the shift commands return early while it is set, and CompleteShift clears it.
 * Update turns the neutral and park flags into gearInput, which FixedUpdate uses as a multiplier.
 */
#include "vehicle/core/TORVA_Gearbox.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SerializedEvent.h"
#include "platform/core/Time.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Engine.h"

#include <algorithm>
#include <utility>

void TORVA_Gearbox::ReceiveOutput(const TORVA_Output& received) { receivedTorqueAsNM = received.NM; }

// Outside Automatic_DNRP the lever has no say, so this returns false whatever
// automaticGearSelector holds.
bool TORVA_Gearbox::SelectorRefuses(SemiAutomaticDNRPGear needed) const {
    return transmissionType == TransmissionType::Automatic_DNRP && automaticGearSelector != needed;
}

// Leaving reverse leads to first gear, not to the gear after currentGear. In top gear no shift
// starts, but the reverse and neutral flags are cleared all the same.
void TORVA_Gearbox::ShiftUp() {
    if (shiftingNow || SelectorRefuses(SemiAutomaticDNRPGear::D)) return;
    // Cleared before the shift starts, so the shift itself runs in neutral.
    const bool fromReverse = reverseGearEngaged;
    reverseGearEngaged = false;
    neutralGearEngaged = false;
    if (fromReverse) {
        ShiftTo(0);
    } else if (currentGear < static_cast<int>(gearRatios.size()) - 1) {
        ShiftTo(currentGear + 1);
    }
}

// Below first gear comes reverse. In selector mode this needs the lever at D while ShiftReverse
// needs it at R, so reverse cannot be reached from here in that mode.
void TORVA_Gearbox::ShiftDown() {
    if (shiftingNow || SelectorRefuses(SemiAutomaticDNRPGear::D)) return;
    reverseGearEngaged = false;
    neutralGearEngaged = false;
    if (currentGear - 1 >= 0) {
        ShiftTo(currentGear - 1);
    } else {
        ShiftReverse();
    }
}

void TORVA_Gearbox::ShiftReverse() {
    if (shiftingNow || SelectorRefuses(SemiAutomaticDNRPGear::R)) return;
    TORVA_CarController* root = CarController();
    // The signed speed is compared, so 25 refuses reverse while any negative speed passes.
    if (root && root->speed > 20.0f) return;
    reverseGearEngaged = true;
    neutralGearEngaged = false;
    // Reverse borrows the current gear's ratio, so index 0 gives it the ratio of first gear.
    currentGear = 0;
    ShiftTo(-1);
}

// Takes effect at once: no timed shift, no shiftingNow and no post-shift countdown.
void TORVA_Gearbox::ShiftToN() {
    if (shiftingNow) return;
    currentGear = 0;
    reverseGearEngaged = false;
    neutralGearEngaged = true;
}

// Does not consult the lever. The index is not checked here either; CompleteShift clamps it.
void TORVA_Gearbox::ShiftToGear(int gear) {
    if (shiftingNow) return;
    reverseGearEngaged = false;
    neutralGearEngaged = false;
    ShiftTo(gear);
}

void TORVA_Gearbox::ShiftTo(int gear) {
    // Like any routine, a shift cannot start on an inactive object.
    if (!sceneObject().activeInHierarchy()) return;
    // Set only after the inactive check, because without a running routine no CompleteShift would
    // come to clear it.
    shiftingNow = true;
    neutralGearEngaged = true;
    // Must come before the new entry is stored: starting a new clock empties the table, which
    // would drop this shift too.
    EnsureShiftClock();
    const double wakeTime = static_cast<double>(engine::Time::time()) + shiftingTime;
    // ShiftTo does not test shiftingNow itself, so direct calls can queue up. Four fit in the
    // table; a further one gets a routine of its own.
    if (pendingShiftCount_ < kMaxPendingShifts) {
        pendingShifts_[static_cast<std::size_t>(pendingShiftCount_++)] = {gear, wakeTime};
    } else {
        StartRoutine(DelayedShift(gear));
    }
}

void TORVA_Gearbox::EnsureShiftClock() {
    if (shiftClock_ && sceneObject().scene().IsRoutineRunning(shiftClock_)) return;
    // Shifts waiting on a clock that was stopped (its object switched off) are gone with it.
    pendingShiftCount_ = 0;
    shiftClock_ = StartRoutine(ShiftClock());
}

// Looks at the table once per frame, so a shift ends on the first frame at or after its wake time.
// With 0.2 s and a start at 10.0 s that is the first frame from about 10.2 s on.
engine::Routine TORVA_Gearbox::ShiftClock() {
    for (;;) {
        co_await engine::WaitForNextFrame{};
        CompleteDueShifts();
    }
}

engine::Routine TORVA_Gearbox::DelayedShift(int gear) {
    co_await engine::WaitForSeconds{shiftingTime};
    CompleteShift(gear);
}

// Completes what is due and packs the rest to the front in their old order. If entry 0 is due and
// entry 1 is not, entry 1 moves to slot 0 and the count becomes 1. kept never passes i, so no
// unread entry is overwritten.
void TORVA_Gearbox::CompleteDueShifts() {
    // The same tolerance as a seconds wait: game time is summed in floats.
    const double now = static_cast<double>(engine::Time::time()) + 1e-5;
    int kept = 0;
    for (int i = 0; i < pendingShiftCount_; ++i) {
        const PendingShift shift = pendingShifts_[static_cast<std::size_t>(i)];
        if (now >= shift.wakeTime) {
            CompleteShift(shift.gear);
        } else {
            pendingShifts_[static_cast<std::size_t>(kept++)] = shift;
        }
    }
    pendingShiftCount_ = kept;
}

void TORVA_Gearbox::CompleteShift(int gear) {
    // The countdown starts when the gear engages, not when the shift was asked for.
    lastTimeShifted = 1.0f;
    if (gear == -1) {
        reverseGearEngaged = true;
        neutralGearEngaged = false;
    } else {
        reverseGearEngaged = false;
        neutralGearEngaged = gear == -2;
    }
    // Taking the minimum first and the maximum last gives index 0 even for an empty ratio list,
    // where size - 1 is -1. Codes -1 and -2 also end at 0, and with six ratios a request for 9
    // ends at 5.
    currentGear = std::max(0, std::min(gear, static_cast<int>(gearRatios.size()) - 1));
    shiftingNow = false;
}

// Splits maximumSpeed evenly over the gears, whatever their ratios. With 240 km/h, six gears and a
// threshold of 0.8 the targets are 32, 64, 96, 128, 160 and 192. An empty ratio list skips the
// loop and so the division by n.
const std::vector<float>& TORVA_Gearbox::FindTargetSpeed() {
    TORVA_CarController* root = CarController();
    const float maximumSpeed = root ? root->maximumSpeed : 0.0f;
    const std::size_t n = gearRatios.size();
    targetSpeeds.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        targetSpeeds[i] = maximumSpeed / static_cast<float>(n) * static_cast<float>(i + 1) * shiftThreshold;
    return targetSpeeds;
}

// Picks the lowest gear whose target lies above the current speed: with targets 32, 64, 96 and
// 128, a speed of 100 gives index 3.
int TORVA_Gearbox::FindEligibleGear() {
    TORVA_CarController* root = CarController();
    const float speed = root ? root->speed : 0.0f;
    FindTargetSpeed();
    for (std::size_t i = 0; i < targetSpeeds.size(); ++i)
        if (targetSpeeds[i] > speed) return static_cast<int>(i);
    return 0;
}

void TORVA_Gearbox::InitGears(int totalGears) {
    switch (totalGears) {
    case 1: gearRatios = {1.0f}; break;
    case 2: gearRatios = {2.0f, 1.0f}; break;
    case 3: gearRatios = {2.0f, 1.5f, 1.0f}; break;
    case 4: gearRatios = {2.86f, 1.62f, 1.0f, 0.72f}; break;
    case 5: gearRatios = {4.23f, 2.52f, 1.66f, 1.22f, 1.0f}; break;
    case 6: gearRatios = {4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f}; break;
    case 7: gearRatios = {4.5f, 2.5f, 1.66f, 1.23f, 1.0f, 0.9f, 0.8f}; break;
    case 8: gearRatios = {4.6f, 2.5f, 1.86f, 1.43f, 1.23f, 1.05f, 0.9f, 0.72f}; break;
    // Any other count yields that many zero ratios, which transmit nothing. The clamp keeps a
    // negative count from turning into a huge unsigned size.
    default: gearRatios.assign(static_cast<std::size_t>(std::max(0, totalGears)), 0.0f); break;
    }
}

const std::vector<float>& TORVA_Gearbox::GearRPMs() {
    TORVA_CarController* root = CarController();
    const TORVA_Engine* engine = root ? root->Engine() : nullptr;
    // Sized and zeroed first, so the list matches gearRatios even when there is no engine. With
    // one, 6000 rev/min and a ratio of 2.5 give 2400.
    gearRPMs.assign(gearRatios.size(), 0.0f);
    if (engine)
        for (std::size_t i = 0; i < gearRatios.size(); ++i) gearRPMs[i] = engine->maxEngineRPM / gearRatios[i];
    return gearRPMs;
}

// Acts at once, with no timed shift and no range check. It leaves overrideGear alone, so the
// automatic modes may change the gear again unless that flag is set as well.
void TORVA_Gearbox::OverrideGear(int targetGear, bool targetReverseGear) {
    currentGear = targetGear;
    reverseGearEngaged = targetReverseGear;
}

void TORVA_Gearbox::Reload() {
    shiftingNow = false;
    lastTimeShifted = 0.0f;
    producedTorqueAsNM = 0.0f;
    currentGear = 0;
    // No torque leaves the gearbox until the next Update raises this to 1 again.
    gearInput = 0.0f;
    reverseGearEngaged = false;
    neutralGearEngaged = false;
    parkGearEngaged = false;
    driveGearEngaged = false;
}

void TORVA_Gearbox::OnEnable() {
    TORVA_Component::OnEnable();
    // Started here rather than at the first shift: starting a routine
    // allocates, and shifts start inside physics steps.
    if (enabled()) EnsureShiftClock();
}

void TORVA_Gearbox::Update() {
    if (lastTimeShifted > 0.0f) lastTimeShifted -= engine::Time::deltaTime();
    lastTimeShifted = std::clamp(lastTimeShifted, 0.0f, 10.0f);
    // Refreshed per frame, while physics steps have their own rhythm; that is why FixedUpdate also
    // tests neutralGearEngaged directly.
    gearInput = (neutralGearEngaged || parkGearEngaged) ? 0.0f : 1.0f;
}

// Rewrites the flags from the lever on each physics step in selector mode, so values set elsewhere
// do not last. P counts as neutral too, and R sets the drive flag together with reverse.
void TORVA_Gearbox::SelectorFlags() {
    using G = SemiAutomaticDNRPGear;
    reverseGearEngaged = automaticGearSelector == G::R;
    neutralGearEngaged = automaticGearSelector == G::N || automaticGearSelector == G::P;
    parkGearEngaged = automaticGearSelector == G::P;
    driveGearEngaged = automaticGearSelector == G::D || automaticGearSelector == G::R;
}

void TORVA_Gearbox::AutomaticRule() {
    if (overrideGear) return;
    TORVA_CarController* root = CarController();
    if (!root) return;
    const float rpm = root->engineRPM;
    // Resizes targetSpeeds to match gearRatios, which makes the index below valid whenever inRange
    // holds.
    FindTargetSpeed();
    const int n = static_cast<int>(gearRatios.size());
    // OverrideGear may leave the gear outside the ratios; no up-shift from there.
    const bool inRange = currentGear >= 0 && currentGear < n;
    const float target = inRange ? targetSpeeds[static_cast<std::size_t>(currentGear)] : 0.0f;
    const bool up = inRange && !reverseGearEngaged && rpm >= shiftUpRPM && root->wheelRPM2Speed >= target &&
                    root->speed >= target;
    const bool down =
        currentGear >= 1 && !reverseGearEngaged && rpm <= shiftDownRPM && FindEligibleGear() != currentGear;
    if (!dontShiftTimer) lastTimeShifted = 0.0f;
    if (shiftingNow || lastTimeShifted > 0.02f) return;
    // Should both conditions hold, the down-shift wins: it sets shiftingNow, and ShiftUp then
    // returns.
    if (down) ShiftToGear(FindEligibleGear());
    if (up) ShiftUp();
}

void TORVA_Gearbox::FixedUpdate() {
    switch (transmissionType) {
    case TransmissionType::Automatic: AutomaticRule(); break;
    case TransmissionType::Automatic_DNRP:
        SelectorFlags();
        AutomaticRule();
        break;
    case TransmissionType::Manual: break;
    }

    const float ratio = currentGear >= 0 && currentGear < static_cast<int>(gearRatios.size())
                            ? gearRatios[static_cast<std::size_t>(currentGear)]
                            : 0.0f;
    // For example, 200 Nm in a gear of ratio 2.5 gives 500 Nm, or -500 Nm in reverse; two
    // receivers then get half each.
    producedTorqueAsNM = receivedTorqueAsNM * ratio * gearInput;
    if (reverseGearEngaged) producedTorqueAsNM = -producedTorqueAsNM;
    if (neutralGearEngaged) producedTorqueAsNM = 0.0f;
    // Several differentials share the torque equally. Without receivers there
    // is nobody to share with, and the record keeps a finite value.
    const int receivers = outputEvent.GetPersistentEventCount();
    output.NM = receivers > 0 ? producedTorqueAsNM / static_cast<float>(receivers) : producedTorqueAsNM;
    outputEvent.Invoke(output);
    fetchAhead_.NoteUnlessSame(std::as_const(outputEvent).receivers().data(), engine::SceneObject::StructureVersion(),
                               [&] { NoteOutputLines(fetchAhead_, 0, outputEvent); });
}

void TORVA_Gearbox::FetchForFixedUpdate() const {
    FetchCarControllerHandle();
    engine::FetchAhead(gearRatios.data(), gearRatios.size() * sizeof(float));
    engine::FetchAhead(targetSpeeds.data(), targetSpeeds.size() * sizeof(float));
    fetchAhead_.Fetch();
}

// The waiting shifts, the clock id and output are not passed to the visitor.
void TORVA_Gearbox::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "overrideGear", overrideGear);
    Visit(v, "gearRatios", gearRatios);
    Visit(v, "gearRPMs", gearRPMs);
    Visit(v, "currentGear", currentGear);
    Visit(v, "gearInput", gearInput);
    Visit(v, "reverseGearEngaged", reverseGearEngaged);
    Visit(v, "neutralGearEngaged", neutralGearEngaged);
    Visit(v, "parkGearEngaged", parkGearEngaged);
    Visit(v, "driveGearEngaged", driveGearEngaged);
    Visit(v, "targetSpeeds", targetSpeeds);
    Visit(v, "shiftingTime", shiftingTime);
    Visit(v, "shiftingNow", shiftingNow);
    Visit(v, "dontShiftTimer", dontShiftTimer);
    Visit(v, "lastTimeShifted", lastTimeShifted);
    Visit(v, "automaticTransmission", automaticTransmission);
    Visit(v, "transmissionType", transmissionType);
    Visit(v, "automaticGearSelector", automaticGearSelector);
    Visit(v, "shiftThreshold", shiftThreshold);
    Visit(v, "shiftUpRPM", shiftUpRPM);
    Visit(v, "shiftDownRPM", shiftDownRPM);
    Visit(v, "receivedTorqueAsNM", receivedTorqueAsNM);
    Visit(v, "producedTorqueAsNM", producedTorqueAsNM);
    Visit(v, "outputEvent", outputEvent);
    VisitOperation(v, "ReceiveOutput", this, &TORVA_Gearbox::ReceiveOutput);
    VisitOperation(v, "ShiftUp", this, &TORVA_Gearbox::ShiftUp);
    VisitOperation(v, "ShiftDown", this, &TORVA_Gearbox::ShiftDown);
    VisitOperation(v, "ShiftReverse", this, &TORVA_Gearbox::ShiftReverse);
    VisitOperation(v, "ShiftToN", this, &TORVA_Gearbox::ShiftToN);
    VisitOperation(v, "ShiftToGear", this, &TORVA_Gearbox::ShiftToGear);
    VisitOperation(v, "InitGears", this, &TORVA_Gearbox::InitGears);
}
