/*
 * A collider shaped as a sphere, described by a centre and a radius; changing either through its
 * setter refreshes the shape, and the radius starts at 0.5.
 */
#pragma once
#include "platform/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    static constexpr const char* TypeNameStatic() { return "SphereCollider"; }

    const Vector3& center() const { return center_; }
    void SetCenter(const Vector3& c);
    float radius() const { return radius_; } // m, scaled by the object's largest scale
    void SetRadius(float r);

    void Describe(FieldVisitor& v) override;

protected:
    void FillShape(ShapeDesc& shape) const override;

private:
    Vector3 center_;
    float radius_ = 0.5f;
};

} // namespace engine
