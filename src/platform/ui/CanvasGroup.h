#pragma once
#include "platform/core/Component.h"

namespace engine {

class SceneObject;

// Fades, locks or makes see-through a whole UI subtree. Groups combine down
// the hierarchy (alphas multiply, any "off" wins) up to a group that ignores
// its parents.
class CanvasGroup : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "CanvasGroup"; }
    static constexpr bool kAllowMultiple = false;

    float alpha = 1.0f;            // 0..1, multiplies every graphic below
    bool interactable = true;      // false: widgets below ignore pointers (they still block them)
    bool blocksRaycasts = true;    // false: pointers pass through to what lies beneath
    bool ignoreParentGroups = false;

    void Describe(FieldVisitor& v) override;
};

// The combined effect of every enabled group at and above an object.
struct CanvasGroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // `parent` combined with the groups on `object` itself.
    static CanvasGroupState Combine(const CanvasGroupState& parent, const SceneObject& object);
    // Walks up from `object` (itself included).
    static CanvasGroupState Of(const SceneObject& object);
};

} // namespace engine
