// The physics components in a running engine: transforms follow bodies, writing a
// transform teleports, notifications reach every component of both objects, wheels
// report the collider they stand on, joints break, constraints follow, shared
// materials are one instance, and scene data sets it all up.
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSerializer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/ParentConstraint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/WheelCollider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Records every notification it gets, enabled or not.
class Listener : public Component {
public:
    // Type name the engine reads for this component. The listener belongs to these tests and no
    // scene data here names it.
    static constexpr const char* TypeNameStatic() { return "PhysicsListener"; }
    // Names in order of arrival, triggers and collisions mixed, so Count() can ask for exactly one
    // Enter among many Stays.
    std::vector<std::string> calls;
    // Grows in step with firstNormals: entry 0 of both comes from the same call, which is the
    // first CollisionEnter.
    std::vector<Collision> collisions; // without contacts (valid only during the call)
    std::vector<Vector3> firstNormals;
    // Overwritten by each notification, exits included, so it names the collider of the latest
    // one. Not owned.
    Collider* lastOther = nullptr;
    void OnTriggerEnter(Collider& o) override { calls.push_back("TriggerEnter"); lastOther = &o; }
    void OnTriggerStay(Collider& o) override { calls.push_back("TriggerStay"); lastOther = &o; }
    void OnTriggerExit(Collider& o) override { calls.push_back("TriggerExit"); lastOther = &o; }
    void OnCollisionEnter(const Collision& c) override { Note("CollisionEnter", c); }
    void OnCollisionStay(const Collision& c) override { Note("CollisionStay", c); }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c); }
    int Count(const std::string& what) const { return static_cast<int>(std::count(calls.begin(), calls.end(), what)); }

private:
    // Contacts can be read only while the notification runs, so the first normal is taken from c
    // itself and the stored copy has its contacts emptied. Keeping them would leave the tests
    // reading expired data. A call without contacts stores a zero normal, which keeps both vectors
    // the same length.
    void Note(const char* what, const Collision& c) {
        calls.push_back(what);
        Collision copy = c;
        copy.contacts = {};
        collisions.push_back(copy);
        firstNormals.push_back(c.contactCount() > 0 ? c.GetContact(0).normal : Vector3::Zero());
        lastOther = c.collider;
    }
};

// Fixture with an engine of its own for each test. The helpers build the usual objects, and
// simulated time passes only through Frames(), so a test sets up, runs frames, then checks.
class ComponentTest : public ::testing::Test {
protected:
    // The tail is emptied so that log checks see this test's messages only. Echo is off because
    // some tests provoke errors on purpose; TearDown turns it on again.
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearTail();
    }
    void TearDown() override { Log::SetEcho(true); }
    // Each frame advances the engine by 0.02 s, so 50 frames are one second. The expected
    // distances and speeds in the tests are worked out from this.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02f);
    }
    // Centred at y = -0.5 and 1 m thick, so the top face lies at y = 0 and resting heights can be
    // read straight off. It has no Rigidbody, which makes it static.
    SceneObject* Floor() {
        SceneObject* f = SceneObject::Create("Floor");
        f->transform().SetPosition({0, -0.5f, 0});
        f->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
        return f;
    }
    // The body is added before the box, so the collider finds it on arrival. The box keeps its
    // default size, a 1 m cube, and so rests with its centre 0.5 m above the floor.
    SceneObject* Crate(const Vector3& at, float mass = 1.0f) {
        SceneObject* o = SceneObject::Create("Crate");
        o->transform().SetPosition(at);
        o->AddComponent<Rigidbody>()->SetMass(mass);
        o->AddComponent<BoxCollider>();
        return o;
    }
    // Four wheels of radius 0.33 m at the corners of the car, front ones first.
    std::vector<WheelCollider*> FourWheels(SceneObject* car) {
        std::vector<WheelCollider*> wheels;
        for (int i = 0; i < 4; ++i) {
            SceneObject* w = SceneObject::Create("Wheel" + std::to_string(i));
            w->transform().SetParent(&car->transform(), false);
            // Odd indices sit at x = +0.8 and even ones at -0.8; 0 and 1 are at z = +1.3, 2 and 3
            // at -1.3. Index 1 is thus the front wheel at positive x. The layout is symmetric
            // about the car's origin, which the equal wheel loads depend on.
            w->transform().SetLocalPosition({i % 2 ? 0.8f : -0.8f, 0, i < 2 ? 1.3f : -1.3f});
            auto* wc = w->AddComponent<WheelCollider>();
            wc->SetRadius(0.33f);
            wheels.push_back(wc);
        }
        return wheels;
    }
    // Declared before physics: members are initialised in this order, so the PhysicsSystem
    // reference is taken once the engine has been constructed.
    Engine engine;
    PhysicsSystem& physics = PhysicsSystem::Instance();
};

TEST_F(ComponentTest, TransformsFollowBodiesAndWritingThemTeleports) {
    Floor();
    SceneObject* crate = Crate({0, 3, 0});
    // The fall from 3 m to 0.5 m takes about 0.71 s, some 36 frames. The rest of the 2 s lets the
    // crate settle.
    Frames(100);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
    // Game code moves it: the body is teleported, not swept.
    crate->transform().SetPosition({5, 4, 0});
    Frames(1);
    // One frame of falling lowers the crate by about 4 mm, enough to be below 4. Had the 5 m
    // sideways been swept in that frame, the body would show 250 m/s along x instead of zero.
    EXPECT_NEAR(crate->transform().position().x, 5.0f, 1e-4f);
    EXPECT_LT(crate->transform().position().y, 4.0f);
    EXPECT_NEAR(crate->GetComponent<Rigidbody>()->velocity().x, 0.0f, 1e-4f);
}

TEST_F(ComponentTest, CollidersBelowABodyMoveWithItAndTurnStaticWithoutIt) {
    Floor();
    SceneObject* cart = Crate({0, 2, 0}, 10.0f);
    SceneObject* arm = SceneObject::Create("Arm");
    // The arm has no body of its own, so its collider attaches to the body of the nearest object
    // above it, the cart.
    arm->transform().SetParent(&cart->transform(), false);
    arm->transform().SetLocalPosition({2, 0, 0});
    auto* armCollider = arm->AddComponent<SphereCollider>(); // added after the body: it joins it
    EXPECT_EQ(armCollider->attachedRigidbody(), cart->GetComponent<Rigidbody>());
    Frames(100);
    // Resting on the box and the ball: tilted towards the ball, the arm still 2 m from the box.
    EXPECT_NEAR(Vector3::Distance(arm->transform().position(), cart->transform().position()), 2.0f, 1e-3f);
    EXPECT_NE(armCollider->bounds().center.y, 0.0f);
    Destroy(cart->GetComponent<Rigidbody>());
    // The destroyed body is looked for only after a frame has run; from then on the arm's collider
    // belongs to no body.
    Frames(1);
    EXPECT_EQ(armCollider->attachedRigidbody(), nullptr);
    const Vector3 stays = arm->transform().position();
    Frames(20);
    EXPECT_TRUE(arm->transform().position() == stays);
    RaycastHit hit;
    // The ray starts 5 m above the arm and points straight down. It must still find the same
    // collider, now without a rigidbody: the collider stayed in the world as a static one instead
    // of leaving with the body.
    ASSERT_TRUE(Physics::Raycast(stays + Vector3(0, 5, 0), Vector3::Down(), hit));
    EXPECT_EQ(hit.collider, armCollider);
    EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_F(ComponentTest, CollisionNotificationsReachBothObjectsAndTheBodysObject) {
    SceneObject* floor = Floor();
    auto* floorListener = floor->AddComponent<Listener>();
    floorListener->SetEnabled(false); // disabled components are told too
    // The body's object has no collider and the hull below it has no body. This keeps apart the
    // two objects that must be notified: the one holding the collider and the one holding the
    // Rigidbody.
    SceneObject* body = SceneObject::Create("Body");
    body->transform().SetPosition({0, 2, 0});
    body->AddComponent<Rigidbody>()->SetMass(2.0f);
    auto* bodyListener = body->AddComponent<Listener>();
    SceneObject* hull = SceneObject::Create("Hull");
    hull->transform().SetParent(&body->transform(), false);
    auto* hullCollider = hull->AddComponent<BoxCollider>();
    auto* hullListener = hull->AddComponent<Listener>();
    // The hull drops 1.5 m in about 0.55 s, or 28 frames, which leaves some 30 frames of resting
    // contact. That is why more than 10 Stays are expected but a single Enter.
    Frames(60);
    for (Listener* l : {floorListener, bodyListener, hullListener}) {
        EXPECT_EQ(l->Count("CollisionEnter"), 1);
        EXPECT_GT(l->Count("CollisionStay"), 10);
    }
    EXPECT_EQ(bodyListener->lastOther, floor->GetComponent<BoxCollider>());
    EXPECT_EQ(floorListener->lastOther, hullCollider);
    ASSERT_FALSE(floorListener->collisions.empty());
    // The first entry is the Enter, the only one that shows the impact; later Stays describe a
    // hull already at rest.
    const Collision& onFloor = floorListener->collisions.front();
    EXPECT_EQ(onFloor.rigidbody, body->GetComponent<Rigidbody>());
    EXPECT_EQ(onFloor.gameObject, hull);
    // The normal is turned for each receiver so that it points from the other object towards the
    // receiver. The same contact therefore reads down for the floor and up for the hull.
    EXPECT_TRUE(floorListener->firstNormals.front() == Vector3::Down()); // from the hull towards the floor
    EXPECT_TRUE(hullListener->firstNormals.front() == Vector3::Up());
    const Collision& onHull = hullListener->collisions.front();
    EXPECT_GT(onHull.impulse.y, 0.0f); // the floor pushed the hull up
    // Relative velocity is the other's minus the receiver's own. The hull lands at about 5.4 m/s,
    // so it reads 0 - (-5.4) = +5.4 while the floor reads -5.4; the limit of 2 leaves ample
    // margin.
    EXPECT_GT(onHull.relativeVelocity.y, 2.0f); // the floor came up at it
    EXPECT_LT(onFloor.relativeVelocity.y, -2.0f);
    // Lifted away: exit on every side; an inactive object is not told.
    hull->AddComponent<Listener>();
    floor->SetActive(false);
    Frames(2);
    EXPECT_EQ(bodyListener->Count("CollisionExit"), 1);
    EXPECT_EQ(floorListener->Count("CollisionExit"), 0);
}

TEST_F(ComponentTest, TriggersTellBothSidesWhoEnteredAndLeft) {
    SceneObject* zone = SceneObject::Create("Zone");
    // The zone spans y = 4.5 to 5.5. The crate touches it after falling 1 m, around frame 23, and
    // has left it after 3 m, around frame 39, so 100 frames cover the entry, the stay and the
    // exit. There is no floor, so nothing stops it inside the zone.
    zone->transform().SetPosition({0, 5, 0});
    auto* box = zone->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({4, 1, 4});
    auto* zoneListener = zone->AddComponent<Listener>();
    SceneObject* crate = Crate({0, 7, 0});
    auto* crateListener = crate->AddComponent<Listener>();
    Frames(100);
    EXPECT_EQ(zoneListener->Count("TriggerEnter"), 1);
    EXPECT_EQ(zoneListener->Count("TriggerExit"), 1);
    EXPECT_GT(zoneListener->Count("TriggerStay"), 0);
    EXPECT_EQ(crateListener->Count("TriggerEnter"), 1);
    // The last notification by now is the exit, so this also checks that the exit names the right
    // collider.
    EXPECT_EQ(crateListener->lastOther, box);
    EXPECT_EQ(zoneListener->lastOther, crate->GetComponent<BoxCollider>());
    // A trigger reports overlap and gives no collision, so the crate falls through it unhindered.
    EXPECT_EQ(zoneListener->Count("CollisionEnter"), 0);
}

TEST_F(ComponentTest, WheelCollidersUnderABodyDriveItAndReportTheirGround) {
    SceneObject* floor = Floor();
    SceneObject* car = SceneObject::Create("Car");
    car->transform().SetPosition({0, 0.6f, 0});
    auto* rb = car->AddComponent<Rigidbody>();
    rb->SetMass(1200.0f);
    SceneObject* shell = SceneObject::Create("Shell");
    shell->transform().SetParent(&car->transform(), false);
    // The shell's underside is 0.15 m above the car's origin, so at ride height it hangs well
    // clear of the floor and the wheels carry the whole weight.
    shell->transform().SetLocalPosition({0, 0.4f, 0});
    shell->AddComponent<BoxCollider>()->SetSize({1.8f, 0.5f, 4.0f});
    // Puts the centre of mass midway between the four wheels. Each then bears a quarter of the
    // 1200 kg, the 300 kg checked below.
    rb->SetCenterOfMass({0, 0, 0});
    std::vector<WheelCollider*> wheels = FourWheels(car);
    for (WheelCollider* w : wheels) w->SetSuspensionDistance(0.2f);
    wheels[0]->ConfigureVehicleSubsteps(5.0f, 6, 3);
    // Three seconds for the suspension to stop swinging; the force and height checks hold only at
    // rest.
    Frames(150);
    for (WheelCollider* w : wheels) {
        EXPECT_TRUE(w->isGrounded());
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(hit.collider, floor->GetComponent<BoxCollider>());
        // 300 kg times 9.81 gives 2943 N on each wheel. The 10 N of slack allows for a little
        // remaining movement.
        EXPECT_NEAR(hit.force, 300.0f * 9.81f, 10.0f);
        EXPECT_NEAR(w->sprungMass(), 300.0f, 1.0f);
        EXPECT_EQ(w->attachedRigidbody(), rb);
    }
    // At rest height: the target position of the default spring under the sprung weight.
    EXPECT_NEAR(car->transform().position().y, 0.33f + 0.1f, 0.005f);
    // 200 Nm at a 0.33 m radius pushes with about 606 N per wheel, 2424 N in all, or roughly 2
    // m/s² for 1200 kg. In 2 s that makes about 4 m and 4 m/s, some 117 rpm, so both limits below
    // sit at about half of the estimate.
    for (WheelCollider* w : wheels) w->SetMotorTorque(200.0f);
    Frames(100);
    EXPECT_GT(car->transform().position().z, 2.0f);
    EXPECT_GT(wheels[0]->rpm(), 50.0f);
    // Bad values through the component: one error naming it, and a clamped value.
    Log::ClearTail();
    wheels[1]->SetRadius(-1.0f);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("Wheel1 (WheelCollider)"));
    EXPECT_GT(wheels[1]->radius(), 0.0f);
    // Disabled: off the ground, and a hit read before is cleared, not kept.
    WheelHit kept;
    // The read has to succeed here, so that kept holds real values and the later checks can show
    // them being wiped.
    ASSERT_TRUE(wheels[2]->GetGroundHit(kept));
    wheels[2]->SetEnabled(false);
    Frames(2);
    EXPECT_FALSE(wheels[2]->isGrounded());
    EXPECT_FALSE(wheels[2]->GetGroundHit(kept));
    EXPECT_EQ(kept.collider, nullptr);
    EXPECT_TRUE(kept.point.ExactlyEquals(Vector3::Zero()));
    EXPECT_EQ(kept.force, 0.0f);
    // Lifted clear of the floor, the others read airborne as soon as the step has cast.
    car->transform().SetPosition({0, 20, 0});
    Frames(1);
    // Wheel 2 is left out because it is already disabled. At 20 m up, the suspension of the other
    // three reaches nowhere near the floor.
    for (WheelCollider* w : {wheels[0], wheels[1], wheels[3]}) {
        WheelHit hit;
        EXPECT_FALSE(w->GetGroundHit(hit));
        EXPECT_EQ(hit.collider, nullptr);
    }
}

TEST_F(ComponentTest, AWheelOrBodyTakenFromTheWorldBehindItsComponentIsNoticedAtTheNextStep) {
    Floor();
    SceneObject* car = SceneObject::Create("Car");
    car->transform().SetPosition({0, 0.6f, 0});
    auto* rb = car->AddComponent<Rigidbody>();
    rb->SetMass(800.0f);
    car->AddComponent<BoxCollider>()->SetSize({1.8f, 0.4f, 4.0f});
    std::vector<WheelCollider*> wheels = FourWheels(car);
    Frames(50);
    PhysicsWorld& world = physics.world();
    // The wheel alone: its component makes it again, on the same body.
    const WheelId kept = wheels[1]->id();
    // This goes straight to the world, so the WheelCollider still holds the dead id until the next
    // frame.
    world.DestroyWheel(wheels[0]->id());
    Frames(1);
    // The id is asked for again after the frame because the wheel made in its place may carry
    // another one.
    EXPECT_TRUE(world.IsAlive(wheels[0]->id()));
    EXPECT_EQ(world.GetWheelBody(wheels[0]->id()), rb->id());
    EXPECT_EQ(wheels[1]->id(), kept);
    Frames(20);
    EXPECT_TRUE(wheels[0]->isGrounded());
    // The body with its wheels: nothing is made again, and the object stays where it was.
    const Vector3 at = car->transform().position();
    // Taking the body takes its wheels along. With no body to sit on, the components must leave
    // the wheels gone, unlike in the case above.
    world.DestroyBody(rb->id());
    Frames(5);
    // The component still answers with its old id, and the world has to report that id as dead
    // rather than as some other body.
    EXPECT_FALSE(world.IsAlive(rb->id()));
    for (WheelCollider* w : wheels) {
        EXPECT_FALSE(world.IsAlive(w->id()));
        EXPECT_FALSE(w->isGrounded());
    }
    EXPECT_TRUE(car->transform().position().ExactlyEquals(at));
}

TEST_F(ComponentTest, AJointPulledPastItsStrengthBreaksAndIsDestroyed) {
    SceneObject* anchor = Crate({0, 5, 0});
    // A kinematic anchor is not moved by the load, so the whole weight of the hanging box goes
    // through the joint.
    anchor->GetComponent<Rigidbody>()->SetIsKinematic(true);
    SceneObject* hanging = SceneObject::Create("Hanging");
    hanging->transform().SetPosition({0, 4, 0});
    // Half a metre in size, its top is at 4.25 m while the anchor's underside is at 4.5 m. They
    // never touch, so the joint alone holds the box.
    hanging->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    auto* joint = hanging->AddComponent<ConfigurableJoint>(); // brings its own body
    ASSERT_NE(hanging->GetComponent<Rigidbody>(), nullptr);
    joint->SetMotions(JointMotion::Locked, JointMotion::Locked, JointMotion::Locked, JointMotion::Locked, JointMotion::Locked,
                      JointMotion::Locked);
    joint->SetConnectedBody(anchor->GetComponent<Rigidbody>());
    joint->SetBreakForce(100.0f);
    int broken = 0;
    // The event is shared by all joints, so only breaks of this one are counted. The lambda holds
    // references to locals and must be unsubscribed before they go out of scope; the checks in
    // between are EXPECTs, which do not leave the test early.
    const SubscriptionId sub = Joint::OnJointBreak.Subscribe([&](Joint* j, float) { broken += j == joint; });
    Frames(30);
    EXPECT_NEAR(hanging->transform().position().y, 4.0f, 0.01f);
    EXPECT_EQ(broken, 0);
    // 20 kg weigh about 196 N, nearly twice the break force of 100 N.
    hanging->GetComponent<Rigidbody>()->SetMass(20.0f);
    Frames(5);
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(hanging->GetComponent<ConfigurableJoint>(), nullptr);
    // 0.4 s of free fall is about 0.78 m, which takes the box from 4 m to below 3.5 m. A joint
    // gone from the object but still present in the world would hold it up.
    Frames(20);
    EXPECT_LT(hanging->transform().position().y, 3.5f);
    Joint::OnJointBreak.Unsubscribe(sub);
}

TEST_F(ComponentTest, AParentConstraintKeepsItsOffsetToTheSource) {
    SceneObject* source = SceneObject::Create("Anchor");
    source->transform().SetPosition({1, 1, 1});
    SceneObject* follower = SceneObject::Create("Follower");
    follower->transform().SetPosition({1, 3, 1});
    auto* pc = follower->AddComponent<ParentConstraint>();
    ConstraintSource s;
    s.sourceTransform = source;
    pc->AddSource(s);
    // Activating records the current offset, (0, 2, 0) in the anchor's frame, and locks it. Both
    // objects must be in place before this call.
    pc->SetConstraintActive(true); // keeps where it is: 2 m above the anchor
    EXPECT_TRUE(pc->locked);
    source->transform().SetPositionAndRotation({5, 0, 0}, Quaternion::AngleAxis(90, Vector3::Forward()));
    Frames(1);
    // Turned 90 degrees about z, "2 m above" in the anchor's frame points along -x.
    EXPECT_TRUE(follower->transform().position() == Vector3(3, 0, 0));
    EXPECT_TRUE(follower->transform().rotation() == Quaternion::AngleAxis(90, Vector3::Forward()));
    pc->weight = 0.5f;
    // At full weight the offset would put the follower at x = 7 - 2 = 5. The anchor's turn is the
    // same as before, so only the position is blended.
    source->transform().SetPositionAndRotation({7, 0, 0}, Quaternion::AngleAxis(90, Vector3::Forward()));
    Frames(1);
    EXPECT_TRUE(follower->transform().position() == Vector3(4, 0, 0)); // half way from (3, 0, 0) to (5, 0, 0)
}

TEST_F(ComponentTest, SceneDataBuildsBodiesWithSharedMaterials) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "torva_physics_assets";
    std::filesystem::create_directories(root);
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the scene data asks for it.
    std::ofstream(root / "Asphalt.json") << R"({"type": "PhysicMaterial", "dynamicFriction": 0.9, "bounciness": 0.1})";
    // The asset roots and loaded assets are shared by the whole process. The roots are saved here
    // and put back at the end, and unloading first keeps an "Asphalt" loaded earlier from being
    // handed out.
    const auto oldRoots = Assets::Roots();
    Assets::UnloadAll();
    Assets::SetRoots({root});
    const auto road = nlohmann::ordered_json::parse(R"({"name": "Road", "transform": {"position": {"x": 0, "y": -0.5, "z": 0}},
        "components": [{"type": "BoxCollider", "size": {"x": 50, "y": 1, "z": 50}, "material": {"asset": "Asphalt"}}]})");
    const auto car = nlohmann::ordered_json::parse(R"({"name": "Car", "layer": 3, "transform": {"position": {"x": 0, "y": 2, "z": 0}},
        "components": [{"type": "Rigidbody", "mass": 900, "drag": 0.1, "constraints": 112},
                       {"type": "BoxCollider", "center": {"x": 0, "y": 0.25, "z": 0}, "material": {"asset": "Asphalt"}}]})");
    SceneObject* r = SceneSerializer::BuildTree(engine.scene(), road, "road.json");
    SceneObject* c = SceneSerializer::BuildTree(engine.scene(), car, "car.json");
    ASSERT_NE(r, nullptr);
    ASSERT_NE(c, nullptr);
    auto* body = c->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mass(), 900.0f);
    // The 112 in the data is 16 + 32 + 64, the three bits that make up FreezeRotation.
    EXPECT_EQ(body->constraints(), static_cast<std::uint32_t>(FreezeRotation));
    // Pointers are compared, not values: two equal copies of the material would fail the check
    // below.
    PhysicMaterial* a = r->GetComponent<BoxCollider>()->sharedMaterial();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, c->GetComponent<BoxCollider>()->sharedMaterial()); // one instance per name
    EXPECT_EQ(a->dynamicFriction, 0.9f);
    Frames(100);
    // The unit box is centred 0.25 m above the object's origin, so its underside is 0.25 m below
    // it. With the road's top at 0, the origin comes to rest at 0.25.
    EXPECT_NEAR(c->transform().position().y, 0.25f, 0.02f); // the centred box rests on the road
    RaycastHit hit;
    // The mask lets through layer 3 only, the car's, so the hit cannot be the road beneath it.
    // This also shows that the layer in the data reached the collider.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::Down(), hit, 20.0f, 1u << 3));
    EXPECT_EQ(hit.collider->sharedMaterial(), a);
    EXPECT_EQ(hit.rigidbody, body);
    // The objects go first and a frame lets them disappear; only then is the material their
    // colliders point to unloaded.
    Destroy(c);
    Destroy(r);
    Frames(1);
    Assets::UnloadAll();
    Assets::SetRoots(oldRoots);
    std::filesystem::remove_all(root);
}

TEST_F(ComponentTest, QueriesSeeMovesAtOnceOnlyWithAutoSync) {
    SceneObject* wall = SceneObject::Create("Wall");
    wall->AddComponent<BoxCollider>();
    // Puts the wall into the physics world at the origin, so that the move after it is one physics
    // has not yet seen.
    Frames(1);
    wall->transform().SetPosition({0, 0, 10});
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 5}, Vector3::Forward(), hit, 20.0f)); // still at the origin for physics
    Physics::SetAutoSyncTransforms(true);
    // Same ray with no frame in between. The wall at z = 10 has its near face at 9.5, which is 4.5
    // m from the start at 5.
    EXPECT_TRUE(Physics::Raycast({0, 0, 5}, Vector3::Forward(), hit, 20.0f));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // The setting is static and would carry over into later tests, so it is switched off again.
    Physics::SetAutoSyncTransforms(false);
}

TEST_F(ComponentTest, AStaticColliderMovedWithItsParentOrPutOnAnotherLayerIsSeenAtTheNextStep) {
    SceneObject* gate = SceneObject::Create("Gate");
    SceneObject* wall = SceneObject::Create("Wall");
    wall->transform().SetParent(&gate->transform(), false);
    wall->AddComponent<BoxCollider>();
    Frames(3);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -5}, Vector3::Forward(), hit, 20.0f));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // Only the parent moves: the wall's own transform is untouched.
    gate->transform().SetPosition({0, 0, 10});
    Frames(1);
    // The ray now starts at z = 5, beyond the wall's old place, and points away from it. Only a
    // collider moved to z = 10 can give the 4.5 m hit.
    ASSERT_TRUE(Physics::Raycast({0, 0, 5}, Vector3::Forward(), hit, 20.0f));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    wall->SetLayer(8);
    Frames(1);
    // This mask takes all layers except 8 and the next one only layer 8, so the pair shows that
    // the wall left its old layer and arrived on the new one.
    EXPECT_FALSE(Physics::Raycast({0, 0, 5}, Vector3::Forward(), hit, 20.0f, ~(1 << 8)));
    EXPECT_TRUE(Physics::Raycast({0, 0, 5}, Vector3::Forward(), hit, 20.0f, 1 << 8));
}

TEST_F(ComponentTest, TerrainComponentsGiveASolidSurfaceAndHeights) {
    SceneObject* land = SceneObject::Create("Land");
    // A terrain extends from its corner, so with a size of 20 this position centres it on the
    // origin, covering -10 to 10 in x and z.
    land->transform().SetPosition({-10, 0, -10});
    auto* terrain = land->AddComponent<Terrain>();
    terrain->terrainData()->SetSize({20, 4, 20});
    // A 2 by 2 grid of heights from 0 to 1, scaled by the size's y of 4, with one row along x
    // after another. The first pair is the edge at z = -10 at 0 m, the second the edge at z = 10
    // at 4 m.
    terrain->terrainData()->SetHeights(2, {0.0f, 0.0f, 1.0f, 1.0f}); // rising along +z
    land->AddComponent<TerrainCollider>();
    EXPECT_EQ(Terrain::activeTerrains().size(), 1u);
    Frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::Down(), hit));
    // World z = 0 is halfway up the slope, 0.5 * 4 = 2 m. At z = 5 it is three quarters of the
    // way, hence 3 m.
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
    EXPECT_NEAR(terrain->SampleHeight({0, 0, 5}), 3.0f, 1e-4f);
    // New heights reach the collider at the next step.
    terrain->terrainData()->SetHeights(2, {0.5f, 0.5f, 0.5f, 0.5f});
    Frames(1);
    // Cast at z = 5, where the old slope stood at 3 m and the flat terrain is at 0.5 * 4 = 2 m. At
    // z = 0 both would read 2 and the check would prove nothing.
    ASSERT_TRUE(Physics::Raycast({0, 10, 5}, Vector3::Down(), hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
}


TEST_F(ComponentTest, ColliderAndWheelBoundsAnswerContainmentAndNearestPoints) {
    Floor();
    // A zone turned a quarter: its world box swaps x and z.
    SceneObject* zone = SceneObject::Create("Zone");
    zone->transform().SetPositionAndRotation({0, 1, 20}, Quaternion::AngleAxis(90, Vector3::Up()));
    auto* box = zone->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({10, 2, 4});
    // After the turn the box reaches 2 m along x and 5 m along z from its centre, so it spans x -2
    // to 2, y 0 to 2 and z 15 to 25. The first point lies just inside two faces, the second just
    // outside one.
    EXPECT_TRUE(box->bounds().Contains({1.9f, 0.5f, 24.9f}));
    EXPECT_FALSE(box->bounds().Contains({2.1f, 0.5f, 20.0f}));
    EXPECT_TRUE(box->ClosestPoint({0, 9, 20}) == Vector3(0, 2, 20));
    EXPECT_TRUE(box->ClosestPoint({1, 1, 21}) == Vector3(1, 1, 21)); // inside
    // A ball: its nearest point lies on the sphere, the nearest point of its box on the box.
    SceneObject* ball = SceneObject::Create("Ball");
    ball->transform().SetPosition({10, 1, 0});
    auto* sphere = ball->AddComponent<SphereCollider>();
    sphere->SetRadius(1.0f);
    const Vector3 probe(13, 4, 0);
    // The probe is (3, 3, 0) from the centre, so the nearest point of the ball lies 1 m out along
    // the diagonal, at about (10.71, 1.71, 0). The box around the ball gives its corner (11, 2, 0)
    // instead.
    EXPECT_NEAR(Vector3::Distance(sphere->ClosestPoint(probe), Vector3(10, 1, 0) + Vector3(1, 1, 0).Normalized()), 0.0f, 1e-4f);
    EXPECT_TRUE(sphere->ClosestPointOnBounds(probe) == Vector3(11, 2, 0));
    // Moved by game code: the bounds follow at the next step.
    zone->transform().SetPosition({0, 1, 40});
    Frames(1);
    EXPECT_TRUE(box->bounds().Contains({0, 1, 40}));
    sphere->SetEnabled(false);
    // A disabled collider hands the asked point back and has empty bounds. This holds at once,
    // with no frame in between.
    EXPECT_TRUE(sphere->ClosestPoint(probe) == probe);
    EXPECT_TRUE(sphere->bounds().Size() == Vector3::Zero());

    // A wheel's box: the tyre about its axle, turned with the steering.
    SceneObject* car = Crate({0, 1.0f, -10}, 200.0f);
    car->GetComponent<Rigidbody>()->SetIsKinematic(true); // level, whatever one wheel does
    SceneObject* w = SceneObject::Create("Wheel");
    w->transform().SetParent(&car->transform(), false);
    w->transform().SetLocalPosition({1, -0.5f, 0});
    auto* wheel = w->AddComponent<WheelCollider>();
    wheel->SetRadius(0.4f);
    wheel->SetWidth(0.2f);
    Frames(1);
    Vector3 centre;
    Quaternion turn;
    wheel->GetWorldPose(centre, turn);
    Bounds b = wheel->bounds();
    // The centre is compared with the world pose, which follows the suspension, and not with the
    // wheel object's transform.
    EXPECT_TRUE(b.center == centre);
    // The axle runs along x, so the box is half the 0.2 m width that way and one 0.4 m radius in y
    // and z. Steering by 90 degrees swaps x and z and leaves y alone.
    EXPECT_NEAR(b.extents.x, 0.1f, 1e-3f);
    EXPECT_NEAR(b.extents.y, 0.4f, 1e-3f);
    EXPECT_NEAR(b.extents.z, 0.4f, 1e-3f);
    wheel->SetSteerAngle(90.0f);
    Frames(1);
    b = wheel->bounds();
    EXPECT_NEAR(b.extents.x, 0.4f, 1e-3f);
    EXPECT_NEAR(b.extents.z, 0.1f, 1e-3f);
    EXPECT_NEAR(wheel->ClosestPointOnBounds(b.center + Vector3(0, 5, 0)).y, b.center.y + 0.4f, 1e-4f);
    wheel->SetEnabled(false);
    EXPECT_TRUE(wheel->bounds().Size() == Vector3::Zero());
}


TEST_F(ComponentTest, JointComponentsHingeOnAGivenPointFollowWithoutWeightAndRestWhereTheyArePut) {
    Floor();
    // A prop hinged onto a hidden kinematic anchor: auto-configuration off, the connected
    // anchor at the hinge's origin, added after the connection as crash props do.
    SceneObject* hinge = Crate({3, 6, 0});
    hinge->GetComponent<Rigidbody>()->SetIsKinematic(true);
    // The anchor is only a point to hang from; with its box enabled the swinging prop could bump
    // into it.
    hinge->GetComponent<BoxCollider>()->SetEnabled(false);
    SceneObject* prop = SceneObject::Create("Hammer");
    prop->transform().SetPosition({0, 4, 0});
    prop->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    auto* hammerJoint = prop->AddComponent<ConfigurableJoint>();
    ASSERT_NE(prop->GetComponent<Rigidbody>(), nullptr); // brought its own body
    // The single free motion lets the prop swing about the hinge; the five locked ones hold its
    // anchor point in place.
    hammerJoint->SetMotions(JointMotion::Locked, JointMotion::Locked, JointMotion::Locked, JointMotion::Free, JointMotion::Locked,
                            JointMotion::Locked);
    hammerJoint->SetAnchor({0, 1, 0});
    // The prop's anchor starts at (0, 5, 0), about 3.2 m from the hinge at (3, 6, 0). With
    // auto-configuration on, connecting would take the current offset as the rest position and
    // leave the prop where it is.
    hammerJoint->SetAutoConfigureConnectedAnchor(false);
    hammerJoint->SetConnectedBody(hinge->GetComponent<Rigidbody>());
    hammerJoint->SetConnectedAnchor(Vector3::Zero());
    Frames(100);
    EXPECT_TRUE(hammerJoint->connectedAnchor() == Vector3::Zero());
    // The prop's anchor point has been pulled over to the hinge and stays within 1 cm of it while
    // the prop swings.
    EXPECT_NEAR(Vector3::Distance(prop->transform().TransformPoint({0, 1, 0}), Vector3(3, 6, 0)), 0.0f, 0.01f);

    // A heavy camera on the side of a light cart: it tips the cart, unless the cart counts as immovable.
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        // Both carts stay in the same world, so they are put 10 m apart, at x = 20 and x = 10.
        SceneObject* cart = Crate({10 + 10 * scale, 0.5f, 0}, 10.0f);
        SceneObject* cam = SceneObject::Create("HoodCamera");
        cam->transform().SetParent(&cart->transform(), false);
        // The camera hangs 1 m outside the cart's side, at 1.5 against a half width of 0.5. About
        // that lower edge, its 100 kg outweigh the cart's 10 kg acting at half a metre by 100 to
        // 5, so an ordinary joint must tip the cart.
        cam->transform().SetLocalPosition({1.5f, 0.5f, 0});
        auto* camJoint = cam->AddComponent<ConfigurableJoint>();
        cam->GetComponent<Rigidbody>()->SetMass(100.0f);
        camJoint->SetMotions(JointMotion::Locked, JointMotion::Locked, JointMotion::Locked, JointMotion::Locked, JointMotion::Locked,
                             JointMotion::Locked);
        camJoint->SetConnectedMassScale(scale);
        camJoint->SetConnectedBody(cart->GetComponent<Rigidbody>());
        Frames(50);
        const float tilt = Quaternion::Angle(Quaternion::Identity(), cart->transform().rotation());
        if (scale == 0.0f) {
            EXPECT_LT(tilt, 0.5f);
            // A level cart is not enough: the camera must still be held at its mount, not have
            // dropped away from a joint without effect.
            EXPECT_NEAR(Vector3::Distance(cam->transform().position(), cart->transform().TransformPoint({1.5f, 0.5f, 0})), 0.0f, 0.02f);
        } else {
            EXPECT_GT(tilt, 10.0f);
        }
    }

    // A door hung on the world, moved by game code and reconnected: it rests where it was put.
    SceneObject* car = Crate({0, 3, 10});
    car->GetComponent<Rigidbody>()->SetIsKinematic(true);
    SceneObject* door = Crate({1.5f, 3, 10});
    auto* doorJoint = door->AddComponent<ConfigurableJoint>();
    doorJoint->SetMotions(JointMotion::Locked, JointMotion::Locked, JointMotion::Locked, JointMotion::Locked, JointMotion::Locked,
                          JointMotion::Locked);
    doorJoint->SetConnectedBody(car->GetComponent<Rigidbody>());
    Frames(5);
    // The connection is released before the move and made anew after it, because connecting is
    // what takes the present offset as the rest position. With the old offset the door would be
    // drawn back to x = 1.5.
    doorJoint->SetConnectedBody(nullptr);
    door->transform().SetPosition({-1.5f, 3, 10});
    doorJoint->SetConnectedBody(car->GetComponent<Rigidbody>());
    Frames(20);
    EXPECT_NEAR(Vector3::Distance(door->transform().position(), Vector3(-1.5f, 3, 10)), 0.0f, 0.01f);
}

} // namespace
