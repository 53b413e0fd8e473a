/*
 * Keeps a box's centre and size and feeds them to the base: setters store first, then RefreshShape
 * reads them back through FillShape.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/core/Reflect.h"

namespace engine {

void BoxCollider::SetCenter(const Vector3& c) {
    center_ = c;
    RefreshShape();
}
void BoxCollider::SetSize(const Vector3& s) {
    size_ = s;
    RefreshShape();
}
void BoxCollider::FillShape(ShapeDesc& s) const {
    s.type = ShapeType::Box;
    s.center = center_;
    s.size = size_;
}
void BoxCollider::Describe(FieldVisitor& v) {
    Collider::Describe(v);
    Visit(v, "center", center_);
    Visit(v, "size", size_);
    // Writing changes nothing, so only reading rebuilds the shape.
    if (v.IsReading()) RefreshShape();
}

} // namespace engine
