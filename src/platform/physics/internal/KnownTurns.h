#pragma once
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine {

// The rotation of each object's basis, kept with the basis it came from. A body's
// rotation is needed several times a step while its basis stays the same
// (predicting its motion, its gyroscopic term, integrating it), and working it
// out of the matrix is most of what those cost. An entry only ever answers for
// the very basis it was worked out from, so objects may come, go and move freely.
class KnownTurns {
public:
    const btQuaternion& Of(const btCollisionObject& object);
    void Fit(int objects); // room for the world's objects, made when they are added

private:
    // One cache line each. A new entry holds the zero basis with its rotation,
    // which answers truly for the (unlikely) body whose basis is all zeros.
    struct alignas(64) Entry {
        btMatrix3x3 basis;
        btQuaternion turn;
    };
    static Entry Blank();
    // Only the list holds entries: the world that owns this is made by Bullet's
    // allocator, which aligns to 16 bytes, not to an entry's 64.
    std::vector<Entry> entries_; // by the object's place in the world
    btQuaternion outside_; // the answer for an object outside the world
};

} // namespace engine
