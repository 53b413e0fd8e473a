/*
 * Hands the sibling Terrain's data to the collider shape and remembers the version used, so a
 * later mismatch marks the shape outdated.
 */
#include "platform/physics/TerrainCollider.h"

#include "platform/core/SceneObject.h"
#include "platform/physics/Terrain.h"

namespace engine {

Terrain* TerrainCollider::terrain() const { return GetComponent<Terrain>(); }

void TerrainCollider::RefreshTerrain() { RefreshShape(); }

void TerrainCollider::FillShape(ShapeDesc& s) const {
    s.type = ShapeType::Terrain;
    Terrain* t = terrain();
    s.terrain = t ? t->terrainData() : nullptr;
    // Noted in this const method so the version belongs to the data just handed over.
    const_cast<TerrainCollider*>(this)->dataVersion_ = s.terrain ? s.terrain->version() : 0;
}

bool TerrainCollider::ShapeOutdated() const {
    Terrain* t = terrain();
    return t && t->terrainData()->version() != dataVersion_;
}

void TerrainCollider::Describe(FieldVisitor& v) { Collider::Describe(v); }

} // namespace engine
