#pragma once
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "vehicle/core/TORVA_Singleton.h"

#include <memory>
#include <vector>

namespace engine {
class PhysicMaterial;
class Terrain;
class TerrainData;
} // namespace engine

// The scene's vehicle registry. So far the behaviour selection and the cache
// of the scene's terrains that the wheels read their ground from; the vehicle,
// camera and canvas registration is still to come.
class TORVA_SceneManager : public TORVA_Singleton<TORVA_SceneManager> {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_SceneManager"; }

    // One cached terrain: its splat map copied once, so a wheel reads a layer
    // weight without reaching into the terrain every physics step.
    struct Terrains {
        engine::Ref<engine::Terrain> terrain;
        std::shared_ptr<engine::TerrainData> mTerrainData;
        engine::Ref<engine::PhysicMaterial> terrainCollider; // shared material of its collider; may be none
        int alphamapWidth = 0;
        int alphamapHeight = 0;
        // Every sample's weight of every layer, indexed [y, x, layer] (row-major).
        std::vector<float> mSplatmapData;
        float mNumTextures = 0.0f; // layer count, stored as a float

        // Weight of `layer` at sample (x along x, y along z); the caller keeps
        // the indices inside the map.
        float Splatmap(int y, int x, int layer) const {
            const int layers = static_cast<int>(mNumTextures);
            return mSplatmapData[(static_cast<std::size_t>(y) * static_cast<std::size_t>(alphamapWidth) +
                                  static_cast<std::size_t>(x)) *
                                     static_cast<std::size_t>(layers) +
                                 static_cast<std::size_t>(layer)];
        }
    };

    std::vector<engine::Ref<engine::Terrain>> allTerrains; // the active terrains, taken at start
    std::vector<Terrains> terrains;                         // one record per entry of allTerrains
    bool terrainsInitialized = false;                       // terrains is complete

    // Selects a preset of the settings asset and tells every vehicle. An index
    // outside the presets is refused with an error line.
    void SetBehavior(int behaviorIndex);

    void Start() override;

private:
    // Runs once per scene, across the first physics steps.
    engine::Routine InitTerrains();
};
