#pragma once
#include "platform/core/Reference.h"
#include "vehicle/core/TORVA_Component.h"
#include "vehicle/core/TORVA_Output.h"

class TORVA_Axle;

// Fourth drivetrain stage: multiplies the gearbox torque by the final drive and
// splits it between the two wheels of the one axle it drives, by type and by
// how differently the wheels turn.
class TORVA_Differential : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Differential"; }

    enum class DifferentialType { Open = 0, Limited = 1, FullLocked = 2, Direct = 3 };

    // When set, gearbox torque is ignored and the outputs come from OverrideDifferential.
    bool overrideDifferential = false;
    DifferentialType differentialType = DifferentialType::Limited;
    float limitedSlipRatio = 80.0f; // percent of the slip-based split suppressed (Limited)
    float finalDriveRatio = 3.73f;
    float receivedTorqueAsNM = 0.0f; // N*m, from the gearbox
    float producedTorqueAsNM = 0.0f; // N*m, received x final drive
    float leftWheelRPM = 0.0f;       // rev/min, absolute
    float rightWheelRPM = 0.0f;      // rev/min, absolute
    float wheelSlipRatio = 0.0f;     // 0..1, relative rotation difference
    float leftWheelSlipRatio = 0.0f; // signed share taken from the left wheel
    float rightWheelSlipRatio = 0.0f;
    float outputLeft = 0.0f;  // N*m to the left wheel
    float outputRight = 0.0f; // N*m to the right wheel
    engine::ObjectRef<TORVA_Axle> connectedAxle; // the driven axle (authored)

    void ReceiveOutput(const TORVA_Output& output);
    void OverrideDifferential(float targetOutputLeft, float targetOutputRight);
    void Reload() override;

    void FixedUpdate() override;
    // Asks for the driven axle and what reading its wheels' rotation reads.
    void FetchForFixedUpdate() const;
    void Describe(engine::FieldVisitor& v) override;

private:
    void NoteLines(const TORVA_Axle& axle);
    engine::FetchList<12> fetchAhead_;
};
