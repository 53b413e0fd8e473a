#pragma once
#include "platform/core/Object.h"
#include "platform/core/Reference.h"

#include <cstdint>

namespace engine {

// What a handle answered when last read, kept beside it so a look-up made
// every step can skip the target's life record (a cache line of its own, cold
// with many objects) while no object anywhere has been destroyed since.
// The answer is always the handle's: a handle pointed elsewhere holds another
// life record and is read again, and the record of a live target can only be
// freed (and its storage reused) after the target's destructor moved the count.
// Read on one thread only, the one that destroys objects (the game thread).
template <class T>
class KnownTarget {
public:
    T* Read(const Ref<T>& handle) {
        const ObjectLife* life = handle.LifeToken().get();
        const std::uint64_t destroyed = Object::DestroyedCount();
        if (target_ && life == life_ && destroyed == destroyedAt_) return target_;
        // Only a live answer is kept: a dead target's record may be freed
        // without the count moving (its object went before) and come back for
        // a newcomer the handle is pointed at.
        target_ = handle.Get();
        life_ = life;
        destroyedAt_ = destroyed;
        return target_;
    }
    T* Read(const ObjectRef<T>& field) { return Read(field.Handle()); }

private:
    const ObjectLife* life_ = nullptr;
    T* target_ = nullptr;
    std::uint64_t destroyedAt_ = 0;
};

} // namespace engine
