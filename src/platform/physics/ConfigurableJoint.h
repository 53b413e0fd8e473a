#pragma once
#include "platform/physics/Joint.h"

namespace engine {

enum class JointProjectionMode : std::uint8_t { None = 0, PositionAndRotation = 1 };

// A joint whose six axes are each locked, limited or free. The joint frame has
// x = axis, y = secondaryAxis; with configuredInWorldSpace they are world directions.
class ConfigurableJoint : public Joint {
public:
    static constexpr const char* TypeNameStatic() { return "ConfigurableJoint"; }

    JointMotion xMotion() const { return motion_[0]; }
    JointMotion yMotion() const { return motion_[1]; }
    JointMotion zMotion() const { return motion_[2]; }
    JointMotion angularXMotion() const { return motion_[3]; }
    JointMotion angularYMotion() const { return motion_[4]; }
    JointMotion angularZMotion() const { return motion_[5]; }
    void SetXMotion(JointMotion m) { SetMotion(0, m); }
    void SetYMotion(JointMotion m) { SetMotion(1, m); }
    void SetZMotion(JointMotion m) { SetMotion(2, m); }
    void SetAngularXMotion(JointMotion m) { SetMotion(3, m); }
    void SetAngularYMotion(JointMotion m) { SetMotion(4, m); }
    void SetAngularZMotion(JointMotion m) { SetMotion(5, m); }
    // All six at once (one rebuild): x, y, z, angular x, y, z.
    void SetMotions(JointMotion x, JointMotion y, JointMotion z, JointMotion ax, JointMotion ay, JointMotion az);

    const SoftJointLimit& linearLimit() const { return linearLimit_; }
    void SetLinearLimit(const SoftJointLimit& l);
    const SoftJointLimit& lowAngularXLimit() const { return lowAngularXLimit_; }
    void SetLowAngularXLimit(const SoftJointLimit& l);
    const SoftJointLimit& highAngularXLimit() const { return highAngularXLimit_; }
    void SetHighAngularXLimit(const SoftJointLimit& l);
    const SoftJointLimit& angularYLimit() const { return angularYLimit_; }
    void SetAngularYLimit(const SoftJointLimit& l);
    const SoftJointLimit& angularZLimit() const { return angularZLimit_; }
    void SetAngularZLimit(const SoftJointLimit& l);
    const Vector3& secondaryAxis() const { return secondaryAxis_; }
    void SetSecondaryAxis(const Vector3& a);
    bool configuredInWorldSpace() const { return worldSpace_; }
    void SetConfiguredInWorldSpace(bool on);

    // With PositionAndRotation, after each step a locked or limited axis out by more than
    // projectionDistance (m), or, with every turn locked, a turn out by more than
    // projectionAngle (degrees), puts the body the joint moves back on the joint.
    JointProjectionMode projectionMode() const { return projectionMode_; }
    void SetProjectionMode(JointProjectionMode mode);
    float projectionDistance() const { return projectionDistance_; }
    void SetProjectionDistance(float m);
    float projectionAngle() const { return projectionAngle_; }
    void SetProjectionAngle(float degrees);

    void Describe(FieldVisitor& v) override;

protected:
    void FillAxes(ConfigurableJointDesc& d) const override;

private:
    void SetMotion(int i, JointMotion m);

    JointMotion motion_[6] = {JointMotion::Free, JointMotion::Free, JointMotion::Free,
                              JointMotion::Free, JointMotion::Free, JointMotion::Free};
    SoftJointLimit linearLimit_, lowAngularXLimit_, highAngularXLimit_, angularYLimit_, angularZLimit_;
    Vector3 secondaryAxis_ = {0.0f, 1.0f, 0.0f};
    bool worldSpace_ = false;
    JointProjectionMode projectionMode_ = JointProjectionMode::None;
    float projectionDistance_ = 0.1f;
    float projectionAngle_ = 180.0f;
};

} // namespace engine
