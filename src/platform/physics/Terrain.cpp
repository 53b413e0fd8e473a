/*
 * Places height data in the world: queries are shifted by the object's position into the data's
 * frame. Enabled terrains share one static list.
 */
#include "platform/physics/Terrain.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/TerrainCollider.h"

#include <algorithm>

namespace engine {
namespace {
std::vector<Terrain*>& Active() {
    static std::vector<Terrain*> list;
    return list;
}
} // namespace

Terrain::Terrain() : data_(std::make_shared<TerrainData>()) {}

void Terrain::SetTerrainData(std::shared_ptr<TerrainData> data) {
    // Null becomes fresh default data, so data_ can be dereferenced unchecked.
    data_ = data ? std::move(data) : std::make_shared<TerrainData>();
    // Comparing versions could miss a swap, since each TerrainData starts counting at 1.
    if (TerrainCollider* c = GetComponent<TerrainCollider>()) c->RefreshTerrain();
}

Vector3 Terrain::GetPosition() const { return transform().position(); }

float Terrain::SampleHeight(const Vector3& p) const {
    const Vector3 corner = GetPosition();
    // Rotation and scale play no part: with the corner at x = 10, world x 35 samples local x 25.
    return corner.y + data_->SampleHeight(p.x - corner.x, p.z - corner.z);
}

const std::vector<Terrain*>& Terrain::activeTerrains() { return Active(); }

void Terrain::OnEnable() {
    auto& a = Active();
    if (std::find(a.begin(), a.end(), this) == a.end()) a.push_back(this);
}
void Terrain::OnDisable() {
    auto& a = Active();
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
}

void Terrain::Describe(FieldVisitor& v) {
    Visit(v, "terrainData", *data_);
    if (v.IsReading())
        if (TerrainCollider* c = GetComponent<TerrainCollider>()) c->RefreshTerrain();
}

} // namespace engine
