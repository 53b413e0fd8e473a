#pragma once
#include "platform/core/Reference.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/WheelFrictionCurve.h"
#include "vehicle/core/TORVA_Component.h"

class TORVA_Axle;

// One wheel of the vehicle, next to the physics wheel it drives. So far the
// hand-over only: what the axle adds during a physics step is passed to the
// physics wheel as it is, and the ground contact is recorded; traction and
// brake cuts, ground materials, friction shaping, steering geometry, skidmarks,
// sound and the visual model are still to come.
class TORVA_WheelCollider : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_WheelCollider"; }

    engine::ObjectRef<TORVA_Axle> connectedAxle; // set by the axle every physics step
    engine::WheelHit wheelHit;   // last ground contact
    bool isGrounded = false;     // touched ground in the last physics step
    float motorTorque = 0.0f;    // N*m accumulated during this step
    float brakeTorque = 0.0f;    // N*m accumulated during this step (brake and handbrake)
    float handbrakeInput = 0.0f; // 0..1 accumulated during this step
    bool driftMode = false;
    engine::WheelFrictionCurve forwardFrictionCurve;
    engine::WheelFrictionCurve sidewaysFrictionCurve;
    engine::WheelFrictionCurve forwardFrictionCurve_Def;  // reference curves, set by presets
    engine::WheelFrictionCurve sidewaysFrictionCurve_Def;

    // The physics wheel on the same object.
    engine::WheelCollider* WheelCollider() const;

    // Accumulate for this step; ignored while the physics wheel is disabled.
    void AddMotorTorque(float torque);
    void AddBrakeTorque(float torque);
    void AddHandbrakeTorque(float torque);
    // Steer angle of the physics wheel, degrees.
    void ApplySteering(float steering);
    // Both store the curve as current and reference; the ground sets the stiffness.
    void SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue);
    void SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue);
    void Reload() override;

    void FixedUpdate() override;
    void Describe(engine::FieldVisitor& v) override;

private:
    mutable engine::Ref<engine::WheelCollider> _wheelCollider;
};
