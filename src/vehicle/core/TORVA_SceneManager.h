#pragma once
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "vehicle/core/TORVA_Singleton.h"

#include <memory>
#include <vector>

namespace engine {
class Camera;
class PhysicMaterial;
class Terrain;
class TerrainData;
} // namespace engine

class TORVA_Camera;
class TORVA_CarController;
class TORVA_UIManager;

// The scene's vehicle registry: which vehicle the player drives, the scene's
// vehicle camera and UI canvas, every vehicle that has announced itself, and
// the cache of the scene's terrains that the wheels read their ground from.
// It learns about vehicles, the camera and the canvas only through the
// announcements of TORVA_Events, never by searching the scene. Creating it
// applies the settings asset's frame-rate, physics-step and transform-sync
// overrides, so a program that wants its own values sets them afterwards.
class TORVA_SceneManager : public TORVA_Singleton<TORVA_SceneManager> {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_SceneManager"; }

    // One cached terrain: its splat map copied once, so a wheel reads a layer
    // weight without reaching into the terrain every physics step. A wheel
    // finds its record by the terrain of the collider it hit (`terrain`), and
    // by the collider's material (`terrainCollider`) only when that fails.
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

    engine::Ref<TORVA_CarController> activePlayerVehicle;
    engine::Ref<TORVA_Camera> activePlayerCamera;  // set when the vehicle camera announces itself
    engine::Ref<TORVA_UIManager> activePlayerCanvas; // set when the vehicle UI announces itself
    engine::Ref<engine::Camera> activeMainCamera;  // the engine's main camera, refreshed every frame
    // activePlayerVehicle as it was at the end of the previous frame.
    engine::Ref<TORVA_CarController> lastActivePlayerVehicle;
    bool registerLastVehicleAsPlayer = true; // every vehicle that announces itself becomes the player's
    bool disableUIWhenNoPlayerVehicle = false; // read by the vehicle UI; the registry does nothing with it
    // Background work may be started: the test task finished within the first second.
    bool mutlithreadingSupported = false;
    // Every announced vehicle, player and AI, in order of announcement, each once.
    std::vector<engine::Ref<TORVA_CarController>> allVehicles;
    std::vector<engine::Ref<engine::Terrain>> allTerrains; // the active terrains, taken at start
    std::vector<Terrains> terrains;                         // one record per entry of allTerrains
    bool terrainsInitialized = false;                       // terrains is complete
    bool asyncAttempted = false; // the background-task test has started
    bool asyncReceived = false;  // the test task has completed

    // Makes `vehicle` the player's vehicle and the vehicle camera's target.
    void RegisterPlayer(TORVA_CarController* vehicle);
    void RegisterPlayer(TORVA_CarController* vehicle, bool isControllable);
    void RegisterPlayer(TORVA_CarController* vehicle, bool isControllable, bool engineState);
    // Takes control from the player's vehicle and leaves the player without one.
    void DeRegisterPlayer();
    // Selects a preset of the settings asset and tells every vehicle. An index
    // outside the presets is refused with an error line; returns whether the
    // index was taken.
    bool SetBehavior(int behaviorIndex);
    // The vehicle camera's next mode.
    void ChangeCamera();
    // Moves a vehicle with its motion and wheel drive reset; the first form
    // moves the player's vehicle. Nothing happens without a vehicle.
    void Transport(const engine::Vector3& position, const engine::Quaternion& rotation);
    void Transport(TORVA_CarController* vehicle, const engine::Vector3& position, const engine::Quaternion& rotation);
    // With `resetVelocity` false the vehicle keeps its speed and spin.
    void Transport(TORVA_CarController* vehicle, const engine::Vector3& position, const engine::Quaternion& rotation,
                   bool resetVelocity);
    void CheckCanvas() {}

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Describe(engine::FieldVisitor& v) override;

private:
    void TORVA_Events_OnTORVACameraSpawned(TORVA_Camera* camera);
    void TORVA_Events_OnTORVASpawned(TORVA_CarController* vehicle);
    void TORVA_Events_OnTORVAAISpawned(TORVA_CarController* vehicle);
    void TORVA_Events_OnTORVAUISpawned(TORVA_UIManager* canvas);
    void TORVA_Events_OnTORVADestroyed(TORVA_CarController* vehicle);
    void TORVA_Events_OnTORVAAIDestroyed(TORVA_CarController* vehicle);
    void AddVehicle(TORVA_CarController* vehicle);
    void RemoveVehicle(TORVA_CarController* vehicle);
    static void ResetMotion(TORVA_CarController& vehicle);
    static void ResetWheelDrive(TORVA_CarController& vehicle);

    // Runs once per scene, across the first physics steps.
    engine::Routine InitTerrains();
    // Runs once per scene, over the first second.
    engine::Routine CheckMultithreading();
    engine::Routine AsyncTest();

    // Subscriptions, in the order they are made and let go of.
    engine::SubscriptionId onCameraSpawned_ = 0;
    engine::SubscriptionId onSpawned_ = 0;
    engine::SubscriptionId onAISpawned_ = 0;
    engine::SubscriptionId onUISpawned_ = 0;
    engine::SubscriptionId onDestroyed_ = 0;
    engine::SubscriptionId onAIDestroyed_ = 0;
};
