/*
 * Holds a sphere's centre and radius for the collider base class. Setters and loading store the
 * values first and refresh afterwards, because FillShape copies whatever the fields hold.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/core/Reflect.h"

namespace engine {

void SphereCollider::SetCenter(const Vector3& c) {
    center_ = c;
    RefreshShape();
}
void SphereCollider::SetRadius(float r) {
    radius_ = r;
    RefreshShape();
}
void SphereCollider::FillShape(ShapeDesc& s) const {
    s.type = ShapeType::Sphere;
    s.center = center_;
    s.radius = radius_;
}
void SphereCollider::Describe(FieldVisitor& v) {
    Collider::Describe(v);
    Visit(v, "center", center_);
    Visit(v, "radius", radius_);
    if (v.IsReading()) RefreshShape();
}

} // namespace engine
