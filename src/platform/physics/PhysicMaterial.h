#pragma once
#include "platform/core/Asset.h"
#include "platform/physics/PhysicsTypes.h"

namespace engine {

// Surface properties of a collider, shared by name: every collider that names
// "Asphalt" holds the same instance, so comparing material identity (the wheel's
// ground look-up) works across files. Values are read when a contact starts, so
// run-time edits apply to new contacts.
class PhysicMaterial : public Asset {
public:
    PhysicMaterial() = default;
    explicit PhysicMaterial(std::string name) { SetName(std::move(name)); }

    static constexpr const char* TypeNameStatic() { return "PhysicMaterial"; }
    const char* TypeName() const override { return TypeNameStatic(); }

    float dynamicFriction = 0.6f; // 0..; the Coulomb coefficient used for contacts
    float staticFriction = 0.6f;  // 0..; kept for data and game code, contacts use dynamicFriction
    float bounciness = 0.0f;      // 0..1
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    void Describe(FieldVisitor& v) override;

    // Combined value of two materials' values under their modes.
    static float Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB);
};

} // namespace engine
