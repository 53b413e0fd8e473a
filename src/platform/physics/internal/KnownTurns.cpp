/*
 * Caches each object's rotation by world index, working it out again only when the basis has
 * changed.
 */
#include "platform/physics/internal/KnownTurns.h"

#include <cstring>

namespace engine {

KnownTurns::Entry KnownTurns::Blank() {
    Entry blank;
    blank.basis.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
    blank.basis.getRotation(blank.turn);
    return blank;
}

const btQuaternion& KnownTurns::Of(const btCollisionObject& object) {
    const btMatrix3x3& basis = object.getWorldTransform().getBasis();
    // Bullet gives objects outside the world index -1, which this cast makes huge, so the bounds
    // check below catches it.
    const std::size_t at = static_cast<std::size_t>(object.getWorldArrayIndex());
    if (at >= entries_.size()) { // not in the world: nothing kept for it
        basis.getRotation(outside_);
        return outside_;
    }
    Entry& e = entries_[at];
    // Bitwise, so 0 against -0 merely costs a recalculation.
    if (std::memcmp(&e.basis, &basis, sizeof basis) != 0) {
        e.basis = basis;
        basis.getRotation(e.turn);
    }
    return e.turn;
}

void KnownTurns::Fit(int objects) {
    // Never shrinks; growing may move entries, invalidating references Of returned.
    if (entries_.size() < static_cast<std::size_t>(objects)) entries_.resize(static_cast<std::size_t>(objects), Blank());
}

} // namespace engine
