#include "platform/core/Object.h"

namespace engine {

// The life record outlives its object, so it is recycled on its own.
LifeHold LifeHold::For(Object* object) {
    LifeHold hold;
    hold.life_ = new (BlockPool::Allocate(sizeof(ObjectLife), BlockPool::Arena::LifeRecords)) ObjectLife();
    hold.life_->object = object;
    return hold;
}

void LifeHold::Free(ObjectLife* life) noexcept {
    life->~ObjectLife();
    BlockPool::Free(life, sizeof(ObjectLife), BlockPool::Arena::LifeRecords);
}

Object::Object() : life_(LifeHold::For(this)) {}

Object::~Object() {
    life_->destroyed = true;
    life_->object = nullptr;
}

std::string Object::ToString() const { return name_ + " (" + TypeName() + ")"; }

} // namespace engine
