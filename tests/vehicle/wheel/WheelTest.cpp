// What the wheel hands the physics wheel (torque after the cuts, brake after
// ABS, friction from the ground, steering angles), flat tyres and tyre swaps,
// skidding, and the visual wheel, on the shipped sedan standing on asphalt.
#include "WheelFixture.h"

#include "platform/core/Time.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "vehicle/core/TORVA_GetBounds.h"
#include "vehicle/core/TORVA_GroundMaterials.h"

#include <cmath>
#include <functional>

namespace {

class WheelTest : public WheelFixture {
protected:
    void SetUp() override {
        WheelFixture::SetUp();
        Slab("Asphalt", {0.0f, 0.0f, 0.0f}, 400.0f, 400.0f, Material("Asphalt"));
    }
    // A sedan at rest on the asphalt with its engine off, so its axles add no
    // motor torque of their own.
    void ParkedSedan() {
        Sedan({0.0f, 0.3f, -150.0f});
        Frames(50);
        car->KillEngine();
        Frames(10);
    }
};

} // namespace

TEST_F(WheelTest, MotorTorqueKeepsItsDirectionAndTheCutsScaleIt) {
    ParkedSedan();
    struct Case {
        const char* name;
        float torque, esp, tcs, forwardSlip, sidewaysSlip, applied;
    };
    const Case cases[] = {
        {"forward drive", 500.0f, 0.0f, 0.0f, 0.0f, 0.0f, 500.0f},
        {"reverse drive", -500.0f, 0.0f, 0.0f, 0.0f, 0.0f, -500.0f},
        {"a little backward torque is no reverse", -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"stability cut by sideways slip", 500.0f, 0.5f, 0.0f, 0.0f, 0.4f, 400.0f},
        {"stability cut zeroes reverse torque", -500.0f, 0.5f, 0.0f, 0.0f, 0.4f, 0.0f},
        {"traction cut by forward slip", 500.0f, 0.0f, 0.5f, 0.4f, 0.0f, 400.0f},
        {"no traction cut below 5% slip", 500.0f, 0.0f, 0.5f, 0.04f, 0.0f, 500.0f},
        {"both cuts", 500.0f, 0.5f, 0.5f, 0.4f, 0.4f, 320.0f},
    };
    TORVA_WheelCollider& w = *Wheel(RL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.AddMotorTorque(c.torque);
        if (c.esp != 0.0f) w.CutTractionESP(c.esp);
        if (c.tcs != 0.0f) w.CutTractionTCS(c.tcs);
        w.wheelSlipAmountForward = c.forwardSlip;
        w.wheelSlipAmountSideways = c.sidewaysSlip;
        Frames(1);
        EXPECT_NEAR(Physical(RL)->motorTorque(), c.applied, 1e-3f);
        // Every request lasts one step.
        EXPECT_EQ(w.motorTorque, 0.0f);
        EXPECT_EQ(w.cutTractionESP, 0.0f);
        EXPECT_EQ(w.cutTractionTCS, 0.0f);
    }
}

TEST_F(WheelTest, AntiLockCutsTheBrakeForOneStep) {
    ParkedSedan();
    TORVA_WheelCollider& w = *Wheel(FL);
    w.AddBrakeTorque(1000.0f);
    w.CutBrakeABS(0.25f);
    Frames(1);
    EXPECT_FLOAT_EQ(Physical(FL)->brakeTorque(), 750.0f);
    w.AddBrakeTorque(1000.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(Physical(FL)->brakeTorque(), 1000.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(Physical(FL)->brakeTorque(), 0.0f);
}

// The wheel writes a torque (and the axle a steering angle) only when the
// physics wheel holds another one, so
// what it holds must always be what the next step uses: a value set from
// outside, or a physics wheel made anew when switched back on, is replaced.
TEST_F(WheelTest, ThePhysicsWheelAlwaysStepsWithTheTorquesOfTheLastStep) {
    ParkedSedan();
    TORVA_WheelCollider& w = *Wheel(RL);
    engine::WheelCollider& physical = *Physical(RL);
    const engine::PhysicsWorld& world = engine::PhysicsSystem::Instance().world();
    auto expectHeld = [&](float motor, float brake) {
        EXPECT_EQ(physical.motorTorque(), motor);
        EXPECT_EQ(physical.brakeTorque(), brake);
        EXPECT_EQ(world.GetWheelMotorTorque(physical.id()), motor);
        EXPECT_EQ(world.GetWheelBrakeTorque(physical.id()), brake);
    };
    struct Case {
        const char* name;
        std::function<void()> before; // what happens to the physics wheel before the step
        float motor, brake;           // what the wheel asks for in it
    };
    const Case cases[] = {
        {"first request", [] {}, 300.0f, 200.0f},
        {"the same again", [] {}, 300.0f, 200.0f},
        {"set from outside, then the same", [&] { physical.SetMotorTorque(50.0f); physical.SetBrakeTorque(60.0f); },
         300.0f, 200.0f},
        {"set from outside, then nothing", [&] { physical.SetMotorTorque(50.0f); physical.SetBrakeTorque(60.0f); },
         0.0f, 0.0f},
        {"switched off and on", [&] { physical.SetEnabled(false); physical.SetEnabled(true); }, 300.0f, 200.0f},
        {"switched off and on, then nothing", [&] { physical.SetEnabled(false); physical.SetEnabled(true); }, 0.0f,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        if (c.motor != 0.0f) w.AddMotorTorque(c.motor);
        if (c.brake != 0.0f) w.AddBrakeTorque(c.brake);
        Frames(1);
        expectHeld(c.motor, c.brake);
    }
    // The steering angle the axle hands a front wheel is written the same way.
    engine::WheelCollider& front = *Physical(FL);
    front.SetSteerAngle(5.0f);
    Frames(1);
    EXPECT_EQ(front.steerAngle(), 0.0f);
    EXPECT_EQ(world.GetWheelSteerAngle(front.id()), 0.0f);
}

TEST_F(WheelTest, TheGroundSetsStiffnessAndDampingAndTheHandbrakeLoosensTheSides) {
    Sedan({0.0f, 0.3f, -150.0f});
    Frames(50);
    const TORVA_GroundMaterials::GroundMaterialFrictions& asphalt = TORVA_GroundMaterials::Instance()->frictions[0];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(Physical(i)->forwardFriction().stiffness, asphalt.forwardStiffness);
        EXPECT_FLOAT_EQ(Physical(i)->sidewaysFriction().stiffness, asphalt.sidewaysStiffness);
        EXPECT_FLOAT_EQ(Physical(i)->wheelDampingRate(), asphalt.damp);
    }
    // Full handbrake: each rear wheel gets more than 1000 N*m, which counts
    // fully, so its sideways grip drops by a fifth while it is held.
    Drive(0.0f, 0.0f, 0.0f, 1.0f);
    Frames(5);
    EXPECT_FLOAT_EQ(Physical(RL)->sidewaysFriction().stiffness, asphalt.sidewaysStiffness * 0.8f);
    EXPECT_FLOAT_EQ(Physical(RR)->sidewaysFriction().stiffness, asphalt.sidewaysStiffness * 0.8f);
    EXPECT_FLOAT_EQ(Physical(FL)->sidewaysFriction().stiffness, asphalt.sidewaysStiffness);
    Drive(0.0f, 0.0f, 0.0f, 0.0f);
    Frames(5);
    EXPECT_FLOAT_EQ(Physical(RL)->sidewaysFriction().stiffness, asphalt.sidewaysStiffness);
}

TEST_F(WheelTest, AWheelNoAxleHasReachedGripsWithThePlainGround) {
    Sedan({0.0f, 0.3f, -150.0f});
    // The rear axle never runs, so its wheels are never told which axle drives them.
    TORVA_Axle* rear = car->AxleManager()->Axles()[1].Get();
    ASSERT_NE(rear, nullptr);
    rear->SetEnabled(false);
    Frames(5);
    TORVA_Axle* front = car->AxleManager()->Axles()[0].Get();
    front->tractionHelpedSidewaysStiffness = 0.5f;
    Frames(5);
    ASSERT_FALSE(Wheel(RL)->connectedAxle);
    const float sideways = TORVA_GroundMaterials::Instance()->frictions[0].sidewaysStiffness;
    EXPECT_FLOAT_EQ(Physical(RL)->sidewaysFriction().stiffness, sideways);
    EXPECT_FLOAT_EQ(Physical(RR)->sidewaysFriction().stiffness, sideways);
    // A connected axle's traction helper still scales its wheels.
    EXPECT_EQ(Wheel(FL)->connectedAxle.Get(), front);
    EXPECT_FLOAT_EQ(Physical(FL)->sidewaysFriction().stiffness, 0.5f * sideways);
}

TEST_F(WheelTest, SteeringGivesTheInsideWheelTheLargerAngle) {
    Sedan({0.0f, 0.3f, -150.0f});
    Frames(20);
    TORVA_Axle* front = car->AxleManager()->Axles()[0].Get();
    front->maxSteerAngle = 30.0f;
    struct Case {
        const char* name;
        float steer, left, right;
    };
    const Case cases[] = {{"right turn", 1.0f, 27.63f, 34.59f}, {"left turn", -1.0f, -34.59f, -27.63f},
                          {"straight", 0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drive(0.0f, 0.0f, c.steer);
        Frames(60);
        ASSERT_FLOAT_EQ(front->steerAngle, 30.0f * c.steer);
        EXPECT_NEAR(Physical(FL)->steerAngle(), c.left, 0.01f);
        EXPECT_NEAR(Physical(FR)->steerAngle(), c.right, 0.01f);
        EXPECT_EQ(Physical(RL)->steerAngle(), 0.0f);
    }
}

TEST_F(WheelTest, AFlatTyreShrinksAndLosesHalfItsGripAndAFittedTyreStaysTheFullSize) {
    ParkedSedan();
    TORVA_WheelCollider& w = *Wheel(FR);
    const float stiffness = Physical(FR)->forwardFriction().stiffness;
    ASSERT_FLOAT_EQ(Physical(FR)->radius(), 0.33f);

    w.Deflate();
    Frames(2);
    EXPECT_TRUE(w.deflated);
    EXPECT_FLOAT_EQ(Physical(FR)->radius(), 0.33f * 0.8f);
    EXPECT_FLOAT_EQ(Physical(FR)->forwardFriction().stiffness, stiffness * 0.5f);
    w.Inflate();
    Frames(2);
    EXPECT_FLOAT_EQ(Physical(FR)->radius(), 0.33f);
    EXPECT_FLOAT_EQ(Physical(FR)->forwardFriction().stiffness, stiffness);

    // A bigger tyre fitted while flat is flat at once, and inflates to its own size.
    w.Deflate();
    w.FitRadius(0.36f);
    EXPECT_FLOAT_EQ(Physical(FR)->radius(), 0.36f * 0.8f);
    w.Inflate();
    EXPECT_FLOAT_EQ(Physical(FR)->radius(), 0.36f);
    // Fitted while inflated, a later flat tyre shrinks from the fitted size.
    w.FitRadius(0.31f);
    w.Deflate();
    EXPECT_FLOAT_EQ(Physical(FR)->radius(), 0.31f * 0.8f);
    w.Inflate();
    EXPECT_FLOAT_EQ(Physical(FR)->radius(), 0.31f);
}

TEST_F(WheelTest, ASlidingWheelSkidsAndMarksAheadByOnePhysicsStep) {
    // Frames of 0.1 s, five physics steps each: a point moved ahead by the
    // frame time would lie 1.6 m ahead of the contact at 20 m/s.
    UseFrameTime(0.1f);
    Slab("Asphalt", {0.0f, 0.0f, 0.0f}, 400.0f, 400.0f, Material("Asphalt"));
    Sedan({0.0f, 0.3f, -150.0f});
    Frames(10);
    Drive(1.0f, 0.0f);
    for (int i = 0; i < 200 && car->speed < 75.0f; ++i) Frames(1);
    ASSERT_GE(car->speed, 75.0f);
    // The handbrake locks the rear wheels.
    Drive(0.0f, 0.0f, 0.0f, 1.0f);
    Frames(8);
    const float slip = TORVA_GroundMaterials::Instance()->frictions[0].slip;
    for (int i : {RL, RR}) {
        SCOPED_TRACE(i);
        const TORVA_WheelCollider& w = *Wheel(i);
        EXPECT_GT(w.totalSlip, slip);
        EXPECT_TRUE(w.isSkidding);
        // Laid in the last physics step from the contact it started with: one
        // step of the car's travel ahead of it, not one frame's.
        const float ahead = (w.lastSkidPoint() - w.wheelHit.point).Magnitude();
        EXPECT_NEAR(ahead, car->Rigid()->velocity().Magnitude() * 0.02f, 0.05f);
        EXPECT_EQ(w.lastSkidmark, -1); // the scene has no skidmark builder
    }
    EXPECT_GT(car->speed, 40.0f);
}

TEST_F(WheelTest, TheVisualWheelSpinsOnItsPivotWhereThePhysicsWheelIs) {
    Sedan({0.0f, 0.3f, -150.0f});
    Frames(1);
    TORVA_WheelCollider& w = *Wheel(FL);
    ASSERT_TRUE(w.wheelModel);
    EXPECT_EQ(w.wheelModel->name(), "Pivot_Wheel_FL");
    ASSERT_EQ(w.wheelModel->transform().childCount(), 1);
    EXPECT_EQ(w.wheelModel->transform().GetChild(0)->sceneObject().name(), "Wheel_FL");

    Drive(0.6f, 0.0f, 0.3f);
    Frames(100);
    engine::Vector3 position;
    engine::Quaternion rotation;
    Physical(FL)->GetWorldPose(position, rotation);
    EXPECT_LT((w.wheelModel->transform().position() - position).Magnitude(), 1e-3f);
    EXPECT_GT(w.wheelRotation, 360.0f); // it has rolled several turns
    // The drawn wheel's centre is the pivot.
    EXPECT_LT((TORVA_GetBounds::GetBoundsCenter(w.wheelModel->transform()) - position).Magnitude(), 1e-3f);

    Physical(FL)->SetEnabled(false);
    Frames(1);
    EXPECT_FALSE(w.wheelModel->activeSelf());
    Physical(FL)->SetEnabled(true);
    Frames(1);
    EXPECT_TRUE(w.wheelModel->activeSelf());

    // Switched off from outside while its wheel runs, the model is back on the
    // next frame and placed where the physics wheel is.
    w.wheelModel->SetActive(false);
    Frames(1);
    EXPECT_TRUE(w.wheelModel->activeSelf());
    Physical(FL)->GetWorldPose(position, rotation);
    EXPECT_LT((w.wheelModel->transform().position() - position).Magnitude(), 1e-3f);
}

TEST_F(WheelTest, TheVisualWheelsOfACarStayWhereItsPhysicsWheelsAreWhenAnotherCarGoes) {
    // Each frame the wheels are aligned one after another across the cars; the
    // car made later (whose wheels come last) goes, in the middle of a drive.
    TORVA_CarController* kept = Sedan({0.0f, 0.3f, -150.0f});
    TORVA_CarController* gone = Sedan({8.0f, 0.3f, -150.0f});
    Frames(1);
    for (TORVA_CarController* c : {kept, gone}) {
        car = c;
        Drive(0.6f, 0.0f, 0.2f);
    }
    Frames(60);
    engine::Destroy(&gone->sceneObject());
    car = kept;
    Frames(30);
    for (int i : {FL, FR, RL, RR}) {
        SCOPED_TRACE(i);
        engine::Vector3 position;
        engine::Quaternion rotation;
        Physical(i)->GetWorldPose(position, rotation);
        EXPECT_LT((Wheel(i)->wheelModel->transform().position() - position).Magnitude(), 1e-3f);
    }
    EXPECT_GT(kept->speed, 5.0f);
}

TEST_F(WheelTest, TheVisualWheelPoseIsTheWheelTurnedBySpinSteerCamberAndCaster) {
    // The straightforward construction: place the model at the centre with the
    // wheel's rotation and the spin and steer, move it inwards, then turn it
    // about its own position around the wheel's forward and right axes.
    auto reference = [](engine::Transform& t, const engine::Transform& self, const engine::Vector3& centre, float spin,
                        float steer, float camber, float caster, float offset) {
        const bool right = self.localPosition().x >= 0.0f;
        t.SetPositionAndRotation(centre, self.rotation() * engine::Quaternion::Euler(spin, steer, 0.0f));
        t.SetPosition(t.position() + self.right() * (right ? -offset : offset));
        t.RotateAround(t.position(), self.forward(), right ? camber : -camber);
        t.RotateAround(t.position(), self.right(), right ? caster : -caster);
    };
    struct Case {
        float x;  // wheel's local x: its side
        float spin, steer, camber, caster, offset;
        engine::Vector3 carEuler;
    };
    const Case cases[] = {
        {0.78f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
        {0.78f, 35.0f, 20.0f, 3.0f, 5.0f, 0.05f, {0.0f, 30.0f, 0.0f}},
        {-0.78f, 35.0f, 20.0f, 3.0f, 5.0f, 0.05f, {0.0f, 30.0f, 0.0f}},
        {-0.78f, 7210.5f, -33.0f, -2.0f, 0.0f, -0.1f, {4.0f, 200.0f, -6.0f}},
        {0.0f, -950.0f, 40.0f, 0.0f, -4.0f, 0.2f, {-10.0f, -75.0f, 12.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " spin " << c.spin << " steer " << c.steer << " camber "
                                        << c.camber << " caster " << c.caster << " offset " << c.offset);
        // A car with its wheel under one branch and the models under another, as
        // the shipped sedan has them.
        engine::SceneObject* car = engine::SceneObject::Create("Car");
        car->transform().SetPositionAndRotation({12.0f, 0.4f, -30.0f}, engine::Quaternion::Euler(c.carEuler));
        engine::SceneObject* axle = engine::SceneObject::Create("Axle");
        axle->transform().SetParent(&car->transform(), false);
        axle->transform().SetLocalRotation(engine::Quaternion::Euler(0.0f, 2.0f, 0.0f));
        engine::SceneObject* wheel = engine::SceneObject::Create("Wheel");
        wheel->transform().SetParent(&axle->transform(), false);
        wheel->transform().SetLocalPosition({c.x, 0.3f, 1.36f});
        engine::SceneObject* models = engine::SceneObject::Create("Models");
        models->transform().SetParent(&car->transform(), false);
        models->transform().SetLocalPositionAndRotation({0.0f, 0.1f, 0.0f}, engine::Quaternion::Euler(0.0f, 0.0f, 1.0f));
        engine::SceneObject* expected = engine::SceneObject::Create("Expected");
        expected->transform().SetParent(&models->transform(), false);
        engine::SceneObject* placed = engine::SceneObject::Create("Placed");
        placed->transform().SetParent(&models->transform(), false);

        const engine::Vector3 centre = wheel->transform().position() + engine::Vector3(0.01f, -0.05f, 0.02f);
        reference(expected->transform(), wheel->transform(), centre, c.spin, c.steer, c.camber, c.caster, c.offset);
        const engine::Pose pose = TORVA_WheelCollider::VisualWheelPose(
            wheel->transform(), &models->transform(), centre, c.spin, c.steer, c.camber, c.caster, c.offset);
        placed->transform().SetLocalPositionAndRotation(pose.position, pose.rotation);

        const engine::Transform& e = expected->transform();
        const engine::Transform& p = placed->transform();
        EXPECT_LT((p.position() - e.position()).Magnitude(), 1e-5f);
        for (const engine::Vector3& axis : {engine::Vector3::Right(), engine::Vector3::Up(), engine::Vector3::Forward()})
            EXPECT_LT((p.rotation() * axis - e.rotation() * axis).Magnitude(), 1e-5f);
        // Without a parent the pose is the world pose.
        const engine::Pose world = TORVA_WheelCollider::VisualWheelPose(wheel->transform(), nullptr, centre, c.spin,
                                                                         c.steer, c.camber, c.caster, c.offset);
        EXPECT_LT((world.position - e.position()).Magnitude(), 1e-5f);
        for (const engine::Vector3& axis : {engine::Vector3::Right(), engine::Vector3::Up(), engine::Vector3::Forward()})
            EXPECT_LT((world.rotation * axis - e.rotation() * axis).Magnitude(), 1e-5f);
        engine::Destroy(car);
    }
}

TEST_F(WheelTest, AWheelWithoutAModelSwitchesItselfOff) {
    Sedan({0.0f, 0.3f, -150.0f});
    Wheel(RR)->wheelModel = nullptr; // before its start-up
    Frames(1);
    EXPECT_FALSE(Wheel(RR)->enabled());
    EXPECT_TRUE(Wheel(RL)->enabled());
    EXPECT_EQ(engine::Log::CountInTail("Wheel model is not selected for WheelCollider_RR. Disabling this wheelcollider."),
              1u);
}

TEST_F(WheelTest, GroundMaterialsWithoutEntriesAreReportedOncePerWheelAndTheCarStillDrives) {
    TORVA_GroundMaterials::Instance()->frictions.clear();
    Sedan({0.0f, 0.3f, -150.0f});
    Frames(20);
    Drive(1.0f, 0.0f);
    Frames(150);
    EXPECT_GT(car->speed, 20.0f);
    EXPECT_EQ(engine::Log::CountInTail("TORVA_GroundMaterials has no frictions"), 4u);
}
