/*
 * Keeps the scene's vehicle, camera and canvas references in step with the TORVA_Events
 * announcements and applies scene-wide settings. Awake subscribes to the announcements, then Start
 * launches two routines that run across frames: one copies the terrains' splat maps, the other
 * tests whether a background task comes back. Update compares the player's vehicle with the one it
 * last saw and raises the change events, so the registration methods only store the reference. The
 * references can turn empty when their object goes away, which is why they are tested before each
 * use.
 */
#include "vehicle/core/TORVA_SceneManager.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/TerrainData.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Camera.h"
#include "platform/tasks/TaskSystem.h"
#include "vehicle/camera/TORVA_Camera.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/core/TORVA_WheelCollider.h"
#include "vehicle/ui/TORVA_UIManager.h"

#include <algorithm>
#include <string>

// The ids are kept because OnDestroy can unsubscribe only with them.
void TORVA_SceneManager::Awake() {
    onCameraSpawned_ = TORVA_Events::OnTORVACameraSpawned.Subscribe(
        [this](TORVA_Camera* camera) { TORVA_Events_OnTORVACameraSpawned(camera); });
    onSpawned_ = TORVA_Events::OnTORVASpawned.Subscribe(
        [this](TORVA_CarController* vehicle) { TORVA_Events_OnTORVASpawned(vehicle); });
    onAISpawned_ = TORVA_Events::OnTORVAAISpawned.Subscribe(
        [this](TORVA_CarController* vehicle) { TORVA_Events_OnTORVAAISpawned(vehicle); });
    onUISpawned_ = TORVA_Events::OnTORVAUISpawned.Subscribe(
        [this](TORVA_UIManager* canvas) { TORVA_Events_OnTORVAUISpawned(canvas); });
    onDestroyed_ = TORVA_Events::OnTORVADestroyed.Subscribe(
        [this](TORVA_CarController* vehicle) { TORVA_Events_OnTORVADestroyed(vehicle); });
    onAIDestroyed_ = TORVA_Events::OnTORVAAIDestroyed.Subscribe(
        [this](TORVA_CarController* vehicle) { TORVA_Events_OnTORVAAIDestroyed(vehicle); });

    // The telemetry panel is not part of the build yet: useTelemetry has nothing to show.
    TORVA_Settings* settings = TORVASettings();
    // Without a settings asset only the overrides are skipped; the subscriptions above stay in
    // force. Each value below is applied only when its own flag is set, otherwise the engine keeps
    // the value it has.
    if (!settings) return;
    if (settings->overrideFixedTimeStep) engine::Time::SetFixedDeltaTime(settings->fixedTimeStep);
    if (settings->overrideFPS) engine::Time::SetTargetFrameRate(settings->maxFPS);
    if (settings->overrideAutoSyncTransforms) engine::Physics::SetAutoSyncTransforms(settings->autoSyncTransforms);
}

// The handlers capture this manager's pointer, so they must be gone before the object is, or the
// next announcement would call into a dead object.
void TORVA_SceneManager::OnDestroy() {
    TORVA_Events::OnTORVACameraSpawned.Unsubscribe(onCameraSpawned_);
    TORVA_Events::OnTORVASpawned.Unsubscribe(onSpawned_);
    TORVA_Events::OnTORVAAISpawned.Unsubscribe(onAISpawned_);
    TORVA_Events::OnTORVAUISpawned.Unsubscribe(onUISpawned_);
    TORVA_Events::OnTORVADestroyed.Unsubscribe(onDestroyed_);
    TORVA_Events::OnTORVAAIDestroyed.Unsubscribe(onAIDestroyed_);
    onCameraSpawned_ = onSpawned_ = onAISpawned_ = onUISpawned_ = onDestroyed_ = onAIDestroyed_ = 0;
}

// Neither routine waits for the other, so terrainsInitialized and mutlithreadingSupported settle
// at unrelated times.
void TORVA_SceneManager::Start() {
    StartRoutine(InitTerrains());
    StartRoutine(CheckMultithreading());
}

void TORVA_SceneManager::Update() {
    // With no player vehicle this block is skipped and lastActivePlayerVehicle keeps its old
    // value. Going from vehicle A to none and back to A therefore raises no event, while A, none,
    // B raises both.
    if (TORVA_CarController* vehicle = activePlayerVehicle.Get()) {
        if (vehicle != lastActivePlayerVehicle.Get()) TORVA_Events::Event_OnVehicleChanged();
        // A handler of the first event may have changed the player's vehicle again.
        vehicle = activePlayerVehicle.Get();
        // If a handler switched back to the previous vehicle, there is no change left to report,
        // and if it cleared the player there is no vehicle to pass.
        if (vehicle && vehicle != lastActivePlayerVehicle.Get()) TORVA_Events::Event_OnVehicleChangedToVehicle(vehicle);
        if (vehicle) lastActivePlayerVehicle = activePlayerVehicle;
    }
    // While the engine has no main camera, the reference to the last one is left as it is.
    if (engine::Camera* main = engine::Camera::Main()) {
        if (activeMainCamera.Get() != main) activeMainCamera.Reset(main);
    }
}

// No event is raised here: the next Update sees the new reference and does that. A null vehicle
// clears the player, and the camera is handed that null as its target.
void TORVA_SceneManager::RegisterPlayer(TORVA_CarController* vehicle) {
    activePlayerVehicle.Reset(vehicle);
    if (TORVA_Camera* camera = activePlayerCamera.Get()) camera->SetTarget(vehicle);
}

// The control state needs a vehicle, but the player reference and the camera target are set even
// for null.
void TORVA_SceneManager::RegisterPlayer(TORVA_CarController* vehicle, bool isControllable) {
    activePlayerVehicle.Reset(vehicle);
    if (vehicle) vehicle->SetCanControl(isControllable);
    if (TORVA_Camera* camera = activePlayerCamera.Get()) camera->SetTarget(vehicle);
}

void TORVA_SceneManager::RegisterPlayer(TORVA_CarController* vehicle, bool isControllable, bool engineState) {
    activePlayerVehicle.Reset(vehicle);
    if (vehicle) {
        vehicle->SetCanControl(isControllable);
        vehicle->SetEngine(engineState);
    }
    if (TORVA_Camera* camera = activePlayerCamera.Get()) camera->SetTarget(vehicle);
}

void TORVA_SceneManager::DeRegisterPlayer() {
    // Control has to be taken away before the reset below, which drops the reference to the
    // vehicle. Its engine and its entry in allVehicles are not touched.
    if (TORVA_CarController* vehicle = activePlayerVehicle.Get()) vehicle->SetCanControl(false);
    activePlayerVehicle.Reset();
    if (TORVA_Camera* camera = activePlayerCamera.Get()) camera->RemoveTarget();
}

// Valid indexes run from 0 to one less than the preset count: with four presets 3 is taken, while
// 4 and -1 are refused, and an empty list refuses every index. A missing settings asset also
// returns false, but without an error line.
bool TORVA_SceneManager::SetBehavior(int behaviorIndex) {
    TORVA_Settings* settings = TORVASettings();
    if (!settings) return false;
    // Every vehicle applies the selected preset in its physics step, so a
    // stored index must always name one.
    if (behaviorIndex < 0 || behaviorIndex >= static_cast<int>(settings->behaviorTypes.size())) {
        engine::Log::Error("TORVA_SceneManager: behavior index " + std::to_string(behaviorIndex) +
                           " is outside the " + std::to_string(settings->behaviorTypes.size()) +
                           " behaviors of TORVA_Settings; the behavior is not changed.");
        return false;
    }
    // SelectedBehaviorType returns nothing while overrideBehavior is false, so the flag is set
    // along with the index. Both are written before the event so that its handlers already read
    // the new choice.
    settings->overrideBehavior = true;
    settings->behaviorSelectedIndex = behaviorIndex;
    TORVA_Events::Event_OnBehaviorChanged();
    return true;
}

void TORVA_SceneManager::ChangeCamera() {
    if (TORVA_Camera* camera = activePlayerCamera.Get()) camera->ChangeCamera();
}

// Clears linear and angular velocity together; a vehicle without a body is left alone.
void TORVA_SceneManager::ResetMotion(TORVA_CarController& vehicle) {
    if (engine::Rigidbody* body = vehicle.Rigid()) {
        body->SetVelocity(engine::Vector3::Zero());
        body->SetAngularVelocity(engine::Vector3::Zero());
    }
}

// Only motor torque is cleared, so that drive set before a move does not stay on the wheel
// colliders. Brake torque and steering keep their values, and empty wheel entries are skipped.
void TORVA_SceneManager::ResetWheelDrive(TORVA_CarController& vehicle) {
    for (const auto& wheel : vehicle.AllWheelColliders())
        if (wheel)
            if (engine::WheelCollider* physical = wheel->WheelCollider()) physical->SetMotorTorque(0.0f);
}

void TORVA_SceneManager::Transport(const engine::Vector3& position, const engine::Quaternion& rotation) {
    // The player's vehicle may be none; the overload called here checks for that.
    Transport(activePlayerVehicle.Get(), position, rotation);
}

void TORVA_SceneManager::Transport(TORVA_CarController* vehicle, const engine::Vector3& position,
                                   const engine::Quaternion& rotation) {
    // Must come first, because the reset helpers take references and dereference the pointer.
    if (!engine::Exists(vehicle)) return;
    ResetMotion(*vehicle);
    // Writing the pose of an object with a body teleports the body with it.
    vehicle->transform().SetPositionAndRotation(position, rotation);
    ResetWheelDrive(*vehicle);
}

void TORVA_SceneManager::Transport(TORVA_CarController* vehicle, const engine::Vector3& position,
                                   const engine::Quaternion& rotation, bool resetVelocity) {
    if (!engine::Exists(vehicle)) return;
    // With true this has the same effect as the form without the flag. With false the wheels'
    // motor torque is kept along with the velocities, and only the pose changes.
    if (resetVelocity) {
        ResetMotion(*vehicle);
        ResetWheelDrive(*vehicle);
    }
    vehicle->transform().SetPositionAndRotation(position, rotation);
}

void TORVA_SceneManager::AddVehicle(TORVA_CarController* vehicle) {
    if (!vehicle) return;
    // A vehicle announced twice, for example through both the player and the AI event, keeps its
    // first place in the list. Adding can reallocate the vector, so do not call this while
    // iterating over allVehicles.
    for (const auto& listed : allVehicles)
        if (listed.Get() == vehicle) return;
    allVehicles.emplace_back(vehicle);
}

// The remaining vehicles keep their order. A null argument removes just the empty entries.
void TORVA_SceneManager::RemoveVehicle(TORVA_CarController* vehicle) {
    // Entries of vehicles destroyed without a disable step read as none: drop those too.
    std::erase_if(allVehicles, [vehicle](const engine::Ref<TORVA_CarController>& listed) {
        return !listed || listed.Get() == vehicle;
    });
}

// The latest camera to announce itself replaces the earlier one.
void TORVA_SceneManager::TORVA_Events_OnTORVACameraSpawned(TORVA_Camera* camera) { activePlayerCamera.Reset(camera); }

// The vehicle is listed whether or not it becomes the player's. With the flag set, the last one
// announced wins: after A and then B, B is the player's vehicle.
void TORVA_SceneManager::TORVA_Events_OnTORVASpawned(TORVA_CarController* vehicle) {
    AddVehicle(vehicle);
    if (registerLastVehicleAsPlayer) RegisterPlayer(vehicle);
}

// Listed only; this path never makes an AI vehicle the player's.
void TORVA_SceneManager::TORVA_Events_OnTORVAAISpawned(TORVA_CarController* vehicle) { AddVehicle(vehicle); }

void TORVA_SceneManager::TORVA_Events_OnTORVAUISpawned(TORVA_UIManager* canvas) { activePlayerCanvas.Reset(canvas); }

void TORVA_SceneManager::TORVA_Events_OnTORVADestroyed(TORVA_CarController* vehicle) { RemoveVehicle(vehicle); }

void TORVA_SceneManager::TORVA_Events_OnTORVAAIDestroyed(TORVA_CarController* vehicle) { RemoveVehicle(vehicle); }

engine::Routine TORVA_SceneManager::CheckMultithreading() {
    asyncAttempted = false;
    asyncReceived = false;
    TORVA_Settings* settings = TORVASettings();
    // With multithreading switched off in the settings no test task is started, and the answer is
    // no at once.
    if (!settings || !settings->multithreading) {
        mutlithreadingSupported = false;
        co_return;
    }
    StartRoutine(AsyncTest());

    // The verdict waits for the full second even if the task returns in the first frame. At 0.25 s
    // per frame the loop ends after four frames; a frame with a delta of zero does not shorten the
    // wait.
    float timer = 1.0f;
    while (timer > 0.0f) {
        co_await engine::WaitForNextFrame{};
        timer -= engine::Time::deltaTime();
    }
    // The verdict is taken once. A task that completes later still sets asyncReceived, but
    // mutlithreadingSupported stays false.
    if (asyncAttempted && asyncReceived) {
        mutlithreadingSupported = true;
    } else {
        mutlithreadingSupported = false;
        engine::Log::Warning(
            "Multithreading is disabled on this platform, async can't be used with it. Regular methods will be used.");
    }
    co_await engine::WaitForNextFrame{};
}

engine::Routine TORVA_SceneManager::AsyncTest() {
    asyncAttempted = true;
    asyncReceived = false;
    // The job is empty because only its round trip to a worker and back is being tested.
    const engine::TaskHandle task = engine::TaskSystem::Instance().Run([] {});
    // A task counts as completed once its result is back on the main thread,
    // where every later background job hands its work over.
    while (!task.IsDone()) co_await engine::WaitForNextFrame{};
    // A task can be done without having completed; asyncReceived then stays false and the test
    // counts as failed.
    if (task.IsCompleted()) asyncReceived = true;
}

// Only the two switches are exposed; the references, lists and caches are filled while the scene
// runs.
void TORVA_SceneManager::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "registerLastVehicleAsPlayer", registerLastVehicleAsPlayer);
    Visit(v, "disableUIWhenNoPlayerVehicle", disableUIWhenNoPlayerVehicle);
}

// Each early return leaves terrainsInitialized as it was, so code that reads the terrain records
// must check that flag first, not the size of the list.
engine::Routine TORVA_SceneManager::InitTerrains() {
    co_await engine::WaitForFixedUpdate{};
    allTerrains.clear();
    for (engine::Terrain* t : engine::Terrain::activeTerrains()) allTerrains.emplace_back(t);
    co_await engine::WaitForFixedUpdate{};
    if (allTerrains.empty()) co_return;

    // Clearing before resizing gives every record its default values, with record i belonging to
    // allTerrains[i].
    terrains.clear();
    terrains.resize(allTerrains.size());
    bool missing = false;
    // Goes through the whole list, so each terrain without data gets its own error line, one per
    // frame, before the routine gives up. The loop is suspended between errors, so allTerrains
    // must not change meanwhile.
    for (const auto& t : allTerrains) {
        if (t && t->terrainData()) continue;
        missing = true;
        engine::Log::Error("Terrain data of the " + (t ? t->sceneObject().name() : std::string("(destroyed)")) +
                           " is missing! Check the terrain data...");
        co_await engine::WaitForNextFrame{};
    }
    if (missing) co_return;

    for (std::size_t i = 0; i < allTerrains.size(); ++i) {
        // Frames may have passed since the list was made, so each reference is tested again. There
        // is no further wait from here on: all splat maps are copied in one go.
        engine::Terrain* terrain = allTerrains[i].Get();
        if (!terrain) {
            // Gone since it was listed: the table would be incomplete.
            co_return;
        }
        Terrains& record = terrains[i];
        record.terrain.Reset(terrain);
        // The shared pointer keeps the terrain data alive for as long as the record holds it.
        record.mTerrainData = terrain->terrainData();
        // A terrain without a collider keeps an empty material reference and can be found only by
        // its terrain.
        if (const auto* collider = terrain->GetComponent<engine::TerrainCollider>())
            record.terrainCollider.Reset(collider->sharedMaterial());
        const engine::TerrainData& data = *record.mTerrainData;
        record.alphamapWidth = data.alphamapWidth();
        record.alphamapHeight = data.alphamapHeight();
        const int layers = data.alphamapLayers();
        // The factors are widened before multiplying so that the product is not limited to int. A
        // map of 512 by 512 samples with 4 layers takes 1,048,576 floats.
        record.mSplatmapData.resize(static_cast<std::size_t>(record.alphamapWidth) *
                                    static_cast<std::size_t>(record.alphamapHeight) *
                                    static_cast<std::size_t>(layers));
        // The nesting must match the index formula in Splatmap, with the layer running fastest.
        // For width 512 and 4 layers, y 2, x 3, layer 1 lands at (2 * 512 + 3) * 4 + 1 = 4109 in
        // both.
        std::size_t n = 0;
        for (int y = 0; y < record.alphamapHeight; ++y)
            for (int x = 0; x < record.alphamapWidth; ++x)
                for (int k = 0; k < layers; ++k) record.mSplatmapData[n++] = data.GetAlphamap(x, y, k);
        // Dividing the weight count by the sample count gives back the layer count, 1,048,576 /
        // 262,144 = 4 in the example above. An empty map gives 0 instead of a division by zero.
        const std::size_t samples =
            static_cast<std::size_t>(record.alphamapWidth) * static_cast<std::size_t>(record.alphamapHeight);
        record.mNumTextures = samples > 0 ? static_cast<float>(record.mSplatmapData.size() / samples) : 0.0f;
    }
    // Set last, after every record is filled, because it tells readers the table is complete.
    terrainsInitialized = true;
}
