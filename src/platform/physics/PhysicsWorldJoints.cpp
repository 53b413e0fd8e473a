// Joints of PhysicsWorld: a configurable six-axis joint on Bullet's 6-DOF constraint,
// with mass scales, projection and per-side limit bounce on top of it.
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
// World-space axes are read in the body's rotation when the joint was made.
bool JointBasis(const ConfigurableJointDesc& d, const Quaternion& restRotation, btMatrix3x3& basis) {
    Vector3 x = d.axis, y = d.secondaryAxis;
    if (d.configuredInWorldSpace) {
        const Quaternion inv = Quaternion::Inverse(restRotation);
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
    auto finite = [&](float& v, float fallback, const char* field) {
        if (std::isfinite(v)) return;
        Log::Error(std::string("ConfigurableJoint: ") + field + " is not finite; using " + std::to_string(fallback) + ".");
        v = fallback;
        ok = false;
    };
    for (SoftJointLimit* l : {&d.linearLimit, &d.lowAngularXLimit, &d.highAngularXLimit, &d.angularYLimit, &d.angularZLimit}) {
        finite(l->limit, 0.0f, "a limit");
        finite(l->bounciness, 0.0f, "a limit's bounciness");
        finite(l->contactDistance, 0.0f, "a limit's contact distance");
        l->bounciness = std::clamp(l->bounciness, 0.0f, 1.0f);
        l->contactDistance = std::max(l->contactDistance, 0.0f);
    }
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
    auto scale = [&](float& v, const char* field) {
        if (std::isfinite(v) && v >= 0.0f) return;
        Log::Error(std::string("ConfigurableJoint: ") + field + " must be a finite value of at least 0; using 1.");
        v = 1.0f;
        ok = false;
    };
    scale(d.massScale, "massScale");
    scale(d.connectedMassScale, "connectedMassScale");
    if (d.massScale == 0.0f && d.connectedMassScale == 0.0f) {
        Log::Error("ConfigurableJoint: both mass scales are 0, so the joint could move neither body; using 1 for massScale.");
        d.massScale = 1.0f;
        ok = false;
    }
    auto nonNegative = [&](float& v, float fallback, const char* field) {
        if (std::isfinite(v) && v >= 0.0f) return;
        Log::Error(std::string("ConfigurableJoint: ") + field + " must be a finite value of at least 0; using " +
                   std::to_string(fallback) + ".");
        v = fallback;
        ok = false;
    };
    nonNegative(d.projectionDistance, 0.1f, "projectionDistance");
    nonNegative(d.projectionAngle, 180.0f, "projectionAngle");
    return ok;
}

std::uint64_t PairKey(int a, int b) {
    const std::uint64_t lo = static_cast<std::uint64_t>(std::min(a, b)), hi = static_cast<std::uint64_t>(std::max(a, b));
    return (lo << 32) | hi;
}

} // namespace

bool WorldState::JointKeepsApart(int a, int b) const {
    if (jointApartPairs.empty()) return false;
    return std::binary_search(jointApartPairs.begin(), jointApartPairs.end(), PairKey(a, b));
}

void WorldState::ForgetApartPair(JointRecord& j) {
    if (!j.keptApart) return;
    j.keptApart = false;
    // One entry per joint: another joint between the same two keeps its own.
    const std::uint64_t key = PairKey(j.heldBody, j.movedBody);
    auto it = std::lower_bound(jointApartPairs.begin(), jointApartPairs.end(), key);
    if (it == jointApartPairs.end() || *it != key) return;
    jointApartPairs.erase(it);
    if (JointKeepsApart(j.heldBody, j.movedBody)) return;
    // The broad phase finds pairs of the two again.
    for (int slot : {j.heldBody, j.movedBody})
        if (BodyRecord* b = slot >= 0 && bodies[static_cast<std::size_t>(slot)].alive ? &bodies[static_cast<std::size_t>(slot)] : nullptr)
            RefreshFiltering(b->rb.get());
}

void WorldState::ReleaseJoint(JointRecord& j) {
    if (j.constraint && !j.broken) world->removeConstraint(j.constraint.get());
    ForgetApartPair(j);
    j.constraint.reset();
    j.standIn.reset();
    j.heldBody = -1;
    j.movedBody = -1;
}

bool PhysicsWorld::BuildJoint(JointId id, bool recapture) {
    WorldState& s = *state_;
    JointRecord* j = s.Joint(id);
    if (!j) return false;
    ConfigurableJointDesc& d = j->desc;
    BodyRecord* a = s.Body(d.body);
    if (!a) {
        s.ReleaseJoint(*j);
        return false;
    }
    BodyRecord* b = s.Body(d.connectedBody);
    if (!b) d.connectedBody = BodyId{};

    const btTransform aObject = ToBt(a->pose);
    if (recapture || !j->restValid) {
        j->rest = b ? ToBt(b->pose).inverse() * aObject : aObject;
        j->restRotation = a->pose.rotation;
        j->restValid = true;
    }
    btMatrix3x3 basis;
    if (!JointBasis(d, j->restRotation, basis)) {
        Log::Error("ConfigurableJoint: axis and secondaryAxis must be non-zero and not parallel; using x and y.");
        d.axis = Vector3::Right();
        d.secondaryAxis = Vector3::Up();
        JointBasis(d, j->restRotation, basis);
    }
    // Frames in the bodies' centre-of-mass frames (same rotation as their object frames).
    const btTransform frameInAObject(basis, ToBt(d.anchor));
    const btTransform frameInA = btTransform(btQuaternion::getIdentity(), ToBt(-a->com)) * frameInAObject;
    // At rest the body's joint frame lies on the connected one.
    btTransform inB = j->rest * frameInAObject;
    if (!d.autoConfigureConnectedAnchor) inB.setOrigin(ToBt(d.connectedAnchor));
    d.connectedAnchor = FromBt(inB.getOrigin());
    const btTransform frameInB = b ? btTransform(btQuaternion::getIdentity(), ToBt(-b->com)) * inB : inB;

    const int aSlot = static_cast<int>(d.body.index);
    const int bSlot = b ? static_cast<int>(d.connectedBody.index) : -1;
    const bool standIn = b && (d.connectedMassScale == 0.0f || d.massScale == 0.0f);
    const bool holdB = standIn && d.connectedMassScale == 0.0f;
    const int heldSlot = standIn ? (holdB ? bSlot : aSlot) : -1;
    btGeneric6DofSpring2Constraint* c = j->constraint.get();
    // The same bodies, held the same way: the constraint is set up again in place, so
    // game code may lock and free axes from its callbacks without allocating.
    if (c && j->heldBody == heldSlot && j->keptApart == (standIn && !d.enableCollision) &&
        &c->getRigidBodyA() == (standIn && !holdB ? j->standIn.get() : a->rb.get()) &&
        &c->getRigidBodyB() == (holdB ? j->standIn.get() : b ? b->rb.get() : &btTypedConstraint::getFixedBody())) {
        if (!j->broken) s.world->removeConstraint(c);
        c->setFrames(frameInA, frameInB);
    } else {
        s.ReleaseJoint(*j);
        c = nullptr;
    }
    btRigidBody* rbA = a->rb.get();
    btRigidBody* rbB = b ? b->rb.get() : &btTypedConstraint::getFixedBody();
    j->movedBody = aSlot;
    if (!c && standIn) {
        // The held side is a kinematic copy the solver cannot push.
        BodyRecord& held = holdB ? *b : *a;
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, s.placeholderShape.get());
        j->standIn = std::make_unique<btRigidBody>(info);
        j->standIn->setCollisionFlags(j->standIn->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        j->standIn->forceActivationState(DISABLE_DEACTIVATION);
        j->standIn->setWorldTransform(held.rb->getWorldTransform());
        j->standIn->setLinearVelocity(held.rb->getLinearVelocity());
        j->standIn->setAngularVelocity(held.rb->getAngularVelocity());
        j->heldBody = holdB ? bSlot : aSlot;
        j->movedBody = holdB ? aSlot : bSlot;
        (holdB ? rbB : rbA) = j->standIn.get();
        if (!d.enableCollision) {
            const std::uint64_t key = PairKey(aSlot, bSlot);
            s.jointApartPairs.insert(std::upper_bound(s.jointApartPairs.begin(), s.jointApartPairs.end(), key), key);
            j->keptApart = true;
            s.RefreshFiltering(a->rb.get());
            s.RefreshFiltering(b->rb.get());
        }
    }
    if (c) {
        j->movedBody = holdB || !standIn ? aSlot : bSlot;
    } else {
        j->constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*rbA, *rbB, frameInA, frameInB, RO_XYZ);
        c = j->constraint.get();
    }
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
    // Limits bounce by BounceLimits, not by Bullet.
    for (int i = 0; i < 6; ++i) c->setBounce(i, 0.0f);
    // Chains of joints (a door on a hinge on a body) sag at the solver's usual ten
    // passes; joints get more, which costs only their own rows.
    c->setOverrideNumSolverIterations(30);
    // Locked and limited axes win back most of their drift each step, so a held part does not sag.
    for (int axis = 0; axis < 6; ++axis) c->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
    if (!j->feedback) j->feedback = std::make_unique<btJointFeedback>();
    c->setJointFeedback(j->feedback.get());
    j->broken = false;
    s.world->addConstraint(c, !d.enableCollision);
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
    j.restValid = false;
    j.force = j.torque = Vector3::Zero();
    const JointId id{slot, j.generation};
    BuildJoint(id, true);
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
    s.ReleaseJoint(*j);
    if (BodyRecord* a = s.Body(j->desc.body)) a->rb->activate(true);
    if (BodyRecord* b = s.Body(j->desc.connectedBody)) b->rb->activate(true);
    j->alive = false;
    j->restValid = false;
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
    // New bodies make a new rest pose; new axes, limits or anchors keep the old one.
    const bool reconnected = !(desc.body == j->desc.body) || !(desc.connectedBody == j->desc.connectedBody);
    j->desc = desc;
    CheckDesc(j->desc);
    return BuildJoint(id, reconnected);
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
    BuildJoint(id, true);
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
        // The centre of mass moved inside the body: the frames move with it, the rest pose stays.
        if (j.desc.body == body || j.desc.connectedBody == body) BuildJoint({static_cast<std::uint32_t>(i), j.generation}, false);
    }
}

void WorldState::PrepareJoints() {
    for (JointRecord& j : joints) {
        if (!j.alive || j.broken || !j.constraint) continue;
        if (j.standIn) {
            const btRigidBody& held = *bodies[static_cast<std::size_t>(j.heldBody)].rb;
            j.standIn->setWorldTransform(held.getWorldTransform());
            j.standIn->setLinearVelocity(held.getLinearVelocity());
            j.standIn->setAngularVelocity(held.getAngularVelocity());
            // The two are in separate islands now: a moving held body keeps the other awake.
            btRigidBody& moved = *bodies[static_cast<std::size_t>(j.movedBody)].rb;
            if (held.isActive() && !moved.isActive()) moved.activate(true);
        }
        NoteLimitApproach(j);
    }
}

namespace {

// Position and rate of the six joint axes as Bullet measures them (metres, radians; per second).
void AxisState(btGeneric6DofSpring2Constraint& c, float position[6], float rate[6]) {
    c.calculateTransforms();
    const btRigidBody& ra = c.getRigidBodyA();
    const btRigidBody& rb = c.getRigidBodyB();
    const btTransform& ta = c.getCalculatedTransformA();
    const btTransform& tb = c.getCalculatedTransformB();
    const btVector3 linear = rb.getVelocityInLocalPoint(tb.getOrigin() - rb.getCenterOfMassPosition()) -
                             ra.getVelocityInLocalPoint(ta.getOrigin() - ra.getCenterOfMassPosition());
    // Bullet's angles grow as A turns against B, its pivot offsets as B moves from A.
    const btVector3 angular = ra.getAngularVelocity() - rb.getAngularVelocity();
    for (int i = 0; i < 3; ++i) {
        position[i] = c.getRelativePivotPosition(i);
        rate[i] = linear.dot(ta.getBasis().getColumn(i));
        position[3 + i] = c.getAngle(i);
        rate[3 + i] = angular.dot(c.getAxis(i));
    }
}

// Lower and upper end of a limited axis, and the bounciness of each end.
void Ends(const ConfigurableJointDesc& d, int axis, float& lo, float& hi, float& bounceLo, float& bounceHi) {
    const float d2r = Mathf::Deg2Rad;
    switch (axis) {
    case 0:
    case 1:
    case 2:
        hi = std::fabs(d.linearLimit.limit);
        lo = -hi;
        bounceLo = bounceHi = d.linearLimit.bounciness;
        return;
    case 3: {
        const bool ordered = d.lowAngularXLimit.limit <= d.highAngularXLimit.limit;
        const SoftJointLimit& a = ordered ? d.lowAngularXLimit : d.highAngularXLimit;
        const SoftJointLimit& b = ordered ? d.highAngularXLimit : d.lowAngularXLimit;
        lo = std::clamp(a.limit, -177.0f, 177.0f) * d2r;
        hi = std::clamp(b.limit, -177.0f, 177.0f) * d2r;
        bounceLo = a.bounciness;
        bounceHi = b.bounciness;
        return;
    }
    case 4: hi = std::clamp(std::fabs(d.angularYLimit.limit), 0.0f, 85.0f) * d2r; break;
    default: hi = std::clamp(std::fabs(d.angularZLimit.limit), 0.0f, 177.0f) * d2r; break;
    }
    lo = -hi;
    bounceLo = bounceHi = axis == 4 ? d.angularYLimit.bounciness : d.angularZLimit.bounciness;
}

bool Limited(const ConfigurableJointDesc& d, int axis) {
    const JointMotion m[6] = {d.xMotion, d.yMotion, d.zMotion, d.angularXMotion, d.angularYMotion, d.angularZMotion};
    return m[axis] == JointMotion::Limited;
}

bool Bounces(const ConfigurableJointDesc& d) {
    for (int axis = 0; axis < 6; ++axis) {
        if (!Limited(d, axis)) continue;
        float lo, hi, bl, bh;
        Ends(d, axis, lo, hi, bl, bh);
        if (bl > 0.0f || bh > 0.0f) return true;
    }
    return false;
}

} // namespace

void WorldState::NoteLimitApproach(JointRecord& j) {
    if (!Bounces(j.desc)) return;
    float position[6], rate[6];
    AxisState(*j.constraint, position, rate);
    for (int axis = 0; axis < 6; ++axis) {
        if (!Limited(j.desc, axis)) continue;
        float lo, hi, bl, bh;
        Ends(j.desc, axis, lo, hi, bl, bh);
        // The limit starts to slow an axis a step or so before it arrives: the arrival
        // speed is the one it had before that.
        const float kept = j.approach[axis];
        const float reach = 2.0f * std::fabs(kept) * stepDt + 1e-3f;
        const bool near = kept > 0.0f ? position[axis] >= hi - reach : position[axis] <= lo + reach;
        const bool slowing = kept * rate[axis] > 0.0f && std::fabs(rate[axis]) < std::fabs(kept) && near;
        j.approach[axis] = slowing ? kept : rate[axis];
    }
}

void WorldState::BounceLimits() {
    // Bullet's limits act ahead of time and slow a body before it arrives, so their own
    // bounce comes from a fraction of the speed. The bounce is ours instead: a limit that
    // stopped an axis this step sends it back with its share of the speed it came at.
    for (JointRecord& j : joints) {
        if (!j.alive || j.broken || !j.constraint || !Bounces(j.desc)) continue;
        btGeneric6DofSpring2Constraint& c = *j.constraint;
        float position[6], rate[6];
        AxisState(c, position, rate);
        btRigidBody& ra = c.getRigidBodyA();
        btRigidBody& rb = c.getRigidBodyB();
        const bool aReal = &ra != j.standIn.get() && ra.getInvMass() > 0.0f;
        const bool bReal = &rb != j.standIn.get() && rb.getInvMass() > 0.0f;
        for (int axis = 0; axis < 6; ++axis) {
            if (!Limited(j.desc, axis)) continue;
            float lo, hi, bounceLo, bounceHi;
            Ends(j.desc, axis, lo, hi, bounceLo, bounceHi);
            const float came = j.approach[axis];
            const float reach = std::max(std::fabs(came) * stepDt, 1e-3f);
            float sign = 0.0f, bounce = 0.0f; // +1: stopped at the upper end
            if (came > 0.0f && position[axis] >= hi - reach && rate[axis] < 0.5f * came) {
                sign = 1.0f;
                bounce = bounceHi;
            } else if (came < 0.0f && position[axis] <= lo + reach && rate[axis] > 0.5f * came) {
                sign = -1.0f;
                bounce = bounceLo;
            }
            if (bounce <= 0.0f) continue;
            // The change of rate that leaves it going back at bounce times the arrival speed.
            const float change = sign * rate[axis] + bounce * std::fabs(came);
            if (change <= 0.0f) continue;
            if (axis < 3) {
                const btVector3 n = c.getCalculatedTransformA().getBasis().getColumn(axis) * sign;
                const btVector3 pa = c.getCalculatedTransformA().getOrigin();
                const btVector3 pb = c.getCalculatedTransformB().getOrigin();
                const float k = (aReal ? ra.computeImpulseDenominator(pa, n) : 0.0f) + (bReal ? rb.computeImpulseDenominator(pb, n) : 0.0f);
                if (k <= 0.0f) continue;
                const float impulse = change / k;
                if (aReal) ra.applyImpulse(n * impulse, pa - ra.getCenterOfMassPosition());
                if (bReal) rb.applyImpulse(-n * impulse, pb - rb.getCenterOfMassPosition());
            } else {
                const btVector3 n = c.getAxis(axis - 3) * sign;
                const float k = (aReal ? ra.computeAngularImpulseDenominator(n) : 0.0f) +
                                (bReal ? rb.computeAngularImpulseDenominator(n) : 0.0f);
                if (k <= 0.0f) continue;
                const float impulse = change / k;
                if (aReal) ra.applyTorqueImpulse(-n * impulse);
                if (bReal) rb.applyTorqueImpulse(n * impulse);
            }
            if (aReal) ra.activate(true);
            if (bReal) rb.activate(true);
        }
    }
}

namespace {

// Below these an error is rounding, not drift: projecting it would only churn.
constexpr float kMinProjectedDistance = 1e-5f; // m
constexpr float kMinProjectedAngle = 1e-3f;    // degrees

// Allowed band of one axis in the joint frame; false for a free axis.
bool Band(JointMotion m, float lo, float hi, float& outLo, float& outHi) {
    if (m == JointMotion::Free) return false;
    outLo = m == JointMotion::Locked ? 0.0f : lo;
    outHi = m == JointMotion::Locked ? 0.0f : hi;
    return true;
}

} // namespace

void WorldState::ProjectJoints() {
    // Twice over, so a part held by a projected hinge on a projected body lands in one step.
    for (int pass = 0; pass < 2; ++pass) {
        for (JointRecord& j : joints) {
            if (!j.alive || j.broken || !j.constraint || !j.desc.projection || j.movedBody < 0) continue;
            BodyRecord& moved = bodies[static_cast<std::size_t>(j.movedBody)];
            // A resting pair is left to rest: its error does not grow.
            if (moved.desc.isKinematic || !moved.rb->isActive()) continue;
            if (j.standIn) j.standIn->setWorldTransform(bodies[static_cast<std::size_t>(j.heldBody)].rb->getWorldTransform());
            btGeneric6DofSpring2Constraint& c = *j.constraint;
            const bool movesA = &c.getRigidBodyA() == moved.rb.get();
            btRigidBody& rb = *moved.rb;
            const ConfigurableJointDesc& d = j.desc;
            bool changed = false;
            c.calculateTransforms();
            // Turn first, about the moved body's joint anchor, when every turn is locked.
            if (d.angularXMotion == JointMotion::Locked && d.angularYMotion == JointMotion::Locked &&
                d.angularZMotion == JointMotion::Locked) {
                const btTransform& mine = movesA ? c.getCalculatedTransformA() : c.getCalculatedTransformB();
                const btTransform& target = movesA ? c.getCalculatedTransformB() : c.getCalculatedTransformA();
                const btQuaternion error = target.getRotation() * mine.getRotation().inverse();
                const float angle = error.getAngleShortestPath() * Mathf::Rad2Deg;
                if (angle > std::max(d.projectionAngle, kMinProjectedAngle)) {
                    btTransform t = rb.getWorldTransform();
                    const btVector3 pivot = mine.getOrigin();
                    t.setOrigin(pivot + quatRotate(error, t.getOrigin() - pivot));
                    t.setRotation((error * t.getRotation()).normalized());
                    rb.setWorldTransform(t);
                    const btRigidBody& other = movesA ? c.getRigidBodyB() : c.getRigidBodyA();
                    rb.setAngularVelocity(other.getAngularVelocity());
                    changed = true;
                    c.calculateTransforms();
                }
            }
            // Then slide the locked and limited axes back into their bands.
            const btTransform& ta = c.getCalculatedTransformA();
            const btTransform& tb = c.getCalculatedTransformB();
            const btVector3 offset = ta.getBasis().transpose() * (tb.getOrigin() - ta.getOrigin()); // B's frame in A's
            const float lin = std::fabs(d.linearLimit.limit);
            const JointMotion motions[3] = {d.xMotion, d.yMotion, d.zMotion};
            btVector3 excess(0, 0, 0);
            for (int axis = 0; axis < 3; ++axis) {
                float lo = 0.0f, hi = 0.0f;
                if (!Band(motions[axis], -lin, lin, lo, hi)) continue;
                excess[axis] = offset[axis] - std::clamp(static_cast<float>(offset[axis]), lo, hi);
            }
            if (excess.length() > std::max(d.projectionDistance, kMinProjectedDistance)) {
                // Closing the offset: body A moves along it, body B against it.
                const btVector3 shift = ta.getBasis() * excess * (movesA ? 1.0f : -1.0f);
                btTransform t = rb.getWorldTransform();
                t.setOrigin(t.getOrigin() + shift);
                rb.setWorldTransform(t);
                // No relative speed left along the axes put back.
                const btRigidBody& other = movesA ? c.getRigidBodyB() : c.getRigidBodyA();
                const btVector3 anchor = (movesA ? ta : tb).getOrigin() + shift;
                const btVector3 rel = rb.getVelocityInLocalPoint(anchor - rb.getCenterOfMassPosition()) -
                                      other.getVelocityInLocalPoint(anchor - other.getCenterOfMassPosition());
                btVector3 keep = rel;
                for (int axis = 0; axis < 3; ++axis) {
                    if (excess[axis] == 0.0f) continue;
                    const btVector3 dir = ta.getBasis().getColumn(axis);
                    keep -= dir * dir.dot(rel);
                }
                rb.setLinearVelocity(rb.getLinearVelocity() - (rel - keep));
                changed = true;
            }
            if (!changed) continue;
            rb.setInterpolationWorldTransform(rb.getWorldTransform());
            world->updateSingleAabb(&rb);
            moved.pose = BodyPoseFromBullet(j.movedBody);
            SyncCarriedObjects(j.movedBody);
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
            ForgetApartPair(j);
            j.broken = true;
            brokenJoints.push_back({static_cast<std::uint32_t>(i), j.generation});
        }
    }
}

} // namespace engine
