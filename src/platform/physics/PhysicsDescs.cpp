/*
 * Lists the fields of the joint limit and the suspension spring for a FieldVisitor, each under the
 * name of its member.
 */
#include "platform/physics/PhysicsDescs.h"

#include "platform/core/Reflect.h"

namespace engine {

void SoftJointLimit::Describe(FieldVisitor& v) {
    Visit(v, "limit", limit);
    Visit(v, "bounciness", bounciness);
    Visit(v, "contactDistance", contactDistance);
}

void JointSpring::Describe(FieldVisitor& v) {
    Visit(v, "spring", spring);
    Visit(v, "damper", damper);
    Visit(v, "targetPosition", targetPosition);
}

} // namespace engine
