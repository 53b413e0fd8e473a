#include "vehicle/core/TORVA_WheelCollider.h"

#include "platform/core/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/core/TORVA_Axle.h"

#include <algorithm>

namespace {

bool Enabled(const engine::WheelCollider* physical) { return physical && physical->enabled(); }

engine::WheelFrictionCurve Curve(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue) {
    engine::WheelFrictionCurve c;
    c.extremumSlip = extremumSlip;
    c.extremumValue = extremumValue;
    c.asymptoteSlip = asymptoteSlip;
    c.asymptoteValue = asymptoteValue;
    c.stiffness = 0.0f;
    return c;
}

} // namespace

engine::WheelCollider* TORVA_WheelCollider::WheelCollider() const {
    if (!_wheelCollider) _wheelCollider.Reset(GetComponent<engine::WheelCollider>());
    return _wheelCollider.Get();
}

void TORVA_WheelCollider::AddMotorTorque(float torque) {
    if (Enabled(WheelCollider())) motorTorque += torque;
}

void TORVA_WheelCollider::AddBrakeTorque(float torque) {
    if (Enabled(WheelCollider())) brakeTorque += torque;
}

void TORVA_WheelCollider::AddHandbrakeTorque(float torque) {
    if (!Enabled(WheelCollider())) return;
    brakeTorque += torque;
    handbrakeInput += engine::Mathf::Clamp01(torque / 1000.0f);
}

void TORVA_WheelCollider::ApplySteering(float steering) {
    if (engine::WheelCollider* physical = WheelCollider(); Enabled(physical)) physical->SetSteerAngle(steering);
}

void TORVA_WheelCollider::SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                   float asymptoteValue) {
    forwardFrictionCurve = Curve(extremumSlip, extremumValue, asymptoteSlip, asymptoteValue);
    forwardFrictionCurve_Def = forwardFrictionCurve;
}

void TORVA_WheelCollider::SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                    float asymptoteValue) {
    sidewaysFrictionCurve = Curve(extremumSlip, extremumValue, asymptoteSlip, asymptoteValue);
    sidewaysFrictionCurve_Def = sidewaysFrictionCurve;
}

void TORVA_WheelCollider::Reload() {
    motorTorque = 0.0f;
    brakeTorque = 0.0f;
    handbrakeInput = 0.0f;
}

void TORVA_WheelCollider::FixedUpdate() {
    engine::WheelCollider* physical = WheelCollider();
    if (!Enabled(physical)) return;
    // A reversing wheel never gets forward torque and a driven one never gets
    // backward torque.
    physical->SetMotorTorque(motorTorque < -1.0f ? std::min(motorTorque, 0.0f) : std::max(motorTorque, 0.0f));
    physical->SetBrakeTorque(std::max(brakeTorque, 0.0f));
    motorTorque = 0.0f;
    brakeTorque = 0.0f;
    handbrakeInput = 0.0f;

    isGrounded = physical->GetGroundHit(wheelHit);
}

void TORVA_WheelCollider::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "connectedAxle", connectedAxle);
    Visit(v, "isGrounded", isGrounded);
    Visit(v, "motorTorque", motorTorque);
    Visit(v, "brakeTorque", brakeTorque);
    Visit(v, "handbrakeInput", handbrakeInput);
    Visit(v, "driftMode", driftMode);
    Visit(v, "forwardFrictionCurve", forwardFrictionCurve);
    Visit(v, "sidewaysFrictionCurve", sidewaysFrictionCurve);
    Visit(v, "forwardFrictionCurve_Def", forwardFrictionCurve_Def);
    Visit(v, "sidewaysFrictionCurve_Def", sidewaysFrictionCurve_Def);
}
