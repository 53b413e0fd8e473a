/*
 * Turns the torque received from the previous stage into two wheel torques and writes them to the
 * connected axle. ReceiveOutput only stores the torque; FixedUpdate reads both wheel speeds,
 * derives a signed slip share, applies the final drive and splits the result. With
 * overrideDifferential set, both of these stand aside and OverrideDifferential writes the axle
 * directly. The fetch methods only prepare memory for the next step and do not affect the torques.
 */
#include "vehicle/core/TORVA_Differential.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SerializedEvent.h"
#include "platform/math/Mathf.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_WheelCollider.h"

#include <cmath>

namespace {

// Absolute rotation rate of a wheel that takes part, else 0.
float WheelRpm(const TORVA_WheelCollider* wheel) {
    // A missing or disabled wheel counts as standing still, so its turning partner gives the full
    // speed difference.
    if (!wheel || !wheel->IsActiveAndEnabled()) return 0.0f;
    const engine::WheelCollider* physical = wheel->WheelCollider();
    return physical ? std::fabs(physical->rpm()) : 0.0f;
}

} // namespace

void TORVA_Differential::ReceiveOutput(const TORVA_Output& output) {
    // The value stays until the next call; FixedUpdate uses it without clearing it.
    if (!overrideDifferential) receivedTorqueAsNM = output.NM;
}

// Does not test overrideDifferential itself: with the flag clear, the next FixedUpdate overwrites
// these values. Without an axle they are kept here only.
void TORVA_Differential::OverrideDifferential(float targetOutputLeft, float targetOutputRight) {
    outputLeft = targetOutputLeft;
    outputRight = targetOutputRight;
    producedTorqueAsNM = targetOutputLeft + targetOutputRight;
    if (TORVA_Axle* axle = connectedAxle.Get()) {
        axle->isPower = true;
        axle->producedMotorTorqueNM_Left = targetOutputLeft;
        axle->producedMotorTorqueNM_Right = targetOutputRight;
    }
}

void TORVA_Differential::Reload() {
    producedTorqueAsNM = 0.0f;
    leftWheelRPM = 0.0f;
    rightWheelRPM = 0.0f;
    wheelSlipRatio = 0.0f;
    leftWheelSlipRatio = 0.0f;
    rightWheelSlipRatio = 0.0f;
    outputLeft = 0.0f;
    outputRight = 0.0f;
}

void TORVA_Differential::FixedUpdate() {
    TORVA_Axle* axle = connectedAxle.Get();
    if (overrideDifferential || !axle) return;

    leftWheelRPM = WheelRpm(axle->leftWheelCollider.Get());
    rightWheelRPM = WheelRpm(axle->rightWheelCollider.Get());

    const float sum = leftWheelRPM + rightWheelRPM;
    const float diff = leftWheelRPM - rightWheelRPM;
    // Both speeds are absolute, so the ratio lies in 0..1; two standing wheels give 0 instead of
    // 0/0. Example: 300 and 100 rev/min give 200 / 400 = 0.5.
    const float r = sum != 0.0f ? engine::Mathf::Clamp01(std::fabs(diff) / sum) : 0.0f;
    // A difference of exactly 0 counts as the left wheel turning faster.
    const float side = diff >= 0.0f ? 1.0f : -1.0f;

    switch (differentialType) {
    case DifferentialType::Open:
        wheelSlipRatio = r;
        leftWheelSlipRatio = side * r;
        break;
    case DifferentialType::Limited:
        // With the default 80 percent, a ratio of 0.5 shrinks to 0.5 * 0.2 = 0.1.
        wheelSlipRatio = r * (1.0f - engine::Mathf::Clamp01(limitedSlipRatio / 100.0f));
        leftWheelSlipRatio = side * wheelSlipRatio;
        break;
    case DifferentialType::FullLocked:
        wheelSlipRatio = r;
        leftWheelSlipRatio = side * 0.5f;
        break;
    case DifferentialType::Direct:
        wheelSlipRatio = 0.0f;
        leftWheelSlipRatio = 0.0f;
        break;
    }
    // Equal and opposite shares cancel out, so the two outputs add up to producedTorqueAsNM.
    rightWheelSlipRatio = -leftWheelSlipRatio;

    producedTorqueAsNM = receivedTorqueAsNM * finalDriveRatio;
    // Example: 100 N*m received at 3.73 makes 373. A left share of 0.1 gives 186.5 - 37.3 = 149.2
    // on the left and 223.8 on the right, so the slower wheel gets more.
    outputLeft = producedTorqueAsNM * 0.5f - leftWheelSlipRatio * producedTorqueAsNM;
    outputRight = producedTorqueAsNM * 0.5f - rightWheelSlipRatio * producedTorqueAsNM;

    axle->isPower = true;
    axle->producedMotorTorqueNM_Left = outputLeft;
    axle->producedMotorTorqueNM_Right = outputRight;
    fetchAhead_.NoteUnlessSame(axle, engine::SceneObject::StructureVersion(), [&] { NoteLines(*axle); });
}

// Slot layout of the twelve entries: 0 the axle, 1 to 5 the left wheel, 6 to 10 the right wheel,
// 11 the axle's life record.
void TORVA_Differential::NoteLines(const TORVA_Axle& axle) {
    // The axle's wheel handles and the torques written to it, and its handle record.
    fetchAhead_.Note(0, &axle.leftWheelCollider, 128);
    fetchAhead_.Note(11, axle.Life().get(), sizeof(engine::ObjectLife));
    for (std::size_t side = 0; side < 2; ++side) {
        const TORVA_WheelCollider* wheel = side == 0 ? axle.leftWheelCollider.Get() : axle.rightWheelCollider.Get();
        if (wheel) {
            wheel->NoteLinesForRpm(fetchAhead_, 1 + 5 * side);
        } else {
            // A missing wheel's five slots are blanked, so that addresses noted for an earlier
            // wheel do not remain.
            for (std::size_t k = 0; k < 5; ++k) fetchAhead_.Note(1 + 5 * side + k, nullptr, 0);
        }
    }
}

void TORVA_Differential::FetchForFixedUpdate() const {
    fetchAhead_.Fetch();
}

void TORVA_Differential::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "overrideDifferential", overrideDifferential);
    Visit(v, "differentialType", differentialType);
    Visit(v, "limitedSlipRatio", limitedSlipRatio);
    Visit(v, "finalDriveRatio", finalDriveRatio);
    Visit(v, "receivedTorqueAsNM", receivedTorqueAsNM);
    Visit(v, "producedTorqueAsNM", producedTorqueAsNM);
    Visit(v, "leftWheelRPM", leftWheelRPM);
    Visit(v, "rightWheelRPM", rightWheelRPM);
    Visit(v, "wheelSlipRatio", wheelSlipRatio);
    Visit(v, "leftWheelSlipRatio", leftWheelSlipRatio);
    Visit(v, "rightWheelSlipRatio", rightWheelSlipRatio);
    Visit(v, "outputLeft", outputLeft);
    Visit(v, "outputRight", outputRight);
    Visit(v, "connectedAxle", connectedAxle);
    // Makes ReceiveOutput reachable by name through the visitor; the string is separate from the
    // C++ name and does not follow a rename.
    VisitOperation(v, "ReceiveOutput", this, &TORVA_Differential::ReceiveOutput);
}
