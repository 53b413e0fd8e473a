/*
 * Builds a box body on four wheels directly in a physics world and drives it through the ids the
 * world returns. The constructor does all the building; the other methods forward to the world or
 * compute from the copied settings. The world is kept as a plain pointer, so it must outlive the
 * rig. Wheel slots follow the Wheel enum.
 */
#include "platform/physics/FourWheelRig.h"

namespace engine {

FourWheelRig::FourWheelRig(PhysicsWorld& world, const Pose& pose, const FourWheelRigSettings& s) : world_(&world), settings_(s) {
    BodyDesc bd;
    bd.mass = s.mass;
    bd.angularDrag = 0.05f;
    bd.sleepThreshold = s.sleepThreshold;
    body_ = world.CreateBody(bd, pose);
    ColliderDesc cd;
    cd.shape.type = ShapeType::Box;
    cd.shape.size = s.bodySize;
    cd.layer = s.bodyLayer;
    chassis_ = world.CreateCollider(cd, body_, Pose{s.bodyOffset, Quaternion::Identity()});
    world.SetCenterOfMass(body_, s.centerOfMass);
    for (int i = 0; i < 4; ++i) {
        WheelSettings w;
        // Even slots are left, slots below 2 are front. With the default track 1.55 and wheelBase
        // 2.6, slot 0 sits at x -0.775, z 1.3 and slot 3 at x 0.775, z -1.3.
        const float x = (i % 2 == 0 ? -0.5f : 0.5f) * s.track;
        const float z = (i < 2 ? 0.5f : -0.5f) * s.wheelBase;
        w.mountPosition = Vector3(x, s.mountHeight, z);
        w.radius = s.wheelRadius;
        w.mass = s.wheelMass;
        w.width = s.wheelWidth;
        w.suspensionDistance = s.suspensionDistance;
        w.suspensionSpring = s.spring;
        w.forwardFriction = s.forwardFriction;
        w.sidewaysFriction = s.sidewaysFriction;
        w.layer = s.wheelLayer;
        wheels_[static_cast<std::size_t>(i)] = world.CreateWheel(body_, w, "FourWheelRig");
    }
}

void FourWheelRig::SetMotorTorque(float t) {
    for (WheelId w : wheels_) world_->SetWheelMotorTorque(w, t);
}
void FourWheelRig::SetRearMotorTorque(float t) {
    world_->SetWheelMotorTorque(wheels_[RearLeft], t);
    world_->SetWheelMotorTorque(wheels_[RearRight], t);
}
void FourWheelRig::SetBrakeTorque(float t) { SetBrakeTorque(t, t); }
void FourWheelRig::SetBrakeTorque(float front, float rear) {
    world_->SetWheelBrakeTorque(wheels_[FrontLeft], front);
    world_->SetWheelBrakeTorque(wheels_[FrontRight], front);
    world_->SetWheelBrakeTorque(wheels_[RearLeft], rear);
    world_->SetWheelBrakeTorque(wheels_[RearRight], rear);
}
void FourWheelRig::SetSteerAngle(float deg) {
    world_->SetWheelSteerAngle(wheels_[FrontLeft], deg);
    world_->SetWheelSteerAngle(wheels_[FrontRight], deg);
}
// With the defaults, 0.2 * (1 - 0.5) leaves the wheel centre 0.1 m below the mount, so the origin
// rests at 0 + 0.1 + 0.34 = 0.44 m.
float FourWheelRig::RestHeight() const {
    const float rest = settings_.suspensionDistance * (1.0f - settings_.spring.targetPosition);
    return -settings_.mountHeight + rest + settings_.wheelRadius;
}
Vector3 FourWheelRig::Position() const { return world_->GetBodyPose(body_).position; }
float FourWheelRig::ForwardSpeed() const {
    const Pose p = world_->GetBodyPose(body_);
    // The projection drops sideways motion and is negative when the rig rolls backwards.
    return Vector3::Dot(world_->GetVelocity(body_), p.rotation * Vector3::Forward());
}
int FourWheelRig::GroundedWheels() const {
    int n = 0;
    for (WheelId w : wheels_) n += world_->IsWheelGrounded(w) ? 1 : 0;
    return n;
}

} // namespace engine
