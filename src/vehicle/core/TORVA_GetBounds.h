#pragma once
#include "platform/math/Vector3.h"

namespace engine {
class MeshFilter;
class Transform;
} // namespace engine

// Rendered size of an object and everything under it, from the world boxes of
// its active mesh renderers (particles and flares never count).
class TORVA_GetBounds {
public:
    // World centre of the combined box; (0, 0, 0) when nothing under `transform` draws.
    static engine::Vector3 GetBoundsCenter(engine::Transform& transform);
    // Largest half-extent of the combined box, measured unrotated so it is the
    // object's own size and not its turned box's; 0 when nothing draws.
    static float MaxBoundsExtent(engine::Transform& transform);
    // The active mesh filter with the largest mesh (by the length of its bounds
    // size, unrotated); the first one wins a tie. Null when there is none.
    static engine::MeshFilter* GetBiggestMesh(engine::Transform& transform);
};
