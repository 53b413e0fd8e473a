#pragma once
#include "vehicle/core/TORVA_Component.h"
#include "vehicle/core/TORVA_Output.h"

// Second drivetrain stage: how far the clutch is disengaged (by itself or from
// the player's pedal), smoothed, and the share of engine torque it passes on.
class TORVA_Clutch : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Clutch"; }

    bool overrideClutch = false;  // when set, OverrideInput drives the clutch
    float clutchInput = 1.0f;     // 0 engaged .. 1 fully disengaged, smoothed
    float clutchInputRaw = 1.0f;  // target before smoothing
    float clutchInputRaw2 = 1.0f; // kept for data; nothing reads it
    float clutchInertia = 0.125f; // s, a quarter of the smooth time
    bool automaticClutch = true;  // when false the player's pedal drives it
    bool forceToNeutralWhileShifting = true;
    bool forceToNeutralWhileHandbraking = true;
    float engageRPM = 1000.0f;    // rev/min, above which the automatic clutch may engage
    float receivedTorqueAsNM = 0.0f;
    float producedTorqueAsNM = 0.0f;
    TORVA_Event_Output outputEvent;
    TORVA_Output output;
    float velocity = 0.0f;          // smoothing state
    float clutchInputRawOld = 0.0f; // kept for data; nothing reads it

    void ReceiveOutput(const TORVA_Output& received);
    void OverrideInput(float targetInput);
    void Reload() override;

    void Update() override;
    void FixedUpdate() override;
    // Asks for the records of the stage it sends to.
    void FetchForFixedUpdate() const { fetchAhead_.Fetch(); }
    void Describe(engine::FieldVisitor& v) override;

private:
    engine::FetchList<2> fetchAhead_;
};
