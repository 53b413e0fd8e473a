#pragma once
#include "platform/math/Bounds.h"

namespace engine {

class SceneObject;

// The drawn size of an object and everything under it: the world boxes of its
// enabled mesh renderers on active objects combined (particles and flares
// excluded). Works the same headless, and on a template's dormant prototype.
class RenderBounds {
public:
    // False when no renderer was found; `out` is then a zero box at the object's position.
    static bool Of(const SceneObject& root, Bounds& out, bool includeInactive = false);
};

} // namespace engine
