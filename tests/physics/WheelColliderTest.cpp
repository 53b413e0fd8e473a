// One wheel's contract: what is written to it and read from it — load and sprung
// mass, spin and slip, the ground hit, pose, sub-steps — and what it must not
// touch: its own vehicle, walls beside it, bad settings.
#include "PhysicsFixture.h"

#include "platform/math/Mathf.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

class WheelColliderTest : public PhysicsFixture {
protected:
    std::unique_ptr<FourWheelRig> Rig(const Vector3& at = {0, 0.6f, 0}, FourWheelRigSettings s = {}) {
        return std::make_unique<FourWheelRig>(world(), At(at), s);
    }
    WheelGroundHit Hit(WheelId w) {
        WheelGroundHit h;
        world().GetWheelGroundHit(w, h);
        return h;
    }
};

TEST_F(WheelColliderTest, SprungMassesCarryTheBodyAndFollowTheCentreOfMass) {
    CreateFloor(0.0f);
    auto rig = Rig();
    Step(1);
    float total = 0.0f;
    for (int i = 0; i < 4; ++i) total += world().GetWheelSprungMass(rig->wheel(i));
    EXPECT_NEAR(total, 1400.0f, 0.5f);
    EXPECT_NEAR(world().GetWheelSprungMass(rig->wheel(0)), 350.0f, 0.5f);
    // Centre of mass moved 0.65 m forward (a quarter of the wheelbase): the front carries 3/4.
    world().SetCenterOfMass(rig->body(), {0, 0, 0.65f});
    Step(1);
    const float front = world().GetWheelSprungMass(rig->wheel(0)) + world().GetWheelSprungMass(rig->wheel(1));
    EXPECT_NEAR(front, 1050.0f, 1.0f);
    Simulate(4.0f);
    // Both axles still sit at the target position: the nose does not dive.
    const float d = rig->settings().suspensionDistance * rig->settings().spring.targetPosition;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(world().GetWheelSuspensionCompression(rig->wheel(i)), d, 0.002f);
}

TEST_F(WheelColliderTest, TheGroundHitDescribesTheContactAndItsLoad) {
    const ColliderId floor = CreateFloor(0.0f);
    auto rig = Rig();
    Simulate(3.0f);
    const WheelGroundHit h = Hit(rig->wheel(FourWheelRig::FrontRight));
    EXPECT_EQ(h.collider, floor);
    EXPECT_TRUE(h.normal == Vector3::Up());
    EXPECT_TRUE(h.forwardDir == Vector3::Forward());
    EXPECT_TRUE(h.sidewaysDir == Vector3::Right());
    EXPECT_NEAR(h.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(h.point.x, 0.5f * rig->settings().track, 1e-3f);
    EXPECT_NEAR(h.force, 350.0f * 9.81f, 5.0f);
    Vector3 p;
    Quaternion q;
    world().GetWheelWorldPose(rig->wheel(FourWheelRig::FrontRight), p, q);
    EXPECT_NEAR(p.y, rig->settings().wheelRadius, 1e-3f);
    world().SetWheelSteerAngle(rig->wheel(FourWheelRig::FrontRight), 30.0f);
    world().GetWheelWorldPose(rig->wheel(FourWheelRig::FrontRight), p, q);
    EXPECT_TRUE(q * Vector3::Forward() == Quaternion::AngleAxis(30.0f, Vector3::Up()) * Vector3::Forward());
}

TEST_F(WheelColliderTest, SpinAndSlipFollowDriveAndBrake) {
    CreateFloor(0.0f);
    auto rig = Rig();
    Simulate(2.0f);
    rig->SetMotorTorque(250.0f);
    Simulate(3.0f);
    const WheelGroundHit driving = Hit(rig->wheel(0));
    EXPECT_GT(driving.forwardSlip, 0.01f);
    EXPECT_LT(driving.forwardSlip, 0.2f); // grips near the curve's linear part
    rig->SetMotorTorque(0.0f);
    Simulate(1.0f);
    // Rolling free, the tyre's surface moves with the ground.
    const float surface = world().GetWheelRpm(rig->wheel(0)) * 2.0f * Mathf::PI / 60.0f * rig->settings().wheelRadius;
    EXPECT_NEAR(surface, rig->ForwardSpeed(), 0.02f * rig->ForwardSpeed());
    rig->SetBrakeTorque(5000.0f); // far past lock
    Step(5);
    EXPECT_EQ(world().GetWheelRpm(rig->wheel(0)), 0.0f);
    EXPECT_LT(Hit(rig->wheel(0)).forwardSlip, -0.9f);
    // Turning: the front tyres slide a little to the outside of the turn.
    rig->SetBrakeTorque(0.0f);
    rig->SetMotorTorque(150.0f);
    rig->SetSteerAngle(20.0f);
    Simulate(1.0f);
    EXPECT_LT(Hit(rig->wheel(0)).sidewaysSlip, -0.005f);
}

// A vehicle's tyres are solved four at a time; wheels past the fourth go to a
// further batch. A copy of a wheel at the same mount sees the same ground and load,
// so in any batch and any lane it must spin, slip and carry exactly as its original.
TEST_F(WheelColliderTest, ExtraWheelsPastTheFourthSolveExactlyLikeTheFirstFour) {
    const struct {
        const char* what;
        std::vector<int> copies; // rig wheels copied, in order
    } cases[] = {{"five wheels", {FourWheelRig::RearLeft}},
                 {"six wheels", {FourWheelRig::FrontRight, FourWheelRig::RearLeft}},
                 {"eight wheels", {FourWheelRig::FrontLeft, FourWheelRig::FrontRight, FourWheelRig::RearLeft, FourWheelRig::RearRight}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        CreateFloor(0.0f);
        auto rig = Rig();
        std::vector<std::pair<WheelId, WheelId>> pairs;
        for (int i : c.copies) {
            pairs.push_back({rig->wheel(i), world().CreateWheel(rig->body(), *world().GetWheelSettings(rig->wheel(i)))});
        }
        auto inputs = [&](float motor, float brake, float steer) {
            rig->SetMotorTorque(motor);
            rig->SetBrakeTorque(brake);
            rig->SetSteerAngle(steer);
            for (const auto& [original, copy] : pairs) {
                world().SetWheelMotorTorque(copy, world().GetWheelMotorTorque(original));
                world().SetWheelBrakeTorque(copy, world().GetWheelBrakeTorque(original));
                world().SetWheelSteerAngle(copy, world().GetWheelSteerAngle(original));
            }
        };
        bool lockedSliding = false;
        for (int step = 0; step < 300; ++step) {
            // Settle, drive off turning, then brake past lock.
            if (step < 50)
                inputs(0.0f, 0.0f, 0.0f);
            else if (step < 200)
                inputs(300.0f, 0.0f, 12.0f);
            else
                inputs(0.0f, 6000.0f, 0.0f);
            world().Step(dt);
            for (const auto& [original, copy] : pairs) {
                const WheelGroundHit a = Hit(original), b = Hit(copy);
                ASSERT_EQ(world().GetWheelRpm(copy), world().GetWheelRpm(original)) << "step " << step;
                ASSERT_EQ(b.forwardSlip, a.forwardSlip) << "step " << step;
                ASSERT_EQ(b.sidewaysSlip, a.sidewaysSlip) << "step " << step;
                ASSERT_EQ(b.force, a.force) << "step " << step;
            }
            const WheelId copy = pairs[0].second;
            if (world().GetWheelRpm(copy) == 0.0f && Hit(copy).forwardSlip < -0.5f) lockedSliding = true;
        }
        // The drive did reach the locked wheel sliding, and then holding still.
        EXPECT_TRUE(lockedSliding);
        EXPECT_EQ(world().GetWheelRpm(pairs[0].second), 0.0f);
    }
}

// The natural way to copy a wheel passes its settings in place; the copies must
// be whole even when making them moves every wheel's record.
TEST_F(WheelColliderTest, AWheelMadeFromAnotherWheelsSettingsInPlaceCopiesThem) {
    const BodyId b = world().CreateBody(BodyDesc{}, At({0, 10, 0}));
    WheelSettings s;
    s.radius = 0.37f;
    s.suspensionDistance = 0.21f;
    s.forwardFriction.stiffness = 1.3f;
    const WheelId first = world().CreateWheel(b, s);
    std::vector<WheelId> copies;
    for (int i = 0; i < 64; ++i) copies.push_back(world().CreateWheel(b, *world().GetWheelSettings(first)));
    for (const WheelId w : copies) {
        const WheelSettings* c = world().GetWheelSettings(w);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->radius, 0.37f);
        EXPECT_EQ(c->suspensionDistance, 0.21f);
        EXPECT_EQ(c->forwardFriction.stiffness, 1.3f);
    }
}

TEST_F(WheelColliderTest, AnAirborneWheelSpinsFreelyAndBrakesToAStop) {
    BodyDesc bd;
    bd.useGravity = false;
    const BodyId b = world().CreateBody(bd, At({0, 10, 0}));
    WheelSettings s;
    const WheelId w = world().CreateWheel(b, s);
    world().SetWheelMotorTorque(w, 100.0f);
    Simulate(0.5f);
    EXPECT_FALSE(world().IsWheelGrounded(w));
    WheelGroundHit h;
    EXPECT_FALSE(world().GetWheelGroundHit(w, h));
    EXPECT_FALSE(h.collider);
    // 100 N*m on 20 kg * 0.5^2 / 2 = 2.5 kg m^2, less its damping.
    EXPECT_GT(world().GetWheelRpm(w), 0.8f * 100.0f / 2.5f * 0.5f * 60.0f / (2 * Mathf::PI));
    world().SetWheelMotorTorque(w, 0.0f);
    world().SetWheelBrakeTorque(w, 500.0f);
    Simulate(1.0f);
    EXPECT_EQ(world().GetWheelRpm(w), 0.0f);
    EXPECT_TRUE(world().GetBodyPose(b).position == Vector3(0, 10, 0)); // no ground, no force
}

TEST_F(WheelColliderTest, WheelsIgnoreTheirOwnVehicleAndWallsBesideThem) {
    CreateFloor(0.0f);
    FourWheelRigSettings s;
    auto rig = Rig({0, 0.5f, 0}, s);
    // A collider of the body itself right under a wheel, and a door body of the same vehicle.
    ColliderDesc skid;
    skid.shape.size = {0.3f, 0.05f, 0.3f};
    world().CreateCollider(skid, rig->body(), At({-0.5f * s.track, -0.25f, 0.5f * s.wheelBase}));
    const BodyId door = CreateBox({0.5f * s.track, 0.1f, 0.5f * s.wheelBase}, {0.3f, 0.05f, 0.3f}, 5.0f);
    world().SetConstraints(door, FreezeAll);
    world().SetBodyGroup(door, 77);
    world().SetBodyGroup(rig->body(), 77);
    // A tall wall 3 cm outside the rear right tyre.
    ColliderDesc wall;
    wall.shape.size = {0.2f, 2.0f, 1.0f};
    world().CreateCollider(wall, At({0.5f * s.track + 0.5f * s.wheelWidth + 0.03f + 0.1f, 1.0f, -0.5f * s.wheelBase}));
    Simulate(3.0f);
    const float rest = s.suspensionDistance * s.spring.targetPosition;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(world().GetWheelSuspensionCompression(rig->wheel(i)), rest, 0.01f);
    }
}

TEST_F(WheelColliderTest, AKerbAheadLiftsTheWheelBeforeItsCentreReachesIt) {
    CreateFloor(0.0f);
    ColliderDesc kerb;
    kerb.shape.size = {6.0f, 0.1f, 4.0f};
    world().CreateCollider(kerb, At({0, 0.05f, 5.0f})); // from z = 3
    FourWheelRigSettings s;
    s.bodyLayer = 8;
    auto rig = Rig({0, 0.5f, 0}, s);
    Simulate(2.0f);
    rig->SetMotorTorque(120.0f);
    float firstLift = -1.0f;
    const float rest = world().GetWheelSuspensionCompression(rig->wheel(0));
    SimulateWhile(6.0f, [&](int) {
        Vector3 p;
        Quaternion q;
        world().GetWheelWorldPose(rig->wheel(0), p, q);
        if (firstLift < 0.0f && world().GetWheelSuspensionCompression(rig->wheel(0)) > rest + 0.02f) firstLift = p.z;
        QueryHit h;
        if (world().Raycast(p + Vector3(0, 5, 0), Vector3::Down(), h, 10.0f, 1u)) {
            EXPECT_LT(h.point.y - (p.y - 0.34f), 0.01f) << "at z " << p.z;
        }
    });
    ASSERT_GT(firstLift, 0.0f);
    EXPECT_LT(firstLift, 3.0f);      // the tyre's front met the edge first
    EXPECT_GT(firstLift, 3.0f - 0.34f);
    EXPECT_GT(rig->Position().z, 4.0f); // and the rig climbed it
}

TEST_F(WheelColliderTest, WheelsOnAMovingTurningPlatformRideItAndReportItsCollider) {
    // The platform is another body: its box is a child of that body's shape, met in
    // the frame it has at each step.
    BodyDesc bd;
    bd.isKinematic = true;
    const BodyId platform = world().CreateBody(bd, At({0, -0.5f, 0}));
    ColliderDesc deck;
    deck.shape.size = {30.0f, 1.0f, 30.0f};
    const ColliderId deckId = world().CreateCollider(deck, platform, At({0, 0, 0}));
    auto rig = Rig();
    Simulate(2.0f);
    const Vector3 start = rig->Position();
    const float rest = rig->settings().suspensionDistance * rig->settings().spring.targetPosition;
    // One metre along x in two seconds while turning ten degrees about the platform's centre.
    SimulateWhile(2.0f, [&](int i) {
        const float s = static_cast<float>(i + 1) / 100.0f;
        world().MoveBody(platform, At({s, -0.5f, 0}, Quaternion::AngleAxis(10.0f * s, Vector3::Up())));
    });
    const Quaternion turn = Quaternion::AngleAxis(10.0f, Vector3::Up());
    const Vector3 carried = turn * start + Vector3(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(rig->Position().x, carried.x, 0.02f);
    EXPECT_NEAR(rig->Position().z, carried.z, 0.02f);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Hit(rig->wheel(i)).collider, deckId);
        EXPECT_NEAR(world().GetWheelSuspensionCompression(rig->wheel(i)), rest, 0.01f);
    }
}

TEST_F(WheelColliderTest, WheelsMeetAGroundBoxAsItIsAfterItMovesChangesOrIsReplaced) {
    // A ground box of its own is met step after step; each change below, made between
    // steps to the box the wheels stand on, must show in the next step's hits.
    ColliderDesc ground;
    ground.shape.size = {40.0f, 1.0f, 40.0f};
    ColliderId floor = world().CreateCollider(ground, At({0, -0.5f, 0}));
    FourWheelRigSettings settings;
    settings.sleepThreshold = 0.0f;
    auto rig = Rig({0, 0.5f, 0}, settings); // the tyres reach from y = 0.16 down to -0.04
    world().SetKinematic(rig->body(), true);
    const Quaternion tilt = Quaternion::AngleAxis(2.0f, Vector3::Forward());
    auto resize = [&](float height) {
        ShapeDesc shape = ground.shape;
        shape.size.y = height;
        ASSERT_TRUE(world().SetColliderShape(floor, shape));
    };
    auto replace = [&](float height, const Pose& pose) {
        world().DestroyCollider(floor);
        ColliderDesc d = ground;
        d.shape.size.y = height;
        floor = world().CreateCollider(d, pose);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool grounded;
        float centre, height; // of the box, on the y axis
        Quaternion turn;
    };
    const Case cases[] = {
        {"as made", [] {}, true, -0.5f, 1.0f, Quaternion::Identity()},
        {"unchanged", [] {}, true, -0.5f, 1.0f, Quaternion::Identity()},
        {"raised", [&] { world().SetColliderPose(floor, At({0, -0.4f, 0})); }, true, -0.4f, 1.0f, Quaternion::Identity()},
        {"made taller", [&] { resize(1.1f); }, true, -0.4f, 1.1f, Quaternion::Identity()},
        {"tilted", [&] { world().SetColliderPose(floor, At({0, -0.5f, 0}, tilt)); }, true, -0.5f, 1.1f, tilt},
        {"dropped out of reach", [&] { world().SetColliderPose(floor, At({0, -1.5f, 0})); }, false, 0.0f, 0.0f, Quaternion::Identity()},
        {"put back", [&] { world().SetColliderPose(floor, At({0, -0.45f, 0})); }, true, -0.45f, 1.1f, Quaternion::Identity()},
        {"replaced", [&] { replace(1.0f, At({0, -0.45f, 0})); }, true, -0.45f, 1.0f, Quaternion::Identity()},
        {"replaced, taller, same place", [&] { replace(1.2f, At({0, -0.45f, 0})); }, true, -0.45f, 1.2f, Quaternion::Identity()},
        {"replaced beside the car", [&] { replace(1.0f, At({30.0f, -0.45f, 0})); }, false, 0.0f, 0.0f, Quaternion::Identity()},
        {"replaced under it again", [&] { replace(1.0f, At({0, -0.45f, 0})); }, true, -0.45f, 1.0f, Quaternion::Identity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        Step(1);
        const Vector3 up = c.turn * Vector3::Up();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            WheelGroundHit h;
            ASSERT_EQ(world().GetWheelGroundHit(rig->wheel(i), h), c.grounded);
            if (!c.grounded) continue;
            EXPECT_EQ(h.collider, floor);
            EXPECT_NEAR(h.normal.x, up.x, 1e-5f);
            EXPECT_NEAR(h.normal.y, up.y, 1e-5f);
            // On the box's top face, half its height above its centre along its up.
            EXPECT_NEAR(Vector3::Dot(h.point - Vector3(0, c.centre, 0), up), 0.5f * c.height, 1e-4f);
        }
    }
}

TEST_F(WheelColliderTest, PoseQueriesFollowEveryChangeMadeBetweenSteps) {
    // Two identical worlds; one is asked where its wheels are before the change, the
    // other only after it. Their answers after the change must not differ in a bit.
    struct Case {
        const char* what;
        void (*change)(PhysicsWorld&, const FourWheelRig&);
    };
    const Case cases[] = {
        {"a step", [](PhysicsWorld& w, const FourWheelRig&) { w.Step(0.02f); }},
        {"a teleport", [](PhysicsWorld& w, const FourWheelRig& r) {
             w.SetBodyPose(r.body(), Pose{{3.0f, 1.0f, -2.0f}, Quaternion::AngleAxis(40.0f, Vector3::Up())});
         }},
        {"the same pose written back", [](PhysicsWorld& w, const FourWheelRig& r) { w.SetBodyPose(r.body(), w.GetBodyPose(r.body())); }},
        {"a new centre of mass", [](PhysicsWorld& w, const FourWheelRig& r) { w.SetCenterOfMass(r.body(), {0.0f, -0.2f, 0.4f}); }},
        {"a wheel moved on its mount", [](PhysicsWorld& w, const FourWheelRig& r) {
             WheelSettings s = *w.GetWheelSettings(r.wheel(0));
             s.center.y += 0.05f;
             s.mountRotation = Quaternion::AngleAxis(2.0f, Vector3::Forward());
             w.SetWheelSettings(r.wheel(0), s);
         }},
        {"a longer suspension", [](PhysicsWorld& w, const FourWheelRig& r) {
             WheelSettings s = *w.GetWheelSettings(r.wheel(3));
             s.suspensionDistance = 0.3f;
             s.radius = 0.36f;
             w.SetWheelSettings(r.wheel(3), s);
         }},
        {"a wheel disabled", [](PhysicsWorld& w, const FourWheelRig& r) {
             WheelSettings s = *w.GetWheelSettings(r.wheel(1));
             s.enabled = false;
             w.SetWheelSettings(r.wheel(1), s);
         }},
    };
    struct Scene {
        PhysicsWorld world;
        std::unique_ptr<FourWheelRig> rig;
        Scene() {
            ::CreateFloor(world, 0.0f, 400.0f);
            rig = std::make_unique<FourWheelRig>(world, Pose{{0.0f, 0.6f, 0.0f}, Quaternion::Identity()});
            rig->SetMotorTorque(150.0f);
            rig->SetSteerAngle(10.0f);
            for (int i = 0; i < 50; ++i) world.Step(0.02f);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene asked, fresh;
        Vector3 before[4];
        for (int i = 0; i < 4; ++i) before[i] = asked.world.GetWheelWorldPosition(asked.rig->wheel(i));
        c.change(asked.world, *asked.rig);
        c.change(fresh.world, *fresh.rig);
        bool moved = false;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const WheelId a = asked.rig->wheel(i), f = fresh.rig->wheel(i);
            Vector3 pa, pf;
            Quaternion qa, qf;
            asked.world.GetWheelWorldPose(a, pa, qa);
            fresh.world.GetWheelWorldPose(f, pf, qf);
            EXPECT_TRUE(pa.x == pf.x && pa.y == pf.y && pa.z == pf.z);
            EXPECT_TRUE(qa.x == qf.x && qa.y == qf.y && qa.z == qf.z && qa.w == qf.w);
            EXPECT_EQ(asked.world.GetWheelSuspensionCompression(a), fresh.world.GetWheelSuspensionCompression(f));
            const Vector3 after = asked.world.GetWheelWorldPosition(a);
            EXPECT_TRUE(after.x == pf.x && after.y == pf.y && after.z == pf.z);
            if (after.x != before[i].x || after.y != before[i].y || after.z != before[i].z) moved = true;
        }
        if (std::string(c.what) != "the same pose written back") {
            EXPECT_TRUE(moved); // the change shows at all
        }
    }
}

namespace {
// A floor and a kinematic body held still above it, tilted so that the body's turn
// of each wheel's frame counts: each step's casts depend on the wheels' frames alone.
struct StillTiltedBody {
    PhysicsWorld world;
    BodyId body;
    std::vector<WheelId> wheels;
    StillTiltedBody() {
        ::CreateFloor(world, 0.0f, 40.0f);
        BodyDesc bd;
        bd.isKinematic = true;
        body = world.CreateBody(bd, Pose{{0.3f, 0.47f, -0.2f}, Quaternion::AngleAxis(2.0f, Vector3::Right()) *
                                                                 Quaternion::AngleAxis(25.0f, Vector3::Up())});
    }
};
} // namespace

TEST_F(WheelColliderTest, WheelsMountedAtOtherAnglesAreSeatedOnTheirOwnFrames) {
    // The wheels of a body that are mounted alike share the turn of their frame into
    // the world; one mounted otherwise, wherever it comes in the body's list, must be
    // seated and cast exactly as if it were the body's only wheel. The body is
    // kinematic and held still, so no wheel's cast or seat depends on the others'.
    const Quaternion plain = Quaternion::Identity();
    const Quaternion camber = Quaternion::AngleAxis(12.0f, Vector3::Forward());
    const Quaternion toe = Quaternion::AngleAxis(8.0f, Vector3::Up());
    const Quaternion mounts[] = {plain, plain, camber, camber, toe, plain};
    constexpr int kWheels = static_cast<int>(std::size(mounts));
    struct Scene : StillTiltedBody {
        Scene(const Quaternion* mounts, int first, int count) {
            for (int i = first; i < first + count; ++i) {
                WheelSettings w;
                w.mountPosition = Vector3(i % 2 == 0 ? -0.8f : 0.8f, 0.0f, 1.2f * static_cast<float>(i / 2) - 1.2f);
                w.mountRotation = mounts[i];
                w.radius = 0.35f;
                w.suspensionDistance = 0.2f;
                wheels.push_back(world.CreateWheel(body, w, "test"));
            }
        }
    };
    Scene all(mounts, 0, kWheels);
    std::vector<std::unique_ptr<Scene>> alone;
    for (int i = 0; i < kWheels; ++i) alone.push_back(std::make_unique<Scene>(mounts, i, 1));
    // The second step casts from the frames the seats worked out after the first.
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        all.world.Step(0.02f);
        for (auto& a : alone) a->world.Step(0.02f);
        for (int i = 0; i < kWheels; ++i) {
            SCOPED_TRACE(i);
            PhysicsWorld& lone = alone[static_cast<std::size_t>(i)]->world;
            const WheelId a = all.wheels[static_cast<std::size_t>(i)], b = alone[static_cast<std::size_t>(i)]->wheels[0];
            const float compression = all.world.GetWheelSuspensionCompression(a);
            EXPECT_GT(compression, 0.0f); // on the ground, so the frame decides how far in
            EXPECT_LT(compression, 0.2f);
            EXPECT_EQ(compression, lone.GetWheelSuspensionCompression(b));
            Vector3 pa, pb;
            Quaternion qa, qb;
            all.world.GetWheelWorldPose(a, pa, qa);
            lone.GetWheelWorldPose(b, pb, qb);
            EXPECT_TRUE(pa.x == pb.x && pa.y == pb.y && pa.z == pb.z);
            EXPECT_TRUE(qa.x == qb.x && qa.y == qb.y && qa.z == qb.z && qa.w == qb.w);
            WheelGroundHit ha, hb;
            ASSERT_TRUE(all.world.GetWheelGroundHit(a, ha));
            ASSERT_TRUE(lone.GetWheelGroundHit(b, hb));
            EXPECT_TRUE(ha.point.x == hb.point.x && ha.point.y == hb.point.y && ha.point.z == hb.point.z);
        }
    }
}

TEST_F(WheelColliderTest, AWheelTurnedOnItsMountAfterwardsIsCastOnItsNewFrame) {
    // Wheels made alike and then turned on their mounts (the first of them too) must
    // cast from their new frames exactly as a body's only wheel mounted so; made alike
    // again, too. The body is kinematic, tilted and held still, so each step's casts
    // depend on the frames alone.
    const Quaternion plain = Quaternion::Identity();
    const Quaternion camber = Quaternion::AngleAxis(12.0f, Vector3::Forward());
    const Quaternion toe = Quaternion::AngleAxis(8.0f, Vector3::Up());
    const std::vector<Quaternion> alike(4, plain);
    const std::vector<Quaternion> turned = {toe, plain, camber, plain};
    auto settings = [](int i, const Quaternion& mount) {
        WheelSettings w;
        w.mountPosition = Vector3(i % 2 == 0 ? -0.8f : 0.8f, 0.0f, i < 2 ? 1.2f : -1.2f);
        w.mountRotation = mount;
        w.radius = 0.35f;
        w.suspensionDistance = 0.2f;
        return w;
    };
    using Scene = StillTiltedBody;
    Scene changed;
    for (int i = 0; i < 4; ++i) changed.wheels.push_back(changed.world.CreateWheel(changed.body, settings(i, plain), "test"));
    changed.world.Step(0.02f);
    for (const std::vector<Quaternion>* mounts : {&turned, &alike}) {
        SCOPED_TRACE(mounts == &turned ? "turned" : "alike again");
        for (int i = 0; i < 4; ++i)
            changed.world.SetWheelSettings(changed.wheels[static_cast<std::size_t>(i)], settings(i, (*mounts)[static_cast<std::size_t>(i)]));
        changed.world.Step(0.02f);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            Scene alone;
            const WheelId b = alone.world.CreateWheel(alone.body, settings(i, (*mounts)[static_cast<std::size_t>(i)]), "test");
            alone.world.Step(0.02f);
            const WheelId a = changed.wheels[static_cast<std::size_t>(i)];
            WheelGroundHit ha, hb;
            ASSERT_TRUE(changed.world.GetWheelGroundHit(a, ha));
            ASSERT_TRUE(alone.world.GetWheelGroundHit(b, hb));
            EXPECT_TRUE(ha.point.x == hb.point.x && ha.point.y == hb.point.y && ha.point.z == hb.point.z);
            EXPECT_TRUE(ha.forwardDir.x == hb.forwardDir.x && ha.forwardDir.y == hb.forwardDir.y && ha.forwardDir.z == hb.forwardDir.z);
            EXPECT_EQ(changed.world.GetWheelSuspensionCompression(a), alone.world.GetWheelSuspensionCompression(b));
        }
    }
}

TEST_F(WheelColliderTest, SubStepsAreConfigurableAndAgree) {
    std::vector<float> speeds;
    for (int steps : {1, 4, 12}) {
        SCOPED_TRACE(steps);
        ResetWorld();
        CreateFloor(0.0f);
        auto rig = Rig();
        world().ConfigureVehicleSubsteps(rig->body(), 5.0f, steps, steps);
        Simulate(2.0f);
        rig->SetMotorTorque(300.0f);
        Simulate(3.0f);
        speeds.push_back(rig->ForwardSpeed());
    }
    EXPECT_NEAR(speeds[0], speeds[2], 0.02f * speeds[2]);
    EXPECT_NEAR(speeds[1], speeds[2], 0.02f * speeds[2]);
    Log::ClearTail();
    auto rig = Rig({10, 0.6f, 0});
    world().ConfigureVehicleSubsteps(rig->body(), NAN, 0, -3);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    Step(10);
    EXPECT_TRUE(rig->Position().IsFinite());
}

TEST_F(WheelColliderTest, BadSettingsAreReportedClampedAndNeverReachTheWorld) {
    CreateFloor(0.0f);
    auto rig = Rig();
    struct Case {
        const char* field;
        void (*apply)(WheelSettings&);
        bool (*check)(const WheelSettings&);
    };
    const Case cases[] = {
        {"radius", [](WheelSettings& s) { s.radius = 0.0f; }, [](const WheelSettings& s) { return s.radius > 0.0f; }},
        {"radius", [](WheelSettings& s) { s.radius = NAN; }, [](const WheelSettings& s) { return s.radius == 0.34f; }},
        {"mass", [](WheelSettings& s) { s.mass = -20.0f; }, [](const WheelSettings& s) { return s.mass > 0.0f; }},
        {"suspensionDistance", [](WheelSettings& s) { s.suspensionDistance = 0.0f; }, [](const WheelSettings& s) { return s.suspensionDistance > 0.0f; }},
        {"suspensionDistance", [](WheelSettings& s) { s.suspensionDistance = -1.0f; }, [](const WheelSettings& s) { return s.suspensionDistance > 0.0f; }},
        {"spring", [](WheelSettings& s) { s.suspensionSpring.spring = INFINITY; }, [](const WheelSettings& s) { return std::isfinite(s.suspensionSpring.spring); }},
        {"forwardFriction", [](WheelSettings& s) { s.forwardFriction.extremumSlip = -1.0f; }, [](const WheelSettings& s) { return s.forwardFriction.IsValid(); }},
        {"center", [](WheelSettings& s) { s.center.y = NAN; }, [](const WheelSettings& s) { return s.center.IsFinite(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Log::ClearTail();
        WheelSettings s = *world().GetWheelSettings(rig->wheel(0));
        c.apply(s);
        world().SetWheelSettings(rig->wheel(0), s, "FrontLeft (WheelCollider)");
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_TRUE(Log::TailContains("FrontLeft (WheelCollider)"));
        EXPECT_TRUE(Log::TailContains(c.field));
        EXPECT_TRUE(c.check(*world().GetWheelSettings(rig->wheel(0))));
        Step(5);
        EXPECT_TRUE(rig->Position().IsFinite());
        world().SetWheelSettings(rig->wheel(0), *world().GetWheelSettings(rig->wheel(1)));
    }
    // Non-finite inputs read as nothing.
    world().SetWheelMotorTorque(rig->wheel(0), NAN);
    world().SetWheelBrakeTorque(rig->wheel(1), -INFINITY);
    world().SetWheelSteerAngle(rig->wheel(0), INFINITY);
    Simulate(1.0f);
    EXPECT_TRUE(rig->Position().IsFinite());
    EXPECT_EQ(world().GetWheelMotorTorque(rig->wheel(0)), 0.0f);
    EXPECT_EQ(world().GetWheelBrakeTorque(rig->wheel(1)), 0.0f);
    EXPECT_TRUE(std::isfinite(world().GetWheelRpm(rig->wheel(0))));
}

TEST_F(WheelColliderTest, ADisabledWheelLeavesTheGround) {
    CreateFloor(0.0f);
    auto rig = Rig();
    Simulate(2.0f);
    WheelSettings s = *world().GetWheelSettings(rig->wheel(0));
    s.enabled = false;
    world().SetWheelSettings(rig->wheel(0), s);
    Simulate(2.0f);
    EXPECT_FALSE(world().IsWheelGrounded(rig->wheel(0)));
    EXPECT_EQ(rig->GroundedWheels(), 3);
    EXPECT_GT(world().GetWheelSprungMass(rig->wheel(1)), 400.0f); // the others carry its share
}

} // namespace
