#include "vehicle/core/TORVA_Axle.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_WheelCollider.h"

namespace {

// Below this the suspension has no travel to speak of, and dividing by it
// would turn the bar into an unbounded force.
constexpr float kMinimumSuspensionDistance = 1e-4f;

bool PhysicsWheelGrounded(const TORVA_WheelCollider* wheel) {
    const engine::WheelCollider* physical = wheel->WheelCollider();
    return physical && physical->enabled() && physical->isGrounded();
}

} // namespace

void TORVA_Axle::ReceiveOutput(float left, float right) {
    producedMotorTorqueNM_Left = left;
    producedMotorTorqueNM_Right = right;
}

void TORVA_Axle::Reload() {
    throttleInput = 0.0f;
    brakeInput = 0.0f;
    steerInput = 0.0f;
    handbrakeInput = 0.0f;
    steerAngle = 0.0f;
    tractionHelpedSidewaysStiffness = 1.0f;
    producedMotorTorqueNM_Left = 0.0f;
    producedMotorTorqueNM_Right = 0.0f;
    producedBrakeTorqueNM = 0.0f;
    producedHandbrakeTorqueNM = 0.0f;
}

void TORVA_Axle::Update() {
    if (TORVA_CarController* root = CarController()) {
        throttleInput = root->throttleInput_P;
        steerInput = root->steerInput_P;
        brakeInput = root->brakeInput_P;
        handbrakeInput = root->handbrakeInput_P;
    }
    const TORVA_WheelCollider* left = leftWheelCollider.Get();
    const TORVA_WheelCollider* right = rightWheelCollider.Get();
    if (left && right) isGrounded = PhysicsWheelGrounded(left) || PhysicsWheelGrounded(right);
}

bool TORVA_Axle::InPark() {
    TORVA_CarController* root = CarController();
    const TORVA_Gearbox* gearbox = root ? root->Gearbox() : nullptr;
    return gearbox && gearbox->transmissionType == TORVA_Gearbox::TransmissionType::Automatic_DNRP &&
           gearbox->automaticGearSelector == TORVA_Gearbox::SemiAutomaticDNRPGear::P;
}

void TORVA_Axle::FixedUpdate() {
    TORVA_WheelCollider* left = leftWheelCollider.Get();
    TORVA_WheelCollider* right = rightWheelCollider.Get();
    // A reference is a shared life token: taking it anew each step would count
    // it up and down for nothing.
    if (left && left->connectedAxle.Get() != this) left->connectedAxle = this;
    if (right && right->connectedAxle.Get() != this) right->connectedAxle = this;

    const float dt = engine::Time::deltaTime();
    steerAngle = engine::Mathf::MoveTowards(steerAngle, steerInput * maxSteerAngle, dt * steerSpeed * 150.0f);

    producedBrakeTorqueNM = brakeInput * maxBrakeTorque;
    producedHandbrakeTorqueNM = maxBrakeTorque * handbrakeInput;

    AntiRoll(left, right);

    // The multiplier applies to what is sent, not to the stored torques: the
    // axle keeps sending the differential's last values, and multiplying them
    // in place would compound every step the differential stays silent.
    const float motorLeft = producedMotorTorqueNM_Left * powerMultiplier;
    const float motorRight = producedMotorTorqueNM_Right * powerMultiplier;
    producedBrakeTorqueNM *= brakeMultiplier;
    producedHandbrakeTorqueNM *= handbrakeMultiplier;

    if (isPower) {
        if (left) left->AddMotorTorque(motorLeft);
        if (right) right->AddMotorTorque(motorRight);
    }
    if (isSteer) {
        if (left) left->ApplySteering(steerMultiplier * steerAngle);
        if (right) right->ApplySteering(steerMultiplier * steerAngle);
    }
    if (isBrake) {
        // Park holds the vehicle whatever the pedal says.
        if (InPark()) producedBrakeTorqueNM = maxBrakeTorque;
        if (left) left->AddBrakeTorque(producedBrakeTorqueNM * 0.5f);
        if (right) right->AddBrakeTorque(producedBrakeTorqueNM * 0.5f);
    }
    if (isHandbrake && handbrakeInput >= 0.2f) {
        if (InPark()) producedHandbrakeTorqueNM = maxBrakeTorque;
        if (left) left->AddHandbrakeTorque(producedHandbrakeTorqueNM * 0.5f);
        if (right) right->AddHandbrakeTorque(producedHandbrakeTorqueNM * 0.5f);
    }
    fetchAhead_.NoteUnlessSame(left, engine::SceneObject::StructureVersion(), [&] { NoteLines(left, right); });
}

void TORVA_Axle::NoteLines(const TORVA_WheelCollider* left, const TORVA_WheelCollider* right) {
    constexpr std::size_t kLife = sizeof(engine::ObjectLife);
    fetchAhead_.Note(0, left ? left->WheelCollider() : nullptr, sizeof(engine::WheelCollider));
    fetchAhead_.Note(1, right ? right->WheelCollider() : nullptr, sizeof(engine::WheelCollider));
    fetchAhead_.Note(2, left ? &left->transform() : nullptr, sizeof(engine::Transform));
    fetchAhead_.Note(3, right ? &right->transform() : nullptr, sizeof(engine::Transform));
    fetchAhead_.Note(4, left ? left->Life().get() : nullptr, kLife);
    fetchAhead_.Note(5, right ? right->Life().get() : nullptr, kLife);
    // A pose is read with every ancestor's stamp and scale.
    const engine::Transform* up = left ? left->transform().parent() : nullptr;
    for (std::size_t slot = 6; slot < 9; ++slot) {
        fetchAhead_.Note(slot, up, up ? 96 : 0);
        up = up ? up->parent() : nullptr;
    }
    TORVA_CarController* root = CarController();
    const engine::Rigidbody* body = root ? root->Rigid() : nullptr;
    fetchAhead_.Note(9, body, body ? 192 : 0);
    fetchAhead_.Note(10, body ? body->Life().get() : nullptr, kLife);
    // The wheels compare their axle handle with this axle.
    fetchAhead_.Note(11, Life().get(), kLife);
}

inline void TORVA_Axle::AntiRoll(TORVA_WheelCollider* left, TORVA_WheelCollider* right) {
    if (!left || !right) return;
    const engine::WheelCollider* physicalLeft = left->WheelCollider();
    const engine::WheelCollider* physicalRight = right->WheelCollider();
    if (!physicalLeft || !physicalRight || !physicalLeft->enabled() || !physicalRight->enabled()) return;
    if (!left->wheelHit.collider || !right->wheelHit.collider) return;
    const engine::Vector3 zero = engine::Vector3::Zero();
    if (left->wheelHit.point.ExactlyEquals(zero) || right->wheelHit.point.ExactlyEquals(zero)) return;
    if (physicalLeft->suspensionDistance() <= kMinimumSuspensionDistance ||
        physicalRight->suspensionDistance() <= kMinimumSuspensionDistance)
        return;

    // Only a grounded end of the bar pushes: with both wheels in the air
    // there is nothing to add.
    if (!left->isGrounded && !right->isGrounded) return;

    // A grounded wheel's world pose is read once and serves both the travel
    // and the force; a wheel in the air counts as fully extended and needs
    // none. The contact's height in the wheel's own frame is its distance
    // along the wheel's up axis, in the wheel's scale.
    struct Side {
        engine::Vector3 position, up;
        float travel = 1.0f; // 0 at full compression, 1 fully extended
    };
    auto side = [](const TORVA_WheelCollider& wheel, const engine::WheelCollider& physical) {
        Side s;
        if (!wheel.isGrounded) return s;
        engine::Vector3 lossyScale;
        engine::Quaternion rotation;
        wheel.transform().GetWorldPose(s.position, rotation, lossyScale);
        s.up = rotation * engine::Vector3::Up();
        const float scale = lossyScale.y;
        const float along = engine::Vector3::Dot(wheel.wheelHit.point - s.position, s.up);
        const float y = scale != 0.0f ? along / scale : 0.0f;
        s.travel = (-y - physical.radius()) / physical.suspensionDistance();
        return s;
    };
    const Side l = side(*left, *physicalLeft);
    const Side r = side(*right, *physicalRight);
    const float force = (l.travel - r.travel) * antirollForce;

    TORVA_CarController* root = CarController();
    engine::Rigidbody* body = root ? root->Rigid() : nullptr;
    if (!body) return;
    if (left->isGrounded) body->AddForceAtPosition(l.up * -force, l.position);
    if (right->isGrounded) body->AddForceAtPosition(r.up * force, r.position);
}

void TORVA_Axle::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "leftWheelModel", leftWheelModel);
    Visit(v, "rightWheelModel", rightWheelModel);
    Visit(v, "leftWheelCollider", leftWheelCollider);
    Visit(v, "rightWheelCollider", rightWheelCollider);
    Visit(v, "antirollForce", antirollForce);
    Visit(v, "isPower", isPower);
    Visit(v, "isSteer", isSteer);
    Visit(v, "isBrake", isBrake);
    Visit(v, "isHandbrake", isHandbrake);
    Visit(v, "powerMultiplier", powerMultiplier);
    Visit(v, "steerMultiplier", steerMultiplier);
    Visit(v, "brakeMultiplier", brakeMultiplier);
    Visit(v, "handbrakeMultiplier", handbrakeMultiplier);
    Visit(v, "throttleInput", throttleInput);
    Visit(v, "brakeInput", brakeInput);
    Visit(v, "steerInput", steerInput);
    Visit(v, "handbrakeInput", handbrakeInput);
    Visit(v, "steerAngle", steerAngle);
    Visit(v, "steerSpeed", steerSpeed);
    Visit(v, "isGrounded", isGrounded);
    Visit(v, "maxBrakeTorque", maxBrakeTorque);
    Visit(v, "maxSteerAngle", maxSteerAngle);
    Visit(v, "tractionHelpedSidewaysStiffness", tractionHelpedSidewaysStiffness);
    Visit(v, "producedMotorTorqueNM_Left", producedMotorTorqueNM_Left);
    Visit(v, "producedMotorTorqueNM_Right", producedMotorTorqueNM_Right);
    Visit(v, "producedBrakeTorqueNM", producedBrakeTorqueNM);
    Visit(v, "producedHandbrakeTorqueNM", producedHandbrakeTorqueNM);
}
