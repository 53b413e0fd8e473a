#include "vehicle/core/TORVA_SceneManager.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/TerrainData.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_Settings.h"

#include <string>

void TORVA_SceneManager::SetBehavior(int behaviorIndex) {
    TORVA_Settings* settings = TORVASettings();
    if (!settings) return;
    // Every vehicle applies the selected preset in its physics step, so a
    // stored index must always name one.
    if (behaviorIndex < 0 || behaviorIndex >= static_cast<int>(settings->behaviorTypes.size())) {
        engine::Log::Error("TORVA_SceneManager: behavior index " + std::to_string(behaviorIndex) +
                           " is outside the " + std::to_string(settings->behaviorTypes.size()) +
                           " behaviors of TORVA_Settings; the behavior is not changed.");
        return;
    }
    settings->overrideBehavior = true;
    settings->behaviorSelectedIndex = behaviorIndex;
    TORVA_Events::Event_OnBehaviorChanged();
}

void TORVA_SceneManager::Start() { StartRoutine(InitTerrains()); }

engine::Routine TORVA_SceneManager::InitTerrains() {
    co_await engine::WaitForFixedUpdate{};
    allTerrains.clear();
    for (engine::Terrain* t : engine::Terrain::activeTerrains()) allTerrains.emplace_back(t);
    co_await engine::WaitForFixedUpdate{};
    if (allTerrains.empty()) co_return;

    terrains.clear();
    terrains.resize(allTerrains.size());
    bool missing = false;
    for (const auto& t : allTerrains) {
        if (t && t->terrainData()) continue;
        missing = true;
        engine::Log::Error("Terrain data of the " + (t ? t->sceneObject().name() : std::string("(destroyed)")) +
                           " is missing! Check the terrain data...");
        co_await engine::WaitForNextFrame{};
    }
    if (missing) co_return;

    for (std::size_t i = 0; i < allTerrains.size(); ++i) {
        engine::Terrain* terrain = allTerrains[i].Get();
        if (!terrain) {
            // Gone since it was listed: the table would be incomplete.
            co_return;
        }
        Terrains& record = terrains[i];
        record.terrain.Reset(terrain);
        record.mTerrainData = terrain->terrainData();
        if (const auto* collider = terrain->GetComponent<engine::TerrainCollider>())
            record.terrainCollider.Reset(collider->sharedMaterial());
        const engine::TerrainData& data = *record.mTerrainData;
        record.alphamapWidth = data.alphamapWidth();
        record.alphamapHeight = data.alphamapHeight();
        const int layers = data.alphamapLayers();
        record.mSplatmapData.resize(static_cast<std::size_t>(record.alphamapWidth) *
                                    static_cast<std::size_t>(record.alphamapHeight) *
                                    static_cast<std::size_t>(layers));
        std::size_t n = 0;
        for (int y = 0; y < record.alphamapHeight; ++y)
            for (int x = 0; x < record.alphamapWidth; ++x)
                for (int k = 0; k < layers; ++k) record.mSplatmapData[n++] = data.GetAlphamap(x, y, k);
        const std::size_t samples =
            static_cast<std::size_t>(record.alphamapWidth) * static_cast<std::size_t>(record.alphamapHeight);
        record.mNumTextures = samples > 0 ? static_cast<float>(record.mSplatmapData.size() / samples) : 0.0f;
    }
    terrainsInitialized = true;
}
