/*
 * Walks a subtree and merges the world boxes of the enabled renderers that have a mesh.
 */
#include "platform/render/RenderBounds.h"

#include "platform/core/SceneObject.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace engine {

bool RenderBounds::Of(const SceneObject& root, Bounds& out, bool includeInactive) {
    bool found = false;
    out = Bounds(root.transform().position(), Vector3::Zero());
    // The cast is for the walk; the callback itself only reads.
    const_cast<SceneObject&>(root).ForEachInSubtree(
        [&](SceneObject& o) {
            for (const auto& c : o.components()) {
                const auto* r = dynamic_cast<const MeshRenderer*>(c.get());
                if (!r || !r->enabled()) continue;
                const MeshFilter* f = r->filter();
                if (!f || !f->sharedMesh()) continue; // draws nothing, so has no drawn size
                const Bounds b = r->bounds();
                // The first box replaces the placeholder. Growing the placeholder instead would
                // pull in the root's position: a mesh spanning 10 to 12 under a root at 0 would
                // report 0 to 12.
                if (!found) {
                    out = b;
                    found = true;
                } else {
                    out.Encapsulate(b);
                }
            }
            return true;
        },
        includeInactive);
    return found;
}

} // namespace engine
