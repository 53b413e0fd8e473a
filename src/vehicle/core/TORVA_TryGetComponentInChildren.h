#pragma once
#include "platform/core/Object.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"

#include <cstdint>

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

    // Get, remembered in `cache`. A search that found nothing is not run again
    // until something is added, removed or moved anywhere (`missedAt` holds the
    // structure version it missed at): the vehicle's parts are read every frame,
    // on cars that have none of some of them.
    template <class T>
    static T* Cached(engine::Ref<T>& cache, std::uint64_t& missedAt, const engine::Transform& transform) {
        if (cache) return cache.Get();
        const std::uint64_t version = engine::SceneObject::StructureVersion();
        if (missedAt == version) return nullptr;
        cache.Reset(Get<T>(transform));
        if (!cache) missedAt = version;
        return cache.Get();
    }
};
