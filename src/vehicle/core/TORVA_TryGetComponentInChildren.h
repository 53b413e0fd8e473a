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

    // Get on `owner`'s transform, remembered in `cache`. A search that found
    // nothing is not run again until something is added, removed or moved
    // anywhere (`missedAt` holds the structure version it missed at): the
    // vehicle's parts are read every frame, on cars that have none of some of them.
    template <class T>
    static T* Cached(engine::Ref<T>& cache, std::uint64_t& missedAt, const engine::Component& owner) {
        if (T* known = cache.Get()) return known;
        return Search(cache, missedAt, owner);
    }

private:
    // Out of line, so a remembered part comes back without the search's
    // register saving (or even a look at the owner's transform).
    template <class T>
    [[gnu::noinline]] static T* Search(engine::Ref<T>& cache, std::uint64_t& missedAt, const engine::Component& owner) {
        const std::uint64_t version = engine::SceneObject::StructureVersion();
        if (missedAt == version) return nullptr;
        cache.Reset(Get<T>(owner.transform()));
        if (!cache) missedAt = version;
        return cache.Get();
    }
};
