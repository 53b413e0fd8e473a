/*
 * Keeps a capsule's dimensions and hands them to the base class as a shape description. Setters
 * store the new value before RefreshShape, because that call reads the members again through
 * FillShape.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/core/Reflect.h"

namespace engine {

void CapsuleCollider::SetCenter(const Vector3& c) {
    center_ = c;
    RefreshShape();
}
void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    RefreshShape();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    RefreshShape();
}
void CapsuleCollider::SetDirection(int axis) {
    direction_ = axis;
    RefreshShape();
}
// Scale is left out here; CurrentShape adds it after this call.
void CapsuleCollider::FillShape(ShapeDesc& s) const {
    s.type = ShapeType::Capsule;
    s.center = center_;
    s.radius = radius_;
    s.height = height_;
    s.direction = direction_;
}
void CapsuleCollider::Describe(FieldVisitor& v) {
    Collider::Describe(v);
    Visit(v, "center", center_);
    Visit(v, "radius", radius_);
    Visit(v, "height", height_);
    Visit(v, "direction", direction_);
    if (v.IsReading()) RefreshShape();
}

} // namespace engine
