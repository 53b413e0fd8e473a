#pragma once
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

#include <vector>

namespace engine {

// Rows the wheels of one body hand to Bullet's solver for the current step: the
// bump stop (the tyre cannot sink through the ground) and the static grip of a
// slow tyre (the contact patch stays put). Solving them with the contacts and
// joints, after gravity and the tyre forces, is what keeps a parked car still.
// Against the world: a moving ground's velocity is in the target instead.
class VehicleConstraint : public btTypedConstraint {
public:
    struct Row {
        btVector3 direction; // unit, world
        btVector3 arm;       // application point minus the body's centre of mass
        btScalar target;     // wanted velocity of the point along direction, m/s
        btScalar lowerImpulse, upperImpulse; // N*s for this step
    };

    explicit VehicleConstraint(btRigidBody& body);

    // The vehicle constraint a constraint of the world is, or null for any other.
    static const VehicleConstraint* Of(const btTypedConstraint& constraint) {
        return constraint.getUserConstraintType() == kTag ? static_cast<const VehicleConstraint*>(&constraint) : nullptr;
    }

    void ClearRows() { rows_.clear(); }
    void Reserve(std::size_t n) { rows_.reserve(n); }
    void AddRow(const Row& row) { rows_.push_back(row); }
    std::size_t RowCount() const { return rows_.size(); }

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    static constexpr int kTag = 0x76656863; // Bullet's user type of a constraint, ours to pick
    std::vector<Row> rows_;
};

} // namespace engine
