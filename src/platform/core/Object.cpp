#include "platform/core/Object.h"

namespace engine {

// The life record outlives its object, so it is recycled on its own.
Object::Object() : life_(std::allocate_shared<ObjectLife>(PoolAllocator<ObjectLife>())) { life_->object = this; }

Object::~Object() {
    life_->destroyed = true;
    life_->object = nullptr;
}

std::string Object::ToString() const { return name_ + " (" + TypeName() + ")"; }

} // namespace engine
