/*
 * Locks all six axes of the joint description; Joint fills in the rest.
 */
#include "platform/physics/FixedJoint.h"

namespace engine {

void FixedJoint::FillAxes(ConfigurableJointDesc& d) const {
    d.xMotion = d.yMotion = d.zMotion = JointMotion::Locked;
    d.angularXMotion = d.angularYMotion = d.angularZMotion = JointMotion::Locked;
}

} // namespace engine
