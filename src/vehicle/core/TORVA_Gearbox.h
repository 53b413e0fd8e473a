#pragma once
#include "platform/core/Routine.h"
#include "vehicle/core/TORVA_Component.h"
#include "vehicle/core/TORVA_Output.h"

#include <array>
#include <vector>

// Third drivetrain stage: forward ratios, reverse, neutral, park and drive,
// shifting by command or by itself. Every shift takes shiftingTime seconds in
// neutral. Reverse has no ratio of its own: it uses the current gear's ratio
// with the torque sign flipped.
class TORVA_Gearbox : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Gearbox"; }

    enum class TransmissionType { Manual = 0, Automatic = 1, Automatic_DNRP = 2 };
    enum class SemiAutomaticDNRPGear { D = 0, N = 1, R = 2, P = 3 };

    bool overrideGear = false; // when set, the automatic modes stand still (OverrideGear)
    std::vector<float> gearRatios = {4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f}; // first gear first
    std::vector<float> gearRPMs;     // filled by GearRPMs()
    int currentGear = 0;             // forward gear index, 0 = first
    float gearInput = 0.0f;          // 1 when a gear transmits, 0 in neutral or park
    bool reverseGearEngaged = false;
    bool neutralGearEngaged = false; // also during every shift
    bool parkGearEngaged = false;    // selector mode only
    bool driveGearEngaged = false;   // selector mode only
    std::vector<float> targetSpeeds; // km/h per gear, rebuilt by FindTargetSpeed
    float shiftingTime = 0.2f;       // s per shift
    bool shiftingNow = false;
    // True: the automatic modes wait for the post-shift countdown to run out.
    bool dontShiftTimer = true;
    float lastTimeShifted = 0.0f;    // s, counts down from 1 after every shift
    bool automaticTransmission = true; // kept for data; nothing reads it
    TransmissionType transmissionType = TransmissionType::Automatic;
    SemiAutomaticDNRPGear automaticGearSelector = SemiAutomaticDNRPGear::D;
    float shiftThreshold = 0.8f;     // share of each gear's top speed at which it may shift up
    float shiftUpRPM = 5500.0f;      // rev/min
    float shiftDownRPM = 2750.0f;    // rev/min
    float receivedTorqueAsNM = 0.0f;
    float producedTorqueAsNM = 0.0f;
    TORVA_Event_Output outputEvent;
    TORVA_Output output;

    void ReceiveOutput(const TORVA_Output& received);
    void ShiftUp();
    void ShiftDown();
    void ShiftReverse();
    void ShiftToN();
    void ShiftToGear(int gear);
    // The timed shift: -1 reverse, -2 neutral, anything else a forward gear
    // (clamped to the ratios when it completes).
    void ShiftTo(int gear);
    const std::vector<float>& FindTargetSpeed();
    int FindEligibleGear();
    // Replaces the ratios with the preset table for that many gears.
    void InitGears(int totalGears);
    // Each gear's wheel-side speed at the engine's maxEngineRPM; rebuilt per read.
    const std::vector<float>& GearRPMs();
    void OverrideGear(int targetGear, bool targetReverseGear);
    void Reload() override;

    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;
    // Asks for the ratio and speed tables and the records of the stage it sends
    // to (the engine before it asked for the root's lines).
    void FetchForFixedUpdate() const;
    void Describe(engine::FieldVisitor& v) override;

private:
    engine::FetchList<2> fetchAhead_;
    void AutomaticRule();
    void SelectorFlags();
    void CompleteShift(int gear);
    void CompleteDueShifts();
    // In selector mode a command works only with the lever at `needed`.
    bool SelectorRefuses(SemiAutomaticDNRPGear needed) const;
    void EnsureShiftClock();
    engine::Routine ShiftClock();
    engine::Routine DelayedShift(int gear);

    // Shifts start inside physics steps, which must not allocate, so waiting
    // shifts sit in a fixed table that one long-lived routine completes with
    // the timing of a seconds wait.
    struct PendingShift {
        int gear = 0;
        double wakeTime = 0.0; // s of game time
    };
    static constexpr int kMaxPendingShifts = 4;
    std::array<PendingShift, kMaxPendingShifts> pendingShifts_{};
    int pendingShiftCount_ = 0;
    engine::RoutineId shiftClock_ = 0;
};
