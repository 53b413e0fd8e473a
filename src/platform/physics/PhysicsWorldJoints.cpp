// Joints of PhysicsWorld: a configurable six-axis joint on Bullet's 6-DOF constraint.
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/internal/WorldState.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

namespace engine {

using bt::FromBt;
using bt::ToBt;

namespace {

// The joint's frame in its body's object frame: x = axis, y = secondary axis.
bool JointBasis(const ConfigurableJointDesc& d, const Quaternion& bodyRotation, btMatrix3x3& basis) {
    Vector3 x = d.axis, y = d.secondaryAxis;
    if (d.configuredInWorldSpace) {
        const Quaternion inv = Quaternion::Inverse(bodyRotation);
        x = inv * x;
        y = inv * y;
    }
    x = x.Normalized();
    y = (y - x * Vector3::Dot(x, y)).Normalized();
    if (x.SqrMagnitude() == 0.0f || y.SqrMagnitude() == 0.0f) return false;
    const Vector3 z = Vector3::Cross(x, y);
    basis.setValue(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    return true;
}

void Range(JointMotion m, float lo, float hi, float& outLo, float& outHi) {
    switch (m) {
    case JointMotion::Locked: outLo = outHi = 0.0f; break;
    case JointMotion::Limited: outLo = lo; outHi = hi; break;
    case JointMotion::Free: outLo = 1.0f; outHi = -1.0f; break; // lower above upper: no limit
    }
}

bool CheckDesc(ConfigurableJointDesc& d) {
    bool ok = true;
    auto limit = [&](float& v, const char* field) {
        if (std::isfinite(v)) return;
        Log::Error(std::string("ConfigurableJoint: ") + field + " is not finite; using 0.");
        v = 0.0f;
        ok = false;
    };
    limit(d.linearLimit.limit, "linearLimit");
    limit(d.lowAngularXLimit.limit, "lowAngularXLimit");
    limit(d.highAngularXLimit.limit, "highAngularXLimit");
    limit(d.angularYLimit.limit, "angularYLimit");
    limit(d.angularZLimit.limit, "angularZLimit");
    auto breaking = [&](float& v, const char* field) {
        if (!std::isnan(v) && v >= 0.0f) return; // infinity: unbreakable
        Log::Error(std::string("ConfigurableJoint: ") + field + " must be at least 0; the joint is unbreakable.");
        v = kInfinity;
        ok = false;
    };
    breaking(d.breakForce, "breakForce");
    breaking(d.breakTorque, "breakTorque");
    if (!d.anchor.IsFinite() || !d.connectedAnchor.IsFinite()) {
        Log::Error("ConfigurableJoint: anchor is not finite; using the body's origin.");
        if (!d.anchor.IsFinite()) d.anchor = Vector3::Zero();
        if (!d.connectedAnchor.IsFinite()) d.connectedAnchor = Vector3::Zero();
        ok = false;
    }
    return ok;
}

} // namespace

bool PhysicsWorld::BuildJoint(JointId id) {
    WorldState& s = *state_;
    JointRecord* j = s.Joint(id);
    if (!j) return false;
    if (j->constraint) {
        if (!j->broken) s.world->removeConstraint(j->constraint.get());
        j->constraint.reset();
    }
    ConfigurableJointDesc& d = j->desc;
    BodyRecord* a = s.Body(d.body);
    if (!a) return false;
    BodyRecord* b = s.Body(d.connectedBody);
    if (!b) d.connectedBody = BodyId{};

    btMatrix3x3 basis;
    if (!JointBasis(d, a->pose.rotation, basis)) {
        Log::Error("ConfigurableJoint: axis and secondaryAxis must be non-zero and not parallel; using x and y.");
        d.axis = Vector3::Right();
        d.secondaryAxis = Vector3::Up();
        JointBasis(d, a->pose.rotation, basis);
    }
    // Frame in A's centre-of-mass frame (same rotation as its object frame).
    const btTransform frameInAObject(basis, ToBt(d.anchor));
    const btTransform frameInA = btTransform(btQuaternion::getIdentity(), ToBt(-a->com)) * frameInAObject;
    const btTransform aObject = ToBt(a->pose);
    const btTransform jointWorld = aObject * frameInAObject;
    btTransform frameInB;
    btRigidBody* rbB = &btTypedConstraint::getFixedBody();
    if (b) {
        rbB = b->rb.get();
        const btTransform bObject = ToBt(b->pose);
        btTransform inB = bObject.inverse() * jointWorld;
        if (!d.autoConfigureConnectedAnchor) inB.setOrigin(ToBt(d.connectedAnchor));
        d.connectedAnchor = FromBt(inB.getOrigin());
        frameInB = btTransform(btQuaternion::getIdentity(), ToBt(-b->com)) * inB;
    } else {
        frameInB = jointWorld;
        if (!d.autoConfigureConnectedAnchor) frameInB.setOrigin(ToBt(d.connectedAnchor));
        d.connectedAnchor = FromBt(frameInB.getOrigin());
    }
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, *rbB, frameInA, frameInB, RO_XYZ);
    float lo = 0.0f, hi = 0.0f;
    const float lin = std::fabs(d.linearLimit.limit);
    btVector3 linLo, linHi;
    Range(d.xMotion, -lin, lin, lo, hi);
    linLo.setX(lo);
    linHi.setX(hi);
    Range(d.yMotion, -lin, lin, lo, hi);
    linLo.setY(lo);
    linHi.setY(hi);
    Range(d.zMotion, -lin, lin, lo, hi);
    linLo.setZ(lo);
    linHi.setZ(hi);
    c->setLinearLowerLimit(linLo);
    c->setLinearUpperLimit(linHi);
    const float d2r = Mathf::Deg2Rad;
    const float xLo = std::clamp(d.lowAngularXLimit.limit, -177.0f, 177.0f) * d2r;
    const float xHi = std::clamp(d.highAngularXLimit.limit, -177.0f, 177.0f) * d2r;
    // The frame's middle axis must stay short of a right angle.
    const float yl = std::clamp(std::fabs(d.angularYLimit.limit), 0.0f, 85.0f) * d2r;
    const float zl = std::clamp(std::fabs(d.angularZLimit.limit), 0.0f, 177.0f) * d2r;
    btVector3 angLo, angHi;
    Range(d.angularXMotion, std::min(xLo, xHi), std::max(xLo, xHi), lo, hi);
    angLo.setX(lo);
    angHi.setX(hi);
    Range(d.angularYMotion, -yl, yl, lo, hi);
    angLo.setY(lo);
    angHi.setY(hi);
    Range(d.angularZMotion, -zl, zl, lo, hi);
    angLo.setZ(lo);
    angHi.setZ(hi);
    c->setAngularLowerLimit(angLo);
    c->setAngularUpperLimit(angHi);
    for (int i = 0; i < 3; ++i) c->setBounce(i, std::clamp(d.linearLimit.bounciness, 0.0f, 1.0f));
    c->setBounce(3, std::clamp(0.5f * (d.lowAngularXLimit.bounciness + d.highAngularXLimit.bounciness), 0.0f, 1.0f));
    c->setBounce(4, std::clamp(d.angularYLimit.bounciness, 0.0f, 1.0f));
    c->setBounce(5, std::clamp(d.angularZLimit.bounciness, 0.0f, 1.0f));
    // Chains of joints (a door on a hinge on a body) sag at the solver's usual ten
    // passes; joints get more, which costs only their own rows.
    c->setOverrideNumSolverIterations(30);
    // Locked and limited axes win back most of their drift each step, so a held part does not sag.
    for (int axis = 0; axis < 6; ++axis) c->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
    if (!j->feedback) j->feedback = std::make_unique<btJointFeedback>();
    c->setJointFeedback(j->feedback.get());
    j->constraint = std::move(c);
    j->broken = false;
    s.world->addConstraint(j->constraint.get(), !d.enableCollision);
    a->rb->activate(true);
    if (b) b->rb->activate(true);
    return true;
}

JointId PhysicsWorld::CreateJoint(const ConfigurableJointDesc& desc) {
    WorldState& s = *state_;
    if (!s.Body(desc.body)) {
        Log::Error("ConfigurableJoint: its body is gone; no joint made.");
        return {};
    }
    if (desc.connectedBody == desc.body) {
        Log::Error("ConfigurableJoint: a body cannot be connected to itself; no joint made.");
        return {};
    }
    std::uint32_t slot;
    if (!s.freeJoints.empty()) {
        slot = s.freeJoints.back();
        s.freeJoints.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(s.joints.size());
        s.joints.emplace_back();
    }
    JointRecord& j = s.joints[slot];
    j.generation = j.generation + 1;
    j.alive = true;
    j.desc = desc;
    CheckDesc(j.desc);
    j.broken = false;
    j.force = j.torque = Vector3::Zero();
    const JointId id{slot, j.generation};
    BuildJoint(id);
    return id;
}

JointId PhysicsWorld::CreateFixedJoint(BodyId body, BodyId connectedBody) {
    ConfigurableJointDesc d;
    d.body = body;
    d.connectedBody = connectedBody;
    d.xMotion = d.yMotion = d.zMotion = JointMotion::Locked;
    d.angularXMotion = d.angularYMotion = d.angularZMotion = JointMotion::Locked;
    return CreateJoint(d);
}

void PhysicsWorld::DestroyJoint(JointId id) {
    WorldState& s = *state_;
    JointRecord* j = s.Joint(id);
    if (!j) return;
    if (j->constraint && !j->broken) s.world->removeConstraint(j->constraint.get());
    if (BodyRecord* a = s.Body(j->desc.body)) a->rb->activate(true);
    if (BodyRecord* b = s.Body(j->desc.connectedBody)) b->rb->activate(true);
    j->constraint.reset();
    j->alive = false;
    s.freeJoints.push_back(id.index);
}

bool PhysicsWorld::IsAlive(JointId id) const { return state_->Joint(id) != nullptr; }

bool PhysicsWorld::SetJointDesc(JointId id, const ConfigurableJointDesc& desc) {
    JointRecord* j = state_->Joint(id);
    if (!j) return false;
    if (!state_->Body(desc.body) || desc.connectedBody == desc.body) {
        Log::Error("ConfigurableJoint: the new set-up has no body or connects a body to itself; kept the old one.");
        return false;
    }
    j->desc = desc;
    CheckDesc(j->desc);
    return BuildJoint(id);
}

const ConfigurableJointDesc* PhysicsWorld::GetJointDesc(JointId id) const {
    const JointRecord* j = state_->Joint(id);
    return j ? &j->desc : nullptr;
}

void PhysicsWorld::SetJointConnectedBody(JointId id, BodyId connected) {
    JointRecord* j = state_->Joint(id);
    if (!j) return;
    if (connected == j->desc.body) {
        Log::Error("ConfigurableJoint: a body cannot be connected to itself; kept the old connection.");
        return;
    }
    j->desc.connectedBody = connected;
    BuildJoint(id);
}

bool PhysicsWorld::IsJointBroken(JointId id) const {
    const JointRecord* j = state_->Joint(id);
    return j && j->broken;
}
Vector3 PhysicsWorld::GetJointForce(JointId id) const {
    const JointRecord* j = state_->Joint(id);
    return j ? j->force : Vector3::Zero();
}
Vector3 PhysicsWorld::GetJointTorque(JointId id) const {
    const JointRecord* j = state_->Joint(id);
    return j ? j->torque : Vector3::Zero();
}

void PhysicsWorld::RebuildJointsOf(BodyId body) {
    WorldState& s = *state_;
    for (std::size_t i = 0; i < s.joints.size(); ++i) {
        JointRecord& j = s.joints[i];
        if (!j.alive || j.broken) continue;
        if (j.desc.body == body || j.desc.connectedBody == body) {
            // Keep the connection where it is now, not where it was authored.
            j.desc.autoConfigureConnectedAnchor = true;
            BuildJoint({static_cast<std::uint32_t>(i), j.generation});
        }
    }
}

void WorldState::CheckJointBreaks(float) {
    brokenJoints.clear();
    for (std::size_t i = 0; i < joints.size(); ++i) {
        JointRecord& j = joints[i];
        if (!j.alive || j.broken || !j.constraint || !j.feedback) continue;
        const btJointFeedback& f = *j.feedback;
        j.force = FromBt(f.m_appliedForceBodyA);
        // Torque about the anchor, not about the body's centre of mass.
        const BodyRecord* a = Body(j.desc.body);
        Vector3 torque = FromBt(f.m_appliedTorqueBodyA);
        if (a) {
            const Vector3 anchor = a->pose.position + a->pose.rotation * j.desc.anchor;
            const Vector3 arm = anchor - FromBt(a->rb->getCenterOfMassPosition());
            torque -= Vector3::Cross(arm, j.force);
        }
        j.torque = torque;
        if (j.force.Magnitude() > j.desc.breakForce || j.torque.Magnitude() > j.desc.breakTorque) {
            world->removeConstraint(j.constraint.get());
            j.broken = true;
            brokenJoints.push_back({static_cast<std::uint32_t>(i), j.generation});
        }
    }
}

} // namespace engine
