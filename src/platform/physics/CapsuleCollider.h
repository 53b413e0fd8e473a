/*
 * Capsule collider described by a centre, a radius, a full height and an axis, each changed
 * through a setter or Describe so that the physics shape follows.
 */
#pragma once
#include "platform/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    static constexpr const char* TypeNameStatic() { return "CapsuleCollider"; }

    const Vector3& center() const { return center_; }
    void SetCenter(const Vector3& c);
    float radius() const { return radius_; }  // m
    void SetRadius(float r);
    float height() const { return height_; }  // m, end to end
    void SetHeight(float h);
    int direction() const { return direction_; } // 0 x, 1 y, 2 z
    void SetDirection(int axis);

    void Describe(FieldVisitor& v) override;

protected:
    void FillShape(ShapeDesc& shape) const override;

private:
    Vector3 center_;
    float radius_ = 0.5f;
    // Counts both round ends: with radius 0.5 the straight part is 2 - 2 x 0.5 = 1 m.
    float height_ = 2.0f;
    int direction_ = 1;
};

} // namespace engine
