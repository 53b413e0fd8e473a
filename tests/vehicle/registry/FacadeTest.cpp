// The API facade: spawning a vehicle from a template, the calls it forwards to
// the registry and the vehicle, and its log lines.
#include "VehicleFixture.h"

#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "vehicle/core/TORVA.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_SceneManager.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A vehicle root with an engine and a gearbox: what the facade reaches.
std::string Van(bool active) {
    // Only the root's active flag varies. Transmission type 2 is the one the gearbox test reads
    // back as Automatic_DNRP.
    return std::string(R"({"type": "Template", "root": {"name": "Van", "active": )") + (active ? "true" : "false") +
           R"(, "components": [
    {"type": "Rigidbody", "mass": 1200},
    {"type": "BoxCollider", "size": {"x": 1.8, "y": 1.5, "z": 4.5}},
    {"type": "TORVA_CarController"}],
  "children": [
    {"name": "Engine", "components": [{"type": "TORVA_Engine"}]},
    {"name": "Gearbox", "components": [{"type": "TORVA_Gearbox", "transmissionType": 2}]}]}})";
}

// Writes its templates to a folder of its own, makes that an asset root and creates the registry
// before any test spawns a vehicle. The order matters, because the registry learns of vehicles
// only from announcements made while it is listening. The folder is deleted after the base fixture
// has shut down.
class FacadeTest : public VehicleFixture {
protected:
    void SetUp() override {
        VehicleFixture::SetUp();
        // The process id keeps test programs running side by side from writing to or deleting each
        // other's files.
        dir = fs::temp_directory_path() / ("torva_facade_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before anything loads it.
        std::ofstream(dir / "Van.json") << Van(true);
        std::ofstream(dir / "ParkedVan.json") << Van(false);
        // A valid template without a car controller, for the spawn that has to be refused.
        std::ofstream(dir / "Crate.json") << R"({"type": "Template", "root": {"name": "Crate",
            "components": [{"type": "BoxCollider"}]}})";
        engine::Assets::AddRoot(dir);
        registry = TORVA_SceneManager::Instance();
    }
    void TearDown() override {
        VehicleFixture::TearDown();
        fs::remove_all(dir);
    }
    static engine::Template* Load(const std::string& name) { return engine::Assets::Load<engine::Template>(name); }

    fs::path dir;
    TORVA_SceneManager* registry = nullptr;
};

} // namespace

// A spawned vehicle can become the player's in two independent ways: because the caller asks for
// it, or because the registry takes the last vehicle announced. Either is enough. The control and
// engine settings are applied in all four cases, whether or not the vehicle becomes the player's.
TEST_F(FacadeTest, ASpawnedVehicleIsReadiedAndItsOwnAnnouncementCanMakeItThePlayers) {
    TORVA_CarController* existing = Child(nullptr, "Existing")->AddComponent<TORVA_CarController>();
    struct Case {
        const char* name;
        bool registerAsPlayer, registerLast, controllable, engineRunning;
        bool becomesPlayer;
    };
    const Case cases[] = {
        {"asked, and announced", true, true, true, true, true},
        {"not asked, but its announcement registers it", false, true, false, false, true},
        {"asked, announcement ignored", true, false, true, false, true},
        {"neither", false, false, false, true, false},
    };
    float z = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry->registerLastVehicleAsPlayer = c.registerLast;
        // Puts the player back in the existing vehicle before each spawn; otherwise the case where
        // nobody registers the new one would find the previous case's vehicle.
        registry->RegisterPlayer(existing);
        // Each vehicle is placed 10 further along z, so the 4.5 long boxes never overlap.
        const engine::Vector3 at(5.0f, 1.0f, z += 10.0f);
        const engine::Quaternion facing = engine::Quaternion::Euler({0.0f, 45.0f, 0.0f});
        TORVA_CarController* v =
            TORVA::SpawnKELM(Load("Van"), at, facing, c.registerAsPlayer, c.controllable, c.engineRunning);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(registry->activePlayerVehicle.Get(), c.becomesPlayer ? v : existing);
        EXPECT_EQ(registry->allVehicles.back().Get(), v);
        EXPECT_EQ(v->canControl, c.controllable);
        ASSERT_NE(v->Engine(), nullptr);
        EXPECT_EQ(v->Engine()->engineRunning, c.engineRunning);
        // Read before any frame has run, so gravity has not yet moved the vehicle from where it
        // was placed.
        EXPECT_NEAR((v->transform().position() - at).Magnitude(), 0.0f, 1e-4f);
        EXPECT_NEAR(v->transform().eulerAngles().y, 45.0f, 1e-3f);
    }
    // The existing vehicle announced itself too, so it counts along with the four spawned ones.
    EXPECT_EQ(registry->allVehicles.size(), 5u);
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

TEST_F(FacadeTest, ATemplateAuthoredSwitchedOffIsSwitchedOnAndAnnounced) {
    TORVA_CarController* v =
        TORVA::SpawnKELM(Load("ParkedVan"), {0.0f, 1.0f, 0.0f}, engine::Quaternion::Identity(), false, true, true);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->sceneObject().activeInHierarchy());
    // The call did not ask for registration, so the vehicle can only have become the player's
    // through its announcement, which shows that switching it on happened inside the spawn.
    EXPECT_EQ(registry->activePlayerVehicle.Get(), v);
    EXPECT_EQ(registry->allVehicles.size(), 1u);
}

TEST_F(FacadeTest, SpawningWithoutAVehicleTemplateMakesNothingAndSaysWhy) {
    EXPECT_EQ(TORVA::SpawnKELM(nullptr, {}, engine::Quaternion::Identity(), true, true, true), nullptr);
    EXPECT_EQ(engine::Log::ErrorCount(), 1u);

    // Clearing the tail also resets the error count, so the 1 expected below belongs to the second
    // call alone.
    engine::Log::ClearTail();
    EXPECT_EQ(TORVA::SpawnKELM(Load("Crate"), {}, engine::Quaternion::Identity(), true, true, true), nullptr);
    EXPECT_EQ(engine::Log::ErrorCount(), 1u);
    EXPECT_TRUE(engine::Log::TailContains("Crate"));
    // The rejected copy is removed with the next frame, so the search has to wait for it.
    Frame();
    EXPECT_EQ(engine::Scene::Current().FindObject("Crate"), nullptr); // the copy does not linger
    EXPECT_EQ(registry->activePlayerVehicle.Get(), nullptr);
}

TEST_F(FacadeTest, TheBehaviorChangeIsLoggedOnlyWhenTheRegistryTakesTheIndex) {
    TORVA_Settings* settings = TORVA_Settings::Instance();
    const int count = static_cast<int>(settings->behaviorTypes.size());
    // The cases use presets 0 and 1, so both must exist. The check stands before the subscription,
    // so stopping here leaves no handler behind.
    ASSERT_GE(count, 2);
    int raised = 0;
    const auto id = TORVA_Events::OnBehaviorChanged.Subscribe([&] { ++raised; });
    struct Case {
        const char* name;
        int index;
        bool taken;
    };
    // The order matters: the selection goes to 1, must stay there through both rejected indices,
    // and then goes to 0. An index equal to the count is the first one past the end.
    const Case cases[] = {
        {"a preset", 1, true}, {"below the presets", -1, false}, {"past the presets", count, false},
        {"the first preset", 0, true}};
    // Starts from whatever the settings hold, so the test does not depend on which preset is
    // selected at first.
    int selected = settings->behaviorSelectedIndex;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::ClearTail();
        raised = 0;
        TORVA::SetBehavior(c.index);
        if (c.taken) selected = c.index;
        EXPECT_EQ(settings->behaviorSelectedIndex, selected);
        EXPECT_EQ(raised, c.taken ? 1 : 0);
        // The prefix alone catches a message with any index, which a rejected call must not write;
        // the full text below then checks that an accepted call names the right one.
        EXPECT_EQ(engine::Log::CountInTail("Behavior has been changed to "), c.taken ? 1u : 0u);
        EXPECT_EQ(engine::Log::CountInTail("Behavior has been changed to " + std::to_string(c.index)),
                  c.taken ? 1u : 0u);
        EXPECT_EQ(engine::Log::ErrorCount(), c.taken ? 0u : 1u);
    }
    // The handler refers to a local variable and the event outlives this function, so it has to be
    // removed before returning.
    TORVA_Events::OnBehaviorChanged.Unsubscribe(id);
}

// The yes-or-no form reaches only Manual and Automatic. Once it has replaced Automatic_DNRP,
// passing true gives plain Automatic, and only the form taking a type brings the selector back.
TEST_F(FacadeTest, TransmissionIsSetOnVehiclesThatHaveAGearbox) {
    using T = TORVA_Gearbox::TransmissionType;
    TORVA_CarController* v = TORVA::SpawnKELM(Load("Van"), {}, engine::Quaternion::Identity(), true, true, true);
    ASSERT_NE(v, nullptr);
    TORVA_Gearbox* gearbox = v->Gearbox();
    ASSERT_NE(gearbox, nullptr);
    ASSERT_EQ(gearbox->transmissionType, T::Automatic_DNRP);

    TORVA::SetAutomaticGear(v, false); // Manual even from the selector gearbox
    EXPECT_EQ(gearbox->transmissionType, T::Manual);
    TORVA::SetAutomaticGear(v, true);
    EXPECT_EQ(gearbox->transmissionType, T::Automatic);
    TORVA::SetAutomaticGear(v, T::Automatic_DNRP);
    EXPECT_EQ(gearbox->transmissionType, T::Automatic_DNRP);

    TORVA_CarController* bare = Child(nullptr, "Bare")->AddComponent<TORVA_CarController>();
    // A vehicle without a gearbox and a null vehicle are both passed over without an error.
    TORVA::SetAutomaticGear(bare, true);
    TORVA::SetAutomaticGear(nullptr, T::Manual);
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

TEST_F(FacadeTest, TheMobileControllerChangeIsLoggedByName) {
    using M = TORVA_Settings::MobileController;
    const std::pair<M, const char*> cases[] = {
        {M::Gyro, "Gyro"}, {M::SteeringWheel, "SteeringWheel"}, {M::Joystick, "Joystick"}, {M::TouchScreen, "TouchScreen"}};
    for (const auto& [type, name] : cases) {
        SCOPED_TRACE(name);
        // Cleared before each call, so the count of 1 covers this controller type alone.
        engine::Log::ClearTail();
        TORVA::SetMobileController(type);
        EXPECT_EQ(TORVA_Settings::Instance()->mobileController, type);
        EXPECT_EQ(engine::Log::CountInTail(std::string("Mobile Controller has been changed to ") + name), 1u);
    }
}

// The steps build on each other. Control is off and the engine is running when the vehicle is
// registered again, so both checks after that can only pass if the registration itself changed
// them.
TEST_F(FacadeTest, ControlEngineAndRegistrationReachTheVehicleAndTheRegistry) {
    TORVA_CarController* v = TORVA::SpawnKELM(Load("Van"), {}, engine::Quaternion::Identity(), true, true, true);
    ASSERT_NE(v, nullptr);
    TORVA::SetControl(v, false);
    EXPECT_FALSE(v->canControl);
    TORVA::SetEngine(v, false);
    EXPECT_FALSE(v->Engine()->engineRunning);
    TORVA::SetEngine(v, true);
    EXPECT_TRUE(v->Engine()->engineRunning);
    // No frame runs between the call and this check, so the engine has to be running by the time
    // the call returns.
    EXPECT_FALSE(v->Engine()->engineStarting); // at once, without cranking

    TORVA::DeRegisterPlayerVehicle();
    EXPECT_EQ(registry->activePlayerVehicle.Get(), nullptr);
    TORVA::RegisterPlayerVehicle(v, true, false);
    EXPECT_EQ(registry->activePlayerVehicle.Get(), v);
    EXPECT_TRUE(v->canControl);
    EXPECT_FALSE(v->Engine()->engineRunning);

    // Names no vehicle, so it moves the player's and depends on the registration above.
    TORVA::Transport({3.0f, 2.0f, 1.0f}, engine::Quaternion::Identity());
    EXPECT_EQ(v->transform().position(), engine::Vector3(3.0f, 2.0f, 1.0f));
    // Here the vehicle is given, and the final false keeps its motion instead of resetting it.
    // Both positions are compared exactly, as no frame has run in between.
    TORVA::Transport(v, {4.0f, 2.0f, 1.0f}, engine::Quaternion::Identity(), false);
    EXPECT_EQ(v->transform().position(), engine::Vector3(4.0f, 2.0f, 1.0f));
}
