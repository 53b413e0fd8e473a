// The scene registry: who the player drives, the announcements it listens to,
// the vehicle-changed events, moving vehicles, the settings it applies when it
// is created, the background-task test and the terrain cache.
#include "VehicleFixture.h"

#include "platform/app/HeadlessRunner.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/TerrainData.h"
#include "platform/render/Camera.h"
#include "vehicle/camera/TORVA_Camera.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_SceneManager.h"
#include "vehicle/ui/TORVA_UIManager.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kThreadWarning =
    "Multithreading is disabled on this platform, async can't be used with it. Regular methods will be used.";

class RegistryTest : public VehicleFixture {
protected:
    void SetUp() override {
        VehicleFixture::SetUp();
        registry = TORVA_SceneManager::Instance();
        changed_ = TORVA_Events::OnVehicleChanged.Subscribe([this] { events.push_back("changed"); });
        changedTo_ = TORVA_Events::OnVehicleChangedToVehicle.Subscribe(
            [this](TORVA_CarController* v) { events.push_back("to " + v->sceneObject().name()); });
    }
    void TearDown() override {
        TORVA_Events::OnVehicleChanged.Unsubscribe(changed_);
        TORVA_Events::OnVehicleChangedToVehicle.Unsubscribe(changedTo_);
        VehicleFixture::TearDown();
    }

    // A vehicle root without parts: enough to announce itself.
    static TORVA_CarController* Bare(const std::string& name) {
        return Child(nullptr, name)->AddComponent<TORVA_CarController>();
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (const auto& v : registry->allVehicles) names.push_back(v ? v->sceneObject().name() : "(gone)");
        return names;
    }

    TORVA_SceneManager* registry = nullptr;
    std::vector<std::string> events;

private:
    engine::SubscriptionId changed_ = 0, changedTo_ = 0;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(RegistryTest, TheLastVehicleToAnnounceItselfBecomesThePlayersAndEachIsListedOnce) {
    TORVA_CarController* a = Bare("A");
    TORVA_CarController* b = Bare("B");
    EXPECT_EQ(registry->activePlayerVehicle.Get(), b);
    EXPECT_EQ(Listed(), (Names{"A", "B"}));

    TORVA_Events::Event_OnTORVASpawned(a); // announced a second time
    EXPECT_EQ(registry->activePlayerVehicle.Get(), a);
    EXPECT_EQ(Listed(), (Names{"A", "B"}));

    // Without the switch a vehicle is listed but the player keeps their car;
    // AI vehicles are listed either way and never become the player's.
    registry->registerLastVehicleAsPlayer = false;
    TORVA_CarController* c = Bare("C");
    TORVA_Events::Event_OnTORVAAISpawned(c);
    EXPECT_EQ(registry->activePlayerVehicle.Get(), a);
    EXPECT_EQ(Listed(), (Names{"A", "B", "C"}));
    TORVA_Events::Event_OnTORVAAIDestroyed(c);
    EXPECT_EQ(Listed(), (Names{"A", "B"}));
}

TEST_F(RegistryTest, AVehicleThatGoesAwayLeavesTheListAndNothingIsAnnouncedForIt) {
    Bare("A");
    TORVA_CarController* b = Bare("B");
    Frame();
    events.clear();

    b->SetEnabled(false);
    EXPECT_EQ(Listed(), Names{"A"});
    EXPECT_EQ(registry->activePlayerVehicle.Get(), b); // still pointing at it
    b->SetEnabled(true);
    EXPECT_EQ(Listed(), (Names{"A", "B"}));

    engine::Destroy(&b->sceneObject());
    Frame(2);
    EXPECT_EQ(Listed(), Names{"A"});
    EXPECT_EQ(registry->activePlayerVehicle.Get(), nullptr); // the vehicle no longer exists
    EXPECT_TRUE(events.empty());
}

TEST_F(RegistryTest, AChangeOfVehicleIsAnnouncedOnceInTheNextFrame) {
    TORVA_CarController* a = Bare("A");
    EXPECT_TRUE(events.empty()); // not before the registry's own frame
    Frame();
    EXPECT_EQ(events, (Names{"changed", "to A"}));
    Frame(3);
    EXPECT_EQ(events.size(), 2u);

    Bare("B");
    Frame();
    EXPECT_EQ(events, (Names{"changed", "to A", "changed", "to B"}));

    // Without a player vehicle nothing is announced; A differs from the last
    // vehicle (B), so registering it again is announced.
    events.clear();
    registry->DeRegisterPlayer();
    Frame();
    EXPECT_TRUE(events.empty());
    registry->RegisterPlayer(a);
    Frame();
    EXPECT_EQ(events, (Names{"changed", "to A"}));

    // The last vehicle is remembered across a spell without one.
    events.clear();
    registry->DeRegisterPlayer();
    Frame();
    registry->RegisterPlayer(a);
    Frame();
    EXPECT_TRUE(events.empty());
}

TEST_F(RegistryTest, RegisteringHandsTheVehicleToTheCameraAndDeRegisteringTakesControlAway) {
    auto* rig = AddChild<TORVA_Camera>(nullptr, "Camera Rig");
    EXPECT_EQ(registry->activePlayerCamera.Get(), rig);
    Car car = BuildCar();
    EXPECT_EQ(rig->cameraTarget.playerVehicle.Get(), car.controller);

    struct Case {
        const char* name;
        int form; // arguments given
        bool isControllable, engineState;
        bool expectControl, expectRunning;
    };
    const Case cases[] = {
        {"vehicle only", 1, false, false, true, true},
        {"not controllable", 2, false, false, false, true},
        {"controllable, engine off", 3, true, false, true, false},
        {"controllable, engine on", 3, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry->DeRegisterPlayer();
        car.controller->SetCanControl(true);
        car.controller->StartEngine();
        EXPECT_EQ(rig->cameraTarget.playerVehicle.Get(), nullptr);
        if (c.form == 1) registry->RegisterPlayer(car.controller);
        if (c.form == 2) registry->RegisterPlayer(car.controller, c.isControllable);
        if (c.form == 3) registry->RegisterPlayer(car.controller, c.isControllable, c.engineState);
        EXPECT_EQ(registry->activePlayerVehicle.Get(), car.controller);
        EXPECT_EQ(rig->cameraTarget.playerVehicle.Get(), car.controller);
        EXPECT_EQ(car.controller->canControl, c.expectControl);
        EXPECT_EQ(car.engine->engineRunning, c.expectRunning);
    }

    // The rig rides on the vehicle until it is taken away.
    rig->transform().SetParent(&car.root->transform());
    registry->DeRegisterPlayer();
    EXPECT_FALSE(car.controller->canControl);
    EXPECT_EQ(registry->activePlayerVehicle.Get(), nullptr);
    EXPECT_EQ(rig->cameraTarget.playerVehicle.Get(), nullptr);
    EXPECT_EQ(rig->transform().parent(), nullptr);
    registry->DeRegisterPlayer(); // nobody to let go of
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

TEST_F(RegistryTest, TheCameraAndTheCanvasAreKnownFromTheirAnnouncements) {
    registry->ChangeCamera(); // no camera yet: nothing happens
    auto* rig = AddChild<TORVA_Camera>(nullptr, "Camera Rig");
    auto* canvas = AddChild<TORVA_UIManager>(nullptr, "Canvas");
    EXPECT_EQ(registry->activePlayerCamera.Get(), rig);
    EXPECT_EQ(registry->activePlayerCanvas.Get(), canvas);

    // Only the chase camera is available until the top camera is used.
    registry->ChangeCamera();
    EXPECT_EQ(rig->cameraMode, TORVA_Camera::CameraMode::TPS);
    rig->useTopCameraMode = true;
    registry->ChangeCamera();
    EXPECT_EQ(rig->cameraMode, TORVA_Camera::CameraMode::TOP);
    registry->ChangeCamera();
    EXPECT_EQ(rig->cameraMode, TORVA_Camera::CameraMode::TPS);
}

TEST_F(RegistryTest, TheMainCameraIsFollowedFrameByFrameAndKeptWhileThereIsNone) {
    auto mainCamera = [](const std::string& name) {
        engine::SceneObject* o = Child(nullptr, name);
        o->SetTag("MainCamera");
        return o->AddComponent<engine::Camera>();
    };
    engine::Camera* first = mainCamera("First");
    engine::Camera* second = mainCamera("Second");
    EXPECT_EQ(registry->activeMainCamera.Get(), nullptr);
    Frame();
    EXPECT_EQ(registry->activeMainCamera.Get(), first);
    first->SetEnabled(false);
    Frame();
    EXPECT_EQ(registry->activeMainCamera.Get(), second);
    second->SetEnabled(false);
    Frame();
    EXPECT_EQ(registry->activeMainCamera.Get(), second); // no main camera: the last one stays
}

TEST_F(RegistryTest, TransportMovesAVehicleAndResetsItsMotionUnlessToldToKeepIt) {
    Floor();
    Car car = BuildCar();
    Frame(30);
    enum class Form { Player, Vehicle, VehicleReset, VehicleKeep };
    struct Case {
        const char* name;
        Form form;
        bool resets;
    };
    const Case cases[] = {
        {"the player's vehicle", Form::Player, true},
        {"a given vehicle", Form::Vehicle, true},
        {"asked to reset", Form::VehicleReset, true},
        {"asked to keep its motion", Form::VehicleKeep, false},
    };
    const engine::Vector3 moving(3.0f, 0.0f, 8.0f);
    const engine::Vector3 spin(0.0f, 0.5f, 0.0f);
    float x = 20.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        car.body->SetVelocity(moving);
        car.body->SetAngularVelocity(spin);
        for (engine::WheelCollider* w : car.physicalWheels) w->SetMotorTorque(300.0f);
        const engine::Vector3 to(x, 0.6f, -10.0f);
        const engine::Quaternion turned = engine::Quaternion::Euler({0.0f, 90.0f, 0.0f});
        switch (c.form) {
        case Form::Player: registry->Transport(to, turned); break;
        case Form::Vehicle: registry->Transport(car.controller, to, turned); break;
        case Form::VehicleReset: registry->Transport(car.controller, to, turned, true); break;
        case Form::VehicleKeep: registry->Transport(car.controller, to, turned, false); break;
        }
        EXPECT_NEAR((car.root->transform().position() - to).Magnitude(), 0.0f, 1e-4f);
        EXPECT_NEAR(car.root->transform().eulerAngles().y, 90.0f, 1e-3f);
        const engine::Vector3 expectVelocity = c.resets ? engine::Vector3::Zero() : moving;
        EXPECT_NEAR((car.body->velocity() - expectVelocity).Magnitude(), 0.0f, 1e-4f);
        EXPECT_NEAR((car.body->angularVelocity() - (c.resets ? engine::Vector3::Zero() : spin)).Magnitude(), 0.0f,
                    1e-4f);
        for (engine::WheelCollider* w : car.physicalWheels) EXPECT_EQ(w->motorTorque(), c.resets ? 0.0f : 300.0f);
        // The body went with the object: the next step starts from the new place.
        Frame();
        EXPECT_NEAR(car.root->transform().position().x, x + (c.resets ? 0.0f : moving.x * kStep), 0.3f);
        Frame(20);
        x += 20.0f;
    }

    // Without a player vehicle the player form moves nothing.
    registry->DeRegisterPlayer();
    const engine::Vector3 before = car.root->transform().position();
    registry->Transport({0.0f, 5.0f, 0.0f}, engine::Quaternion::Identity());
    EXPECT_EQ(car.root->transform().position(), before);
}

TEST_F(RegistryTest, LettingGoOfTheRegistryUnsubscribesEveryAnnouncement) {
    const std::size_t before[] = {TORVA_Events::OnTORVACameraSpawned.Count(), TORVA_Events::OnTORVASpawned.Count(),
                                  TORVA_Events::OnTORVAAISpawned.Count(),     TORVA_Events::OnTORVAUISpawned.Count(),
                                  TORVA_Events::OnTORVADestroyed.Count(),     TORVA_Events::OnTORVAAIDestroyed.Count()};
    engine::Destroy(&registry->sceneObject());
    Frame();
    const std::size_t after[] = {TORVA_Events::OnTORVACameraSpawned.Count(), TORVA_Events::OnTORVASpawned.Count(),
                                 TORVA_Events::OnTORVAAISpawned.Count(),     TORVA_Events::OnTORVAUISpawned.Count(),
                                 TORVA_Events::OnTORVADestroyed.Count(),     TORVA_Events::OnTORVAAIDestroyed.Count()};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i] + 1, before[i]);
    }
    // Announcements after it is gone reach nobody; the next look-up makes a new one.
    TORVA_CarController* late = Bare("Late");
    AddChild<TORVA_Camera>(nullptr, "Camera Rig");
    TORVA_SceneManager* again = TORVA_SceneManager::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->allVehicles.empty());
    EXPECT_EQ(again->activePlayerVehicle.Get(), nullptr);
    EXPECT_EQ(again->activePlayerCamera.Get(), nullptr); // it never searches the scene
    late->SetEnabled(false);
    late->SetEnabled(true);
    EXPECT_EQ(again->activePlayerVehicle.Get(), late);
}

namespace {

// No registry until the test has set the settings asset up.
class RegistryWakeTest : public VehicleFixture {};

} // namespace

TEST_F(RegistryWakeTest, CreatingTheRegistryAppliesTheSettingsOverridesOnlyWhenAsked) {
    TORVA_Settings* settings = TORVA_Settings::Instance();
    ASSERT_NE(settings, nullptr);
    for (bool overriding : {false, true}) {
        SCOPED_TRACE(overriding ? "overriding" : "leaving the engine's values");
        engine::Time::SetFixedDeltaTime(kStep);
        engine::Time::SetTargetFrameRate(-1);
        engine::Physics::SetAutoSyncTransforms(true);
        settings->overrideFixedTimeStep = settings->overrideFPS = settings->overrideAutoSyncTransforms = overriding;
        settings->fixedTimeStep = 0.005f;
        settings->maxFPS = 30;
        settings->autoSyncTransforms = false;

        auto* registry = TORVA_SceneManager::Instance();
        EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), overriding ? 0.005f : kStep);
        EXPECT_EQ(engine::Time::targetFrameRate(), overriding ? 30 : -1);
        EXPECT_EQ(engine::Physics::autoSyncTransforms(), !overriding);
        engine::Destroy(&registry->sceneObject());
        Frame();
    }
}

TEST_F(RegistryWakeTest, WithoutMultithreadingInTheSettingsBackgroundWorkIsOffAtOnceAndSilently) {
    TORVA_Settings::Instance()->multithreading = false;
    TORVA_SceneManager* registry = TORVA_SceneManager::Instance();
    registry->mutlithreadingSupported = true; // as a scene might have stored it
    Frame();
    EXPECT_FALSE(registry->mutlithreadingSupported);
    EXPECT_FALSE(registry->asyncAttempted);
    Frame(100);
    EXPECT_EQ(engine::Log::WarningCount(), 0u);
}

TEST_F(RegistryWakeTest, ATestTaskThatNeverCompletesLeavesAWarningAfterOneSecond) {
    // This engine has no main-thread point where background results land, so
    // the test task finishes its job but never completes.
    TORVA_Settings::Instance()->multithreading = true;
    TORVA_SceneManager* registry = TORVA_SceneManager::Instance();
    Frame(45); // 0.9 s
    EXPECT_TRUE(registry->asyncAttempted);
    EXPECT_EQ(engine::Log::CountInTail(kThreadWarning), 0u);
    Frame(10);
    EXPECT_EQ(engine::Log::CountInTail(kThreadWarning), 1u);
    EXPECT_FALSE(registry->asyncReceived);
    EXPECT_FALSE(registry->mutlithreadingSupported);
    Frame(100);
    EXPECT_EQ(engine::Log::CountInTail(kThreadWarning), 1u);
}

TEST(RegistryThreads, BackgroundWorkIsSupportedOnceTheTestTaskCompletes) {
    engine::Log::SetEcho(false);
    engine::Log::ClearTail();
    engine::Assets::UnloadAll();
    {
        engine::HeadlessRunner runner;
        TORVA_Settings::Instance()->multithreading = true;
        TORVA_SceneManager* registry = TORVA_SceneManager::Instance();
        runner.Step(30);
        // The task came back at once, but components keep to the main thread
        // until the test ends, a second after start.
        EXPECT_TRUE(registry->asyncAttempted);
        EXPECT_TRUE(registry->asyncReceived);
        EXPECT_FALSE(registry->mutlithreadingSupported);
        runner.SimulateSeconds(1.0f);
        EXPECT_TRUE(registry->mutlithreadingSupported);
        EXPECT_EQ(engine::Log::CountInTail(kThreadWarning), 0u);
    }
    engine::Assets::UnloadAll();
    engine::Log::SetEcho(true);
}

namespace {

// Flat terrains with a splat map of one layer each, sharing whatever material they are given.
class TerrainRegistryTest : public RegistryTest {
protected:
    engine::Terrain* AddTerrain(const std::string& name, const engine::Vector3& corner, int width, int height,
                                int layer, engine::PhysicMaterial* material) {
        engine::SceneObject* o = Child(nullptr, name, corner);
        auto data = std::make_shared<engine::TerrainData>();
        EXPECT_TRUE(data->SetSize({20.0f, 10.0f, 20.0f}));
        const int layers = 3;
        std::vector<float> weights(static_cast<std::size_t>(width * height * layers), 0.0f);
        for (int i = 0; i < width * height; ++i) weights[static_cast<std::size_t>(i * layers + layer)] = 1.0f;
        // The far corner also carries some of the second layer, to see the copy keeps each texel in its place.
        weights[static_cast<std::size_t>(((height - 1) * width + width - 1) * layers + 1)] = 0.5f;
        EXPECT_TRUE(data->SetAlphamaps(width, height, layers, weights));
        auto* terrain = o->AddComponent<engine::Terrain>();
        terrain->SetTerrainData(data);
        o->AddComponent<engine::TerrainCollider>()->SetSharedMaterial(material);
        return terrain;
    }
};

} // namespace

TEST_F(RegistryTest, ASceneWithoutTerrainsHasNoTerrainTable) {
    Frame(10);
    EXPECT_TRUE(registry->allTerrains.empty());
    EXPECT_TRUE(registry->terrains.empty());
    EXPECT_FALSE(registry->terrainsInitialized);
}

TEST_F(TerrainRegistryTest, EachTerrainKeepsItsOwnRecordSoAWheelReadsTheTerrainItStandsOn) {
    // Both terrains share the one material the ground asset maps layers for.
    auto* shared = engine::Assets::Load<engine::PhysicMaterial>("materials/physics/Terrain");
    ASSERT_NE(shared, nullptr);
    engine::Terrain* a = AddTerrain("Terrain A", {0.0f, 0.0f, 0.0f}, 2, 2, 0, shared);
    engine::Terrain* b = AddTerrain("Terrain B", {30.0f, 0.0f, 0.0f}, 4, 3, 2, shared);

    Frame(); // the table is taken across two physics steps
    EXPECT_FALSE(registry->terrainsInitialized);
    Frame();
    ASSERT_TRUE(registry->terrainsInitialized);
    ASSERT_EQ(registry->terrains.size(), 2u);
    const engine::Terrain* expected[] = {a, b};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TORVA_SceneManager::Terrains& record = registry->terrains[i];
        EXPECT_EQ(record.terrain.Get(), expected[i]);
        EXPECT_EQ(registry->allTerrains[i].Get(), expected[i]);
        EXPECT_EQ(record.terrainCollider.Get(), shared);
        EXPECT_EQ(record.mTerrainData, expected[i]->terrainData());
        EXPECT_EQ(record.mNumTextures, 3.0f);
        const engine::TerrainData& data = *expected[i]->terrainData();
        ASSERT_EQ(record.alphamapWidth, data.alphamapWidth());
        ASSERT_EQ(record.alphamapHeight, data.alphamapHeight());
        for (int y = 0; y < record.alphamapHeight; ++y)
            for (int x = 0; x < record.alphamapWidth; ++x)
                for (int k = 0; k < 3; ++k) EXPECT_EQ(record.Splatmap(y, x, k), data.GetAlphamap(x, y, k));
    }

    // A car on the second terrain takes its ground from that terrain's layer
    // (layer 2, ground 3 in the asset), not from the first terrain that
    // shares the material (layer 0, ground 1).
    Car car = BuildCar();
    registry->Transport(car.controller, {40.0f, 0.6f, 4.0f}, engine::Quaternion::Identity());
    Frame(30);
    for (TORVA_WheelCollider* wheel : car.wheels) {
        ASSERT_TRUE(wheel->isGrounded);
        EXPECT_EQ(wheel->groundIndex, 3);
    }
    registry->Transport(car.controller, {10.0f, 0.6f, 4.0f}, engine::Quaternion::Identity());
    Frame(30);
    for (TORVA_WheelCollider* wheel : car.wheels) EXPECT_EQ(wheel->groundIndex, 1);
}
