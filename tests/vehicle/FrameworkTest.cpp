// The component framework: finding the root, registering, the getters' search
// scopes, axle look-ups, start-up collection, the singleton base and the hub.
#include "VehicleFixture.h"

#include "platform/core/Scene.h"
#include "vehicle/core/TORVA_AI.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_Light.h"
#include "vehicle/core/TORVA_Lights.h"
#include "vehicle/core/TORVA_Nos.h"
#include "vehicle/core/TORVA_OtherAddons.h"
#include "vehicle/core/TORVA_SceneManager.h"
#include "vehicle/core/TORVA_TrailerAttacher.h"
#include "vehicle/core/TORVA_TryGetComponentInChildren.h"
#include "vehicle/core/TORVA_UpgradeComponent.h"

#include <vector>

namespace {

// Every test here starts from a bare vehicle: one top-level object carrying the root controller
// and nothing else. The tests add the parts themselves, because when and where a part is added,
// and whether its object is active, decides how the root comes to know it.
class FrameworkTest : public VehicleFixture {
protected:
    void SetUp() override {
        VehicleFixture::SetUp();
        root = Child(nullptr, "Car");
        car = root->AddComponent<TORVA_CarController>();
    }
    engine::SceneObject* root = nullptr;
    TORVA_CarController* car = nullptr;
};

// Counts the creation-time initialisations the root hands out.
class CountingUpgrade : public TORVA_UpgradeComponent {
public:
    static constexpr const char* TypeNameStatic() { return "CountingUpgrade"; }
    // Counts first and then hands over to the base, so the component still initialises as an
    // ordinary upgrade while being counted.
    void Initialize(TORVA_CarController* c) override {
        ++initialized;
        TORVA_UpgradeComponent::Initialize(c);
    }
    // Runs on from creation and is not cleared, so a test compares it with an earlier reading
    // instead of with a fixed number.
    int initialized = 0;
};

} // namespace

// The engine is a grandchild of the root (Car, Group, Engine), out of reach of the getter's search
// of direct children. It becomes known only by registering itself.
TEST_F(FrameworkTest, GettersSearchDirectChildrenButDeeperPartsRegisterThemselves) {
    engine::SceneObject* group = Child(root, "Group");
    engine::SceneObject* deep = Child(group, "Engine");
    group->SetActive(false);
    auto* e = deep->AddComponent<TORVA_Engine>(); // not created yet: its object is inactive
    // Asking too early must do no harm: the same getter has to return the engine once it has
    // registered.
    EXPECT_EQ(car->Engine(), nullptr);
    group->SetActive(true); // its creation step finds the root and registers
    EXPECT_EQ(car->Engine(), e);
    EXPECT_EQ(e->CarController(), car);
    EXPECT_TRUE(e->enabled());
}

// The helper is called directly here, without the root's getters or registration. At first the
// only clutch sits on a grandchild and the only axle container on the searched object itself, so
// both look-ups must return null.
TEST_F(FrameworkTest, DirectChildLookUpSkipsItsOwnObjectAndGrandchildren) {
    engine::SceneObject* a = Child(root, "A");
    engine::SceneObject* b = Child(root, "B");
    Child(a, "Deep")->AddComponent<TORVA_Clutch>();
    root->AddComponent<TORVA_Axles>(); // on the root itself
    EXPECT_EQ(TORVA_TryGetComponentInChildren::Get<TORVA_Clutch>(root->transform()), nullptr);
    EXPECT_EQ(TORVA_TryGetComponentInChildren::Get<TORVA_Axles>(root->transform()), nullptr);
    b->SetActive(false);
    auto* inactive = b->AddComponent<TORVA_Clutch>();
    // An active rival in a later child. A search that passed over inactive objects, or preferred
    // active ones, would return this clutch instead of the one on B.
    auto* later = Child(root, "C")->AddComponent<TORVA_Clutch>();
    // Inactive children count, and child order decides.
    EXPECT_EQ(TORVA_TryGetComponentInChildren::Get<TORVA_Clutch>(root->transform()), inactive);
    (void)later;
}

// A part with no controller above it switches itself off and logs exactly one message naming its
// object. The wording is matched literally, spelling included, so changing the text in the part
// breaks this test.
TEST_F(FrameworkTest, PartWithoutARootSaysSoAndSwitchesOff) {
    auto* orphan = AddChild<TORVA_Engine>(nullptr, "Loose Engine");
    EXPECT_FALSE(orphan->enabled());
    EXPECT_EQ(engine::Log::CountInTail(
                  "Couldn't found TORVA_CarController in parent, this component named Loose Engine is disabled!"),
              1u);
    // The trailer hitch may wait outside a vehicle.
    engine::Log::ClearTail();
    auto* hitch = AddChild<TORVA_TrailerAttacher>(nullptr, "Hitch");
    EXPECT_TRUE(hitch->enabled());
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);

    engine::Log::ClearTail();
    // Initialising by hand with a null root takes another path with its own message, which names
    // the component type as well as the object.
    orphan->Initialize(nullptr);
    EXPECT_TRUE(engine::Log::TailContains(
        "This component named Loose Engine (TORVA_Engine) is missing TORVA_CarController on parent. Be sure this "
        "component is child object of the TORVA_CarController!"));
}

// An add-on needs TORVA_OtherAddons and an axle needs TORVA_Axles. Having a root but no manager
// disables the part too, but unlike a missing root it logs no error, which is why the error count
// is checked as well.
TEST_F(FrameworkTest, AddOnsAndAxlesNeedTheirManagersAndSwitchOffQuietly) {
    auto* nos = AddChild<TORVA_Nos>(root, "Nos");
    auto* axle = AddChild<TORVA_Axle>(root, "Axle");
    EXPECT_FALSE(nos->enabled());
    EXPECT_FALSE(axle->enabled());
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);

    auto* addons = AddChild<TORVA_OtherAddons>(root, "Addons");
    auto* container = AddChild<TORVA_Axles>(root, "Axles");
    // Deeper than the managers' direct children, yet recorded when they register.
    auto* nos2 = AddChild<TORVA_Nos>(Child(&addons->sceneObject(), "Bottles"), "Nos");
    auto* axle2 = AddChild<TORVA_Axle>(Child(&container->sceneObject(), "Front"), "Axle");
    EXPECT_TRUE(nos2->enabled());
    EXPECT_EQ(addons->Nos(), nos2);
    EXPECT_EQ(container->Axles().size(), 1u);
    EXPECT_EQ(container->Axles()[0].Get(), axle2);
    // The axle already registered when it was created, so this second call checks that the
    // container tests for an existing entry before adding one.
    axle2->Initialize(car); // registering again does not list it twice
    EXPECT_EQ(container->Axles().size(), 1u);
}

// The failed look-ups come first on purpose. A getter may remember that it found nothing, but
// adding a part afterwards has to make it search again.
TEST_F(FrameworkTest, APartLookedForInVainIsFoundOnceItIsAdded) {
    auto* addons = AddChild<TORVA_OtherAddons>(root, "Addons");
    EXPECT_EQ(car->Clutch(), nullptr);
    EXPECT_EQ(addons->Nos(), nullptr);
    EXPECT_EQ(addons->Nos(), nullptr); // asked again with nothing changed
    // Under inactive objects the parts are not created, so they do not register
    // themselves: only the getters' search can find them.
    engine::SceneObject* clutchObject = Child(root, "Clutch");
    engine::SceneObject* nosObject = Child(&addons->sceneObject(), "Nos");
    // Switched off before the components are added; otherwise they would be created at once and
    // register, and the getters' search would not be what is tested.
    clutchObject->SetActive(false);
    nosObject->SetActive(false);
    auto* clutch = clutchObject->AddComponent<TORVA_Clutch>();
    auto* nos = nosObject->AddComponent<TORVA_Nos>();
    EXPECT_EQ(car->Clutch(), clutch);
    EXPECT_EQ(addons->Nos(), nos);
}

TEST_F(FrameworkTest, LampsRegisterWithTheLightsManager) {
    auto* lights = AddChild<TORVA_Lights>(root, "Lights");
    auto* lamp = AddChild<TORVA_Light>(Child(&lights->sceneObject(), "Head"), "Lamp");
    ASSERT_EQ(lights->lights.size(), 1u);
    EXPECT_EQ(lights->lights[0].Get(), lamp);
    // A repeated registration must leave the list at one entry, or the manager would hold the same
    // lamp twice.
    lamp->Initialize(car);
    EXPECT_EQ(lights->lights.size(), 1u);
}

// Front and rear follow from the z position of each axle's left wheel, not from names or from the
// order of adding: the rear axle is added first here and must still come out as the rear.
TEST_F(FrameworkTest, FrontAndRearAxleByTheirLeftWheelsPosition) {
    auto* container = AddChild<TORVA_Axles>(root, "Axles");
    auto makeAxle = [&](const char* name, float z) {
        auto* axle = AddChild<TORVA_Axle>(&container->sceneObject(), name);
        axle->leftWheelCollider = AddChild<TORVA_WheelCollider>(&axle->sceneObject(), "L", {-0.8f, 0.0f, z});
        axle->steerAngle = z; // tells them apart in the snapshot
        return axle;
    };
    TORVA_Axle* rear = makeAxle("Rear", -1.4f);
    EXPECT_EQ(car->FrontAxle(), nullptr); // one axle has no front or rear
    EXPECT_EQ(car->RearAxle(), nullptr);
    FrameWithoutPhysics(); // the axles would steer back towards the (zero) input
    // The lone axle has a steer angle of -1.4, yet the root reports 0 because it has no front axle
    // to read from.
    EXPECT_EQ(car->steerAngle, 0.0f);

    TORVA_Axle* front = makeAxle("Front", 1.3f);
    EXPECT_EQ(car->FrontAxle(), front);
    EXPECT_EQ(car->RearAxle(), rear);
    FrameWithoutPhysics();
    EXPECT_EQ(car->steerAngle, 1.3f);

    // Of equal positions the first listed wins, for both ends.
    TORVA_Axle* twin = makeAxle("Twin", 1.3f);
    // Front and twin both stand at 1.3 and front was listed first, so only a strictly greater
    // position may replace the current best.
    EXPECT_EQ(car->FrontAxle(), front);
    // Now the twin ties with the rear axle at -1.4 instead, and rear wins as the earlier entry.
    twin->leftWheelCollider->transform().SetLocalPosition({-0.8f, 0.0f, -1.4f});
    EXPECT_EQ(car->RearAxle(), rear);
}

// A getter returns a reference to one list that it refills, so a caller holding it sees the
// contents change on the next read. After the second call, first also holds both axles. Copy the
// list to keep an earlier result.
TEST_F(FrameworkTest, AxleListsAreTheSameObjectRefilledOnEveryRead) {
    auto* container = AddChild<TORVA_Axles>(root, "Axles");
    auto* a = AddChild<TORVA_Axle>(&container->sceneObject(), "A");
    auto* b = AddChild<TORVA_Axle>(&container->sceneObject(), "B");
    a->isPower = true;
    const std::vector<TORVA_Axle*>& first = car->PoweredAxles();
    EXPECT_EQ(first, (std::vector<TORVA_Axle*>{a}));
    b->isPower = true;
    const std::vector<TORVA_Axle*>& second = car->PoweredAxles();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second, (std::vector<TORVA_Axle*>{a, b}));
    b->isSteer = true;
    b->isBrake = true;
    a->isHandbrake = true;
    // Each list goes by its own flag alone: b steers and brakes, a has the handbrake, and being
    // powered puts neither into these lists.
    EXPECT_EQ(car->SteeredAxles(), (std::vector<TORVA_Axle*>{b}));
    EXPECT_EQ(car->BrakedAxles(), (std::vector<TORVA_Axle*>{b}));
    EXPECT_EQ(car->HandbrakedAxles(), (std::vector<TORVA_Axle*>{a}));
}

TEST_F(FrameworkTest, StartUpInitialisesEveryPartInactiveOnesAndUpgradesIncluded) {
    engine::ComponentTypes::Of<CountingUpgrade>();
    engine::SceneObject* off = Child(root, "Off");
    off->SetActive(false);
    auto* lights = off->AddComponent<TORVA_Lights>(); // never created while its object is off
    auto* upgrade = AddChild<CountingUpgrade>(root, "Upgrade");
    auto* e = AddChild<TORVA_Engine>(root, "Engine");
    // Creation may already have initialised the upgrade, so only the calls made during the start
    // step are counted from here.
    const int before = upgrade->initialized;
    Frame(); // the root's start step
    EXPECT_EQ(car->Lights(), lights);
    EXPECT_EQ(upgrade->initialized - before, 2); // once as a part, once as an upgrade
    // Lights, upgrade and engine; the root does not list itself. The upgrade also appears in the
    // upgrade list below, which is why it is initialised twice.
    ASSERT_EQ(car->components.size(), 3u);
    EXPECT_EQ(car->components[0].Get(), lights); // hierarchy order
    EXPECT_EQ(car->components[2].Get(), e);
    ASSERT_EQ(car->upgradeComponents.size(), 1u);
    EXPECT_EQ(car->upgradeComponents[0].Get(), upgrade);
}

// Running state is cleared by switching off and on, while control flags and the idle speed set by
// the user must survive. Each field is given a value other than its reset value, so a missed reset
// shows.
TEST_F(FrameworkTest, EnablingTheRootResetsItsStateButNotItsSettings) {
    car->speed = 50.0f;
    car->engineRPM = 3000.0f;
    car->currentGear = 3;
    car->direction = -1;
    car->throttleInput_P = 1.0f;
    car->gearInput_V = 1.0f;
    car->lowBeamLights = true;
    car->canControl = false;
    car->externalControl = true;
    car->minEngineRPM = 900.0f;
    car->SetEnabled(false);
    car->SetEnabled(true);
    EXPECT_EQ(car->speed, 0.0f);
    EXPECT_EQ(car->engineRPM, 0.0f);
    EXPECT_EQ(car->currentGear, 0);
    // Direction rests at 1, forward, and not at 0 like the other numbers.
    EXPECT_EQ(car->direction, 1);
    EXPECT_EQ(car->throttleInput_P, 0.0f);
    EXPECT_EQ(car->gearInput_V, 0.0f);
    EXPECT_FALSE(car->lowBeamLights);
    EXPECT_FALSE(car->canControl);
    EXPECT_TRUE(car->externalControl);
    EXPECT_EQ(car->minEngineRPM, 900.0f);
}

TEST_F(FrameworkTest, PartsReloadOnEveryEnableAndDisable) {
    auto* input = AddChild<TORVA_Input>(root, "Input");
    auto* container = AddChild<TORVA_Axles>(root, "Axles");
    auto* axle = AddChild<TORVA_Axle>(&container->sceneObject(), "Axle");
    // Disabling comes first because the parts start enabled, so both passes are real changes of
    // state. The values are dirtied again in each pass, so each switch has to do its own reset.
    for (bool enable : {false, true}) {
        SCOPED_TRACE(enable);
        input->throttleInput = 0.7f;
        axle->steerAngle = 12.0f;
        axle->tractionHelpedSidewaysStiffness = 0.5f;
        axle->producedMotorTorqueNM_Left = 80.0f;
        input->SetEnabled(enable);
        axle->SetEnabled(enable);
        EXPECT_EQ(input->throttleInput, 0.0f);
        EXPECT_EQ(axle->steerAngle, 0.0f);
        // Stiffness is a multiplier, so its neutral value is 1; a reset to 0 would wipe out the
        // sideways grip it scales.
        EXPECT_EQ(axle->tractionHelpedSidewaysStiffness, 1.0f);
        EXPECT_EQ(axle->producedMotorTorqueNM_Left, 0.0f);
    }
}

TEST_F(FrameworkTest, SingletonIsFoundOrMadeOnceAndResolvedAgainAfterItIsGone) {
    auto countManagers = [] {
        return engine::Scene::Current().FindAll<TORVA_SceneManager>(true).size();
    };
    TORVA_SceneManager* first = TORVA_SceneManager::Instance();
    TORVA_SceneManager* second = TORVA_SceneManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(countManagers(), 1u);
    EXPECT_EQ(first->sceneObject().name(), "TORVA_SceneManager");

    engine::Destroy(&first->sceneObject());
    // The frame lets the removal take effect, so the old manager is gone before a new one is
    // placed.
    Frame();
    // Named differently from the object that Instance makes, so it can only be found by its type.
    auto* placed = AddChild<TORVA_SceneManager>(nullptr, "Registry");
    EXPECT_EQ(TORVA_SceneManager::Instance(), placed); // the scene's own is found, not made
    EXPECT_EQ(countManagers(), 1u);
}

TEST_F(FrameworkTest, HubCallsEachSubscriptionInOrder) {
    std::vector<int> calls;
    const auto a = TORVA_Events::OnBehaviorChanged.Subscribe([&] { calls.push_back(1); });
    const auto b = TORVA_Events::OnBehaviorChanged.Subscribe([&] { calls.push_back(2); });
    // Does the same as the first subscription but has its own handle. Removing it must leave the
    // first in place, which gives 1, 2 afterwards.
    const auto again = TORVA_Events::OnBehaviorChanged.Subscribe([&] { calls.push_back(1); });
    TORVA_Events::Event_OnBehaviorChanged();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
    TORVA_Events::OnBehaviorChanged.Unsubscribe(again);
    calls.clear();
    TORVA_Events::Event_OnBehaviorChanged();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    // The hub is static and outlives the test, while these callbacks hold a reference to the local
    // vector. They must be removed before it goes out of scope.
    TORVA_Events::OnBehaviorChanged.Unsubscribe(a);
    TORVA_Events::OnBehaviorChanged.Unsubscribe(b);
    TORVA_Events::Event_OnVehicleChanged(); // nobody listening: nothing happens
}

TEST_F(FrameworkTest, VehiclesAnnounceThemselvesUnlessAnAIDrivesThem) {
    std::vector<TORVA_CarController*> spawned, destroyed;
    const auto s = TORVA_Events::OnTORVASpawned.Subscribe([&](TORVA_CarController* c) { spawned.push_back(c); });
    const auto d = TORVA_Events::OnTORVADestroyed.Subscribe([&](TORVA_CarController* c) { destroyed.push_back(c); });

    // The subscriptions were made after the car was built, so only this off and on is recorded:
    // one destroyed, then one spawned.
    car->SetEnabled(false);
    car->SetEnabled(true);
    EXPECT_EQ(destroyed, (std::vector<TORVA_CarController*>{car}));
    EXPECT_EQ(spawned, (std::vector<TORVA_CarController*>{car}));

    // An AI-driven vehicle, switched on with its add-ons in place.
    spawned.clear();
    destroyed.clear();
    engine::SceneObject* aiRoot = Child(nullptr, "AI Car");
    // Kept off while it is assembled, so that the AI is already in place when the vehicle is
    // enabled and decides whether to announce itself.
    aiRoot->SetActive(false);
    aiRoot->AddComponent<TORVA_CarController>();
    engine::SceneObject* addons = Child(aiRoot, "Addons");
    addons->AddComponent<TORVA_OtherAddons>();
    Child(addons, "AI")->AddComponent<TORVA_AI>();
    aiRoot->SetActive(true);
    aiRoot->SetActive(false);
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(destroyed.empty());

    TORVA_Events::OnTORVASpawned.Unsubscribe(s);
    TORVA_Events::OnTORVADestroyed.Unsubscribe(d);
}
