#include "platform/core/Object.h"

namespace engine {

Object::Object() : life_(std::make_shared<ObjectLife>()) { life_->object = this; }

Object::~Object() {
    life_->destroyed = true;
    life_->object = nullptr;
}

std::string Object::ToString() const { return name_ + " (" + TypeName() + ")"; }

} // namespace engine
