/*
 * Holds the per-axis settings of a joint and passes them on as one description. Each setter stores
 * its value and then calls Rebuild, which updates a live joint or tries to create one. The base
 * class calls back into FillAxes to collect the stored values, and Describe exposes the same
 * values as named fields. The six motions share one array, whose order has to agree between the
 * setters, FillAxes and Describe.
 */
#include "platform/physics/ConfigurableJoint.h"

#include "platform/core/Reflect.h"

namespace engine {

void ConfigurableJoint::SetMotion(int i, JointMotion m) {
    motion_[i] = m;
    Rebuild();
}
// All six are stored before the single Rebuild, so the world never sees a half-changed mix of old
// and new motions.
void ConfigurableJoint::SetMotions(JointMotion x, JointMotion y, JointMotion z, JointMotion ax, JointMotion ay, JointMotion az) {
    motion_[0] = x;
    motion_[1] = y;
    motion_[2] = z;
    motion_[3] = ax;
    motion_[4] = ay;
    motion_[5] = az;
    Rebuild();
}
void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& l) {
    linearLimit_ = l;
    Rebuild();
}
void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& l) {
    lowAngularXLimit_ = l;
    Rebuild();
}
void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& l) {
    highAngularXLimit_ = l;
    Rebuild();
}
void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& l) {
    angularYLimit_ = l;
    Rebuild();
}
void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& l) {
    angularZLimit_ = l;
    Rebuild();
}
void ConfigurableJoint::SetSecondaryAxis(const Vector3& a) {
    secondaryAxis_ = a;
    Rebuild();
}
void ConfigurableJoint::SetConfiguredInWorldSpace(bool on) {
    worldSpace_ = on;
    Rebuild();
}

void ConfigurableJoint::SetProjectionMode(JointProjectionMode mode) {
    projectionMode_ = mode;
    Rebuild();
}
void ConfigurableJoint::SetProjectionDistance(float m) {
    projectionDistance_ = m;
    Rebuild();
}
void ConfigurableJoint::SetProjectionAngle(float degrees) {
    projectionAngle_ = degrees;
    Rebuild();
}

void ConfigurableJoint::FillAxes(ConfigurableJointDesc& d) const {
    d.xMotion = motion_[0];
    d.yMotion = motion_[1];
    d.zMotion = motion_[2];
    d.angularXMotion = motion_[3];
    d.angularYMotion = motion_[4];
    d.angularZMotion = motion_[5];
    d.linearLimit = linearLimit_;
    d.lowAngularXLimit = lowAngularXLimit_;
    d.highAngularXLimit = highAngularXLimit_;
    d.angularYLimit = angularYLimit_;
    d.angularZLimit = angularZLimit_;
    d.secondaryAxis = secondaryAxis_;
    d.configuredInWorldSpace = worldSpace_;
    // The description carries only a flag: None turns projection off, while the distance and angle
    // below are still passed along.
    d.projection = projectionMode_ == JointProjectionMode::PositionAndRotation;
    d.projectionDistance = projectionDistance_;
    d.projectionAngle = projectionAngle_;
}

void ConfigurableJoint::Describe(FieldVisitor& v) {
    Visit(v, "xMotion", motion_[0]);
    Visit(v, "yMotion", motion_[1]);
    Visit(v, "zMotion", motion_[2]);
    Visit(v, "angularXMotion", motion_[3]);
    Visit(v, "angularYMotion", motion_[4]);
    Visit(v, "angularZMotion", motion_[5]);
    Visit(v, "linearLimit", linearLimit_);
    Visit(v, "lowAngularXLimit", lowAngularXLimit_);
    Visit(v, "highAngularXLimit", highAngularXLimit_);
    Visit(v, "angularYLimit", angularYLimit_);
    Visit(v, "angularZLimit", angularZLimit_);
    Visit(v, "secondaryAxis", secondaryAxis_);
    Visit(v, "configuredInWorldSpace", worldSpace_);
    Visit(v, "projectionMode", projectionMode_);
    Visit(v, "projectionDistance", projectionDistance_);
    Visit(v, "projectionAngle", projectionAngle_);
    // The base goes last because, when reading, it rebuilds a live joint through FillAxes, which
    // must already see the values read above.
    Joint::Describe(v);
}

} // namespace engine
