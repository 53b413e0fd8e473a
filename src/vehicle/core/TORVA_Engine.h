#pragma once
#include "platform/math/AnimationCurve.h"
#include "vehicle/core/TORVA_Component.h"
#include "vehicle/core/TORVA_Output.h"

// First drivetrain stage: turns throttle into fuel, integrates the engine speed
// from fuel, load and friction, and produces torque from the torque curve, the
// turbo and the wheels' feedback.
class TORVA_Engine : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Engine"; }

    // When set, engineRPM is written from outside (OverrideRPM) and the fuel and
    // speed logic stand still.
    bool overrideEngineRPM = false;
    bool engineRunning = true;
    bool engineStarting = false; // cranking, during the start delay
    float engineRPM = 0.0f;      // rev/min
    float minEngineRPM = 750.0f; // rev/min, idle
    float maxEngineRPM = 7000.0f;
    float wantedEngineRPMRaw = 0.0f; // rev/min, integrated target
    float engineVelocity = 0.0f;     // smoothing state of engineRPM
    // Torque factor (fraction of maximumTorqueAsNM) over engine speed (rev/min).
    engine::AnimationCurve NMCurve =
        engine::AnimationCurve::FromPoints({{750.0f, 0.8f}, {4500.0f, 1.0f}, {7000.0f, 0.85f}});
    bool autoCreateNMCurve = true;   // authoring only
    float maxTorqueAtRPM = 4500.0f;  // authoring only
    bool engineRevLimiter = true;
    bool cutFuel = false;            // the rev limiter is cutting fuel
    bool turboCharged = false;
    float turboChargePsi = 0.0f;     // psi
    float turboChargePsi_Old = 0.0f; // psi, previous physics step
    float maxTurboChargePsi = 12.0f;
    float turboChargerCoEfficient = 1.75f; // torque multiplier at full boost
    bool turboBlowOut = false;       // throttle closed with falling boost, this step
    float multiplier = 1.0f;         // torque multiplier of the next step only
    float engineFriction = 0.2f;     // fraction of maxEngineRPM lost per second
    float engineInertia = 0.15f;     // s, smooth time of engineRPM
    float fuelInput = 0.0f;          // 0..1
    float idleInput = 0.0f;          // 0..1, added by the idle control
    float maximumTorqueAsNM = 300.0f;
    float producedTorqueAsNM = 0.0f; // N*m, last physics step
    TORVA_Event_Output outputEvent;
    TORVA_Output output;

    // Cranks for one second, then runs; nothing while running or cranking.
    void StartEngine();
    void StopEngine();
    void OverrideRPM(float targetRPM);
    // Multiplies the torque of the next physics step only.
    void Multiply(float value);
    void Reload() override;

    void Update() override;
    void FixedUpdate() override;
    // Asks for what the physics step reads beyond the engine: the root (its
    // drivetrain state, read by the stages after it too), the torque curve's
    // keys and the clutch it sends to.
    void FetchForFixedUpdate() const;
    void Describe(engine::FieldVisitor& v) override;

private:
    engine::FetchList<4> fetchAhead_;
    engine::Routine Cranking();
};
