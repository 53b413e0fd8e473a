#pragma once
#include "platform/physics/PhysicsWorld.h"

#include <array>

namespace engine {

struct FourWheelRigSettings {
    float mass = 1400.0f;                         // kg
    Vector3 bodySize = {1.8f, 0.5f, 4.2f};        // m, the chassis box
    Vector3 bodyOffset = {0.0f, 0.3f, 0.0f};      // chassis box centre in the rig's frame
    Vector3 centerOfMass = {0.0f, 0.0f, 0.0f};    // in the rig's frame
    float wheelBase = 2.6f;                       // m, front to rear axle
    float track = 1.55f;                          // m, left to right wheel
    float mountHeight = 0.0f;                     // m, wheel centre at full compression
    float wheelRadius = 0.34f;
    float wheelMass = 20.0f;
    float wheelWidth = 0.22f;
    float suspensionDistance = 0.2f;
    JointSpring spring = {35000.0f, 3500.0f, 0.5f};
    WheelFrictionCurve forwardFriction = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction = {0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    int bodyLayer = 0;
    int wheelLayer = 0;
    float sleepThreshold = 0.005f; // 0 keeps the rig awake
};

// A car without a drivetrain: a box body on four wheel colliders, built in code.
// Used by the physics tests and benchmarks, and handy for trying ground set-ups.
class FourWheelRig {
public:
    enum Wheel { FrontLeft = 0, FrontRight = 1, RearLeft = 2, RearRight = 3 };

    FourWheelRig(PhysicsWorld& world, const Pose& pose, const FourWheelRigSettings& settings = {});

    BodyId body() const { return body_; }
    ColliderId chassis() const { return chassis_; }
    WheelId wheel(int i) const { return wheels_[static_cast<std::size_t>(i)]; }
    const FourWheelRigSettings& settings() const { return settings_; }

    void SetMotorTorque(float perWheel);           // all four
    void SetRearMotorTorque(float perWheel);
    void SetBrakeTorque(float perWheel);           // all four
    void SetBrakeTorque(float front, float rear);
    void SetSteerAngle(float degrees);             // front wheels
    // Rest height of the rig's origin above flat ground.
    float RestHeight() const;

    Vector3 Position() const;
    float ForwardSpeed() const; // m/s along the body's forward
    int GroundedWheels() const;

private:
    PhysicsWorld* world_;
    FourWheelRigSettings settings_;
    BodyId body_;
    ColliderId chassis_;
    std::array<WheelId, 4> wheels_{};
};

} // namespace engine
