#pragma once
#include "platform/core/Component.h"
#include "platform/physics/TerrainData.h"

#include <memory>
#include <vector>

namespace engine {

// A heightfield landscape. Its object's position is the terrain's corner (the
// sample at grid 0, 0); the data holds the heights and the splat map of texture
// layers. A TerrainCollider on the same object makes it solid.
class Terrain : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Terrain"; }
    static constexpr bool kAllowMultiple = false;

    Terrain();

    // Shared with the collider; never null.
    const std::shared_ptr<TerrainData>& terrainData() const { return data_; }
    void SetTerrainData(std::shared_ptr<TerrainData> data);
    // Height of the surface above the world origin at a world (x, z).
    float SampleHeight(const Vector3& worldPosition) const;
    Vector3 GetPosition() const;

    // Enabled terrains on active objects, in the order they were enabled.
    static const std::vector<Terrain*>& activeTerrains();

    void OnEnable() override;
    void OnDisable() override;
    void Describe(FieldVisitor& v) override;

private:
    std::shared_ptr<TerrainData> data_;
};

} // namespace engine
