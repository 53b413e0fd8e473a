#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reference.h"
#include "platform/math/Bounds.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/PhysicsDescs.h"

#include <cstdint>

namespace engine {

class PhysicsSystem;
class Rigidbody;

// Base of the collider components. A collider on an object with a Rigidbody (or
// below one) moves with that body; otherwise it is static geometry. Moving a
// static collider's object teleports it. Its layer is its object's layer.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    // The shared material; none means the default (friction 0.6, no bounce).
    PhysicMaterial* sharedMaterial() const { return material_.Get(); }
    void SetSharedMaterial(PhysicMaterial* material);
    // Layers this collider never touches, beyond the layer matrix.
    std::uint32_t excludeLayers() const { return excludeLayers_; }
    void SetExcludeLayers(std::uint32_t layers);

    // The body it moves with, or none.
    Rigidbody* attachedRigidbody() const { return body_; }
    // World box of the shape; empty (zero extents at the object) while disabled.
    Bounds bounds() const;
    // The point of the collider nearest to `position` (itself when inside); triangle
    // meshes and terrains answer with their bounds. While disabled: `position`.
    Vector3 ClosestPoint(const Vector3& position) const;
    // The point of bounds() nearest to `position`.
    Vector3 ClosestPointOnBounds(const Vector3& position) const { return bounds().ClosestPoint(position); }
    ColliderId id() const { return id_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(FieldVisitor& v) override;

    // ---- used by PhysicsSystem ----
    // Re-reads pose, scale, layer and body after a change; `force` skips the change check.
    void Sync(bool force = false);
    // The body moved it, to this transform version: its pose relative to the body is unchanged.
    void NoteSynced(std::uint32_t version);
    void Detach();     // its body is going away

protected:
    // The shape in the object's frame (scale is filled in by the base).
    virtual void FillShape(ShapeDesc& shape) const = 0;
    // After a shape field changed.
    void RefreshShape();
    // True when data the shape was built from has changed since (terrains).
    virtual bool ShapeOutdated() const { return false; }

private:
    friend class PhysicsSystem;
    void Create();
    ShapeDesc CurrentShape() const;

    // What every physics step's sync compares comes first, in the line the
    // component's object pointer is in.
    PhysicsSystem* system_ = nullptr; // not owned; cleared when the system goes first
    std::uint32_t lastVersion_ = 0xFFFFFFFFu;
    int lastLayer_ = -1;
    ColliderId id_;
    Rigidbody* body_ = nullptr;
    Vector3 lastScale_;
    bool isTrigger_ = false;
    ObjectRef<PhysicMaterial> material_;
    std::uint32_t excludeLayers_ = 0;
};

} // namespace engine
