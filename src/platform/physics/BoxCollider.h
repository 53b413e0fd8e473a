/*
 * Box collider whose dimensions are private, so a change goes through a setter or Describe and
 * reaches the physics shape.
 */
#pragma once
#include "platform/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    static constexpr const char* TypeNameStatic() { return "BoxCollider"; }

    const Vector3& center() const { return center_; }
    void SetCenter(const Vector3& c);
    const Vector3& size() const { return size_; } // m, in the object's frame
    void SetSize(const Vector3& s);

    void Describe(FieldVisitor& v) override;

protected:
    void FillShape(ShapeDesc& shape) const override;

private:
    Vector3 center_;
    // Size before scale: an object scale of (2, 1, 3) makes this default 2 x 1 x 3 m.
    Vector3 size_ = {1.0f, 1.0f, 1.0f};
};

} // namespace engine
