#pragma once

namespace engine::bt {
// Marks Bullet objects and shapes made by a PhysicsWorld: Bullet's global
// callbacks are shared by every world in the process (and by plain Bullet
// worlds in benchmarks), so they only touch what carries this tag.
inline constexpr int kOwnedTag = 0x746F7276; // "torv"
} // namespace engine::bt
