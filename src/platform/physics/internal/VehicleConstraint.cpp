/*
 * Turns the stored rows into Bullet's Jacobian form: getInfo1 announces how many there are, then
 * getInfo2 writes exactly that many, so rows must not change in between.
 */
#include "platform/physics/internal/VehicleConstraint.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace engine {

VehicleConstraint::VehicleConstraint(btRigidBody& body) : btTypedConstraint(CONTACT_CONSTRAINT_TYPE, body) {
    setUserConstraintType(kTag);
}

void VehicleConstraint::getInfo1(btConstraintInfo1* info) {
    info->m_numConstraintRows = static_cast<int>(rows_.size());
    info->nub = 0;
}

void VehicleConstraint::getInfo2(btConstraintInfo2* info) {
    const int skip = info->rowskip;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        // Bullet's arrays are strided: with a rowskip of 20, row 2 starts at element 40.
        const int k = static_cast<int>(i) * skip;
        // Makes the row measure the point's velocity, spin included: arm (1,0,0) with direction
        // (0,1,0) gives (0,0,1).
        const btVector3 angular = r.arm.cross(r.direction);
        for (int j = 0; j < 3; ++j) {
            info->m_J1linearAxis[k + j] = r.direction[j];
            info->m_J1angularAxis[k + j] = angular[j];
            info->m_J2linearAxis[k + j] = -r.direction[j];
            info->m_J2angularAxis[k + j] = 0;
        }
        info->m_constraintError[k] = r.target;
        info->m_lowerLimit[k] = r.lowerImpulse;
        info->m_upperLimit[k] = r.upperImpulse;
    }
}

} // namespace engine
