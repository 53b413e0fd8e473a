#pragma once
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"

// The look-up scope of the vehicle's getters: direct children only, in child
// order, inactive ones included. Neither the transform's own object nor
// grandchildren are searched.
class TORVA_TryGetComponentInChildren {
public:
    template <class T>
    static T* Get(const engine::Transform& transform) {
        for (engine::Transform* child : transform.children())
            if (T* found = child->sceneObject().GetComponent<T>()) return found;
        return nullptr;
    }
};
