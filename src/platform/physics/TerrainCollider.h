#pragma once
#include "platform/physics/Collider.h"

namespace engine {

class Terrain;

// The solid surface of the Terrain on the same object; follows its data.
class TerrainCollider : public Collider {
public:
    static constexpr const char* TypeNameStatic() { return "TerrainCollider"; }

    // The terrain whose heights it uses (the one on the same object).
    Terrain* terrain() const;
    // Rebuilds the surface after the terrain's heights or size changed.
    void RefreshTerrain();

    void Describe(FieldVisitor& v) override;

protected:
    void FillShape(ShapeDesc& shape) const override;
    bool ShapeOutdated() const override;

private:
    std::uint32_t dataVersion_ = 0;
    friend class PhysicsSystem;
};

} // namespace engine
