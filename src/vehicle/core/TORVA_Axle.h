#pragma once
#include "platform/core/FetchAhead.h"
#include "platform/core/Reference.h"
#include "platform/core/SceneObject.h"
#include "vehicle/core/TORVA_Component.h"

class TORVA_WheelCollider;

// A left and a right wheel: copies the player's inputs, steers at a limited
// rate, applies motor, brake and handbrake torque, and works as an anti-roll
// bar between the two wheels.
class TORVA_Axle : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Axle"; }

    engine::ObjectRef<engine::SceneObject> leftWheelModel;  // visual model (authored)
    engine::ObjectRef<engine::SceneObject> rightWheelModel;
    engine::ObjectRef<TORVA_WheelCollider> leftWheelCollider;
    engine::ObjectRef<TORVA_WheelCollider> rightWheelCollider;
    float antirollForce = 500.0f; // N per unit of travel difference
    bool isPower = false;         // driven; set by the differential that drives it
    bool isSteer = false;
    bool isBrake = false;
    bool isHandbrake = false;
    float powerMultiplier = 1.0f;
    float steerMultiplier = 1.0f; // negative for counter-steering rear axles
    float brakeMultiplier = 1.0f;
    float handbrakeMultiplier = 1.0f;
    float throttleInput = 0.0f;   // 0..1
    float brakeInput = 0.0f;      // 0..1, after the driving aids
    float steerInput = 0.0f;      // -1..1
    float handbrakeInput = 0.0f;  // 0..1
    float steerAngle = 0.0f;      // degrees, before steerMultiplier
    float steerSpeed = 1.0f;      // the angle moves by at most 150 x steerSpeed degrees per second
    bool isGrounded = false;      // at least one wheel touches the ground
    float maxBrakeTorque = 3500.0f; // N*m at full brake, whole axle
    float maxSteerAngle = 40.0f;    // degrees at full steering input
    float tractionHelpedSidewaysStiffness = 1.0f; // set by the traction helper
    float producedMotorTorqueNM_Left = 0.0f;  // N*m, as the differential delivered it
    float producedMotorTorqueNM_Right = 0.0f; // N*m
    float producedBrakeTorqueNM = 0.0f;       // N*m, whole axle
    float producedHandbrakeTorqueNM = 0.0f;   // N*m, whole axle

    void ReceiveOutput(float left, float right);
    void Reload() override;

    void Update() override;
    void FixedUpdate() override;
    // Asks for what the physics step reads beyond the axle and its wheels: the
    // physics wheels, the wheels' poses up to the root, the body it pushes.
    void FetchForFixedUpdate() const { fetchAhead_.Fetch(); }
    void Describe(engine::FieldVisitor& v) override;

private:
    void NoteLines(const TORVA_WheelCollider* left, const TORVA_WheelCollider* right);
    engine::FetchList<12> fetchAhead_;
    // Part of the physics step, built into it; the wheels are the step's.
    [[gnu::always_inline]] void AntiRoll(TORVA_WheelCollider* left, TORVA_WheelCollider* right);
    bool InPark();
};
