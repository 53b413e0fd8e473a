/*
 * Combines canvas groups in two directions that agree apart from rounding, since multiplying and
 * logical "and" do not depend on order. Combine steps down one object at a time for tree walks
 * that already hold the parent's state, while Of climbs from a single object.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Mathf.h"

namespace engine {

void CanvasGroup::Describe(FieldVisitor& v) {
    Visit(v, "alpha", alpha);
    Visit(v, "interactable", interactable);
    Visit(v, "blocksRaycasts", blocksRaycasts);
    Visit(v, "ignoreParentGroups", ignoreParentGroups);
}

CanvasGroupState CanvasGroupState::Combine(const CanvasGroupState& parent, const SceneObject& object) {
    const CanvasGroup* g = object.GetComponent<CanvasGroup>();
    if (!g || !g->IsActiveAndEnabled()) return parent;
    // With a parent alpha of 0.5 and an own alpha of 0.8 the result is 0.4, or 0.8 when the
    // parents are ignored.
    CanvasGroupState s = g->ignoreParentGroups ? CanvasGroupState() : parent;
    s.alpha *= Mathf::Clamp01(g->alpha);
    s.interactable = s.interactable && g->interactable;
    s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    return s;
}

CanvasGroupState CanvasGroupState::Of(const SceneObject& object) {
    // Nearest first: stop at the first group that ignores its parents.
    CanvasGroupState s;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const CanvasGroup* g = t->sceneObject().GetComponent<CanvasGroup>();
        if (!g || !g->IsActiveAndEnabled()) continue;
        s.alpha *= Mathf::Clamp01(g->alpha);
        s.interactable = s.interactable && g->interactable;
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
        // Leaves after applying this group, so its own values still count.
        if (g->ignoreParentGroups) break;
    }
    return s;
}

} // namespace engine
