// The vehicle camera rig headless: where each mode puts the rig, the mode
// cycle over the anchors a scene has, orbit, look back, the field of view,
// occlusion, and frames that allocate nothing.
#include "DriveFixture.h"

#include "support/AllocationCounter.h"
#include "platform/math/Mathf.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/ui/PointerEventData.h"
#include "vehicle/camera/TORVA_Camera.h"
#include "vehicle/camera/TORVA_CinematicCamera.h"
#include "vehicle/camera/TORVA_FixedCamera.h"
#include "vehicle/camera/TORVA_HoodCamera.h"
#include "vehicle/camera/TORVA_WheelCamera.h"
#include "vehicle/core/TORVA_Gearbox.h"

#include <cmath>
#include <vector>

namespace {

using engine::Quaternion;
using engine::Vector3;
using Mode = TORVA_Camera::CameraMode;

// Degrees from a to b the short way round.
float AngleBetween(float a, float b) { return std::fabs(engine::Mathf::DeltaAngle(a, b)); }

// Tests here build a vehicle and a rig for each table row, tick frames, check, then destroy both
// and run another frame before the next row builds its own. The engine lives for the whole test,
// so a vehicle or rig left behind by one row would still be in the scene during the next.
class CameraRig : public DriveFixture {
protected:
    // Rig, pivot and rendering camera, as the template lays them out.
    TORVA_Camera* Rig() {
        // The rendering camera is in place before TORVA_Camera is added to the root, so the
        // component finds the whole hierarchy under it. The rig has no vehicle yet: a test first
        // sets the switches it needs and then calls SetTarget.
        engine::SceneObject* rig = engine::SceneObject::Create("VehicleCamera");
        engine::SceneObject* pivot = vehicletest::Child(rig, "Pivot");
        engine::SceneObject* camera = vehicletest::Child(pivot, "Camera");
        view = camera->AddComponent<engine::Camera>();
        return rig->AddComponent<TORVA_Camera>();
    }
    // A car without body or wheels: its speed and gear are the test's to set,
    // and it never moves.
    vehicletest::Car StillCar(float yaw = 0.0f) {
        vehicletest::Car car = vehicletest::BuildCar({.body = false, .wheels = false});
        car.root->transform().SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
        return car;
    }
    // Lets the view settle with the vehicle at `kmh`.
    void Hold(vehicletest::Car& car, float kmh, int frames) {
        // The speed is written again before every frame, not once, so each frame starts from `kmh`
        // even if the controller's own update has replaced it. Only the number changes: the
        // vehicle stays where it is, which keeps the expected positions simple.
        for (int i = 0; i < frames; ++i) {
            car.controller->speed = kmh;
            Frame();
        }
    }

    // Set by Rig() to the camera of the rig made last. It is null before the first call and must
    // not be used between destroying that rig and making another.
    engine::Camera* view = nullptr;
};

} // namespace

TEST_F(CameraRig, TheCycleVisitsOnlyTheModesWhoseAnchorsExist) {
    struct Case {
        const char* name;
        bool hood, wheel, fixed, cinematic, top;
        bool useHood, useFixed;
        std::vector<Mode> cycle; // after each change-camera press
    };
    // Each row starts in TPS, which is therefore not listed first, and ends in TPS, which shows
    // the cycle wrapping round. An anchor alone is not enough: the last row has a hood and a fixed
    // anchor, but with their switches off the presses go from TPS to WHEEL, CINEMATIC and back to
    // TPS.
    const Case cases[] = {
        {"no anchors: the chase view again", false, false, false, false, false, true, true, {Mode::TPS, Mode::TPS}},
        {"a hood anchor", true, false, false, false, false, true, true, {Mode::FPS, Mode::TPS}},
        {"every anchor and the top view", true, true, true, true, true, true, true,
         {Mode::FPS, Mode::WHEEL, Mode::FIXED, Mode::CINEMATIC, Mode::TOP, Mode::TPS}},
        {"hood and fixed views switched off", true, true, true, true, false, false, false,
         {Mode::WHEEL, Mode::CINEMATIC, Mode::TPS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vehicletest::Car car = StillCar();
        // The hood and wheel anchors hang under the vehicle and go with it. The fixed and
        // cinematic ones are created without a parent, so they need a Destroy of their own at the
        // end of the row.
        TORVA_HoodCamera* hood =
            c.hood ? vehicletest::AddChild<TORVA_HoodCamera>(car.root, "Hood", {0.0f, 1.2f, 0.5f}) : nullptr;
        TORVA_WheelCamera* wheel =
            c.wheel ? vehicletest::AddChild<TORVA_WheelCamera>(car.root, "WheelView", {1.0f, 0.4f, 1.5f}) : nullptr;
        TORVA_FixedCamera* fixed =
            c.fixed ? vehicletest::AddChild<TORVA_FixedCamera>(nullptr, "Fixed", {20.0f, 3.0f, 10.0f}) : nullptr;
        TORVA_CinematicCamera* cinematic = nullptr;
        if (c.cinematic) {
            cinematic = vehicletest::AddChild<TORVA_CinematicCamera>(nullptr, "Cinematic", {0.0f, 2.0f, 10.0f});
            // In the cinematic mode the rig is expected under this pivot, not under the object
            // that carries the component, so the pivot has to be assigned before the mode is
            // reached.
            cinematic->pivot = vehicletest::Child(&cinematic->sceneObject(), "Pivot");
        }
        TORVA_Camera* rig = Rig();
        rig->useTopCameraMode = c.top;
        rig->useHoodCameraMode = c.useHood;
        rig->useFixedCameraMode = c.useFixed;
        rig->SetTarget(car.controller);
        Frame();

        // The table names an anchored mode only in rows that create its anchor, so the pointers
        // used in the switch are not null. The mode is asserted, not just expected, because after
        // one wrong step the parents compared below would mean nothing.
        for (Mode expected : c.cycle) {
            Tap("<Keyboard>/c");
            ASSERT_EQ(rig->cameraMode, expected);
            const engine::Transform* parent = rig->transform().parent();
            switch (expected) {
            case Mode::TPS:
            case Mode::TOP: EXPECT_EQ(parent, nullptr); break;
            case Mode::FPS:
                EXPECT_EQ(parent, &hood->transform());
                EXPECT_EQ(rig->transform().localPosition(), Vector3::Zero());
                EXPECT_EQ(rig->transform().rotation(), car.root->transform().rotation());
                break;
            case Mode::WHEEL: EXPECT_EQ(parent, &wheel->transform()); break;
            case Mode::FIXED: EXPECT_EQ(parent, &fixed->transform()); break;
            case Mode::CINEMATIC: EXPECT_EQ(parent, &cinematic->pivot->transform()); break;
            }
            // Checked after every press, so the flag has to come on when the fixed view is entered
            // and go off again when it is left.
            if (fixed) {
                EXPECT_EQ(fixed->canTrackNow, expected == Mode::FIXED);
            }
        }
        // The last press of each row ended in TPS, where the rig has no parent. It is therefore
        // not under the vehicle or an anchor when those are destroyed, and can be destroyed by
        // itself.
        engine::Destroy(car.root);
        engine::Destroy(&rig->sceneObject());
        if (fixed) engine::Destroy(&fixed->sceneObject());
        if (cinematic) engine::Destroy(&cinematic->sceneObject());
        Frame();
    }
}

TEST_F(CameraRig, TheChaseViewSitsBehindAndAboveTheVehicleWhicheverWayItFaces) {
    for (float yaw : {0.0f, 30.0f, -120.0f}) {
        SCOPED_TRACE(yaw);
        vehicletest::Car car = StillCar(yaw);
        TORVA_Camera* rig = Rig();
        rig->SetTarget(car.controller);
        Frame(10);
        const engine::Transform& v = car.root->transform();
        const Quaternion behind = Quaternion::LookRotation(v.forward());
        // The chase point is the vehicle's position plus its turned TPSOffset, then 6.5 m back and
        // 1.5 m up. At yaw 30 the forward axis is (0.5, 0, 0.866), so the step back is about
        // (-3.25, 0, -5.63). The upward part uses the world's axis.
        const Vector3 expected = v.position() + v.rotation() * rig->TPSOffset - behind * Vector3::Forward() * 6.5f +
                                 Vector3::Up() * 1.5f;
        EXPECT_LT(Vector3::Distance(rig->transform().position(), expected), 1e-3f);
        // Looking along the vehicle, pitched down by TPSPitch, level (no lean at rest).
        const Vector3 e = rig->transform().eulerAngles();
        // Compared through AngleBetween because Euler angles may come back a full turn away: 240
        // and the -120 asked for are the same heading.
        EXPECT_NEAR(AngleBetween(e.y, yaw), 0.0f, 0.01f);
        EXPECT_NEAR(AngleBetween(e.x, 7.5f), 0.0f, 0.01f);
        EXPECT_NEAR(AngleBetween(e.z, 0.0f), 0.0f, 0.01f);
        EXPECT_EQ(view->transform().position(), rig->transform().position()) << "camera and pivot sit on the rig";
        engine::Destroy(car.root);
        engine::Destroy(&rig->sceneObject());
        Frame();
    }
}

TEST_F(CameraRig, TheChaseViewWidensWithSpeed) {
    vehicletest::Car car = StillCar();
    TORVA_Camera* rig = Rig();
    rig->SetTarget(car.controller);
    // No frame has run since SetTarget, so this value cannot come from easing.
    EXPECT_EQ(view->fieldOfView, 40.0f) << "set at once by the reset";
    struct Case {
        float kmh, fov;
    };
    // The expected field of view is 40 plus 20 times the speed's share of 150 km/h, using the
    // magnitude and stopping at 60. At -30 km/h that is 40 + 20 * 0.2 = 44, and 220 gives the same
    // 60 as 150.
    for (const Case& c : {Case{0.0f, 40.0f}, Case{75.0f, 50.0f}, Case{150.0f, 60.0f}, Case{220.0f, 60.0f},
                          Case{-150.0f, 60.0f}, Case{-30.0f, 44.0f}}) {
        SCOPED_TRACE(c.kmh);
        // 150 frames are 3 seconds. The same rig runs through all the speeds, so each one eases
        // from the value the previous one left.
        Hold(car, c.kmh, 150);
        EXPECT_FLOAT_EQ(rig->targetFieldOfView, c.fov);
        EXPECT_NEAR(view->fieldOfView, c.fov, 0.01f) << "eased to it";
    }
}

TEST_F(CameraRig, AStartRotationOrbitsTheFirstViewOnce) {
    for (float yaw : {0.0f, 30.0f}) {
        SCOPED_TRACE(yaw);
        vehicletest::Car car = StillCar(yaw);
        TORVA_Camera* rig = Rig();
        // Has to be set before SetTarget, which applies it to the first view and clears it. For a
        // vehicle at yaw 30 the view then heads 120 degrees.
        rig->TPSStartRotation = {10.0f, 90.0f, 0.0f};
        rig->SetTarget(car.controller);
        EXPECT_EQ(rig->TPSStartRotation, Vector3::Zero()) << "consumed";
        Frame(30);
        // Pitch 10 plus the chase view's own 7.5, turned 90 degrees from behind the vehicle.
        const Vector3 e = rig->transform().eulerAngles();
        EXPECT_NEAR(AngleBetween(e.x, 17.5f), 0.0f, 0.05f);
        EXPECT_NEAR(AngleBetween(e.y, yaw + 90.0f), 0.0f, 0.05f);
        // A reset later starts from behind again.
        rig->ResetCamera();
        EXPECT_EQ(rig->orbitX, 0.0f);
        EXPECT_EQ(rig->orbitY, 0.0f);
        engine::Destroy(car.root);
        engine::Destroy(&rig->sceneObject());
        Frame();
    }
}

TEST_F(CameraRig, TheOrbitFollowsDragsTheMouseAndThePadAndDropsWhenDrivingFast) {
    engine::InputDevice* pad = Devices().AddGamepad();
    ASSERT_NE(pad, nullptr);
    struct Case {
        const char* name;
        float kmh;
        bool dropped;
    };
    // The speeds lie around the 25 km/h limit: 30 is above it, 20 below. Backing at exactly 25
    // drops the orbit too, so the limit is inclusive and compares the magnitude of the speed.
    const Case cases[] = {{"driving at 30", 30.0f, true}, {"driving at 20", 20.0f, false}, {"backing at 25", -25.0f, true}};
    enum class Source { Drag, Mouse, Pad };
    for (Source source : {Source::Drag, Source::Mouse, Source::Pad}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(static_cast<int>(source));
            vehicletest::Car car = StillCar(20.0f);
            TORVA_Camera* rig = Rig();
            rig->TPSFreeFall = false; // the still car never touches the ground
            // Kept off so that the backing row can share the expected headings of 20 and 50
            // degrees with the two forward rows.
            rig->TPSAutoReverse = false;
            // A drag arrives through OnDrag and works with this on. The mouse and pad cases orbit
            // with no button held, so they need it off.
            rig->useOrbitOnlyHolding = source == Source::Drag;
            rig->SetTarget(car.controller);
            Hold(car, c.kmh, 5);

            // 30 degrees to the right of behind, however it is asked for.
            if (source == Source::Drag) {
                engine::PointerEventData drag;
                drag.delta = {300.0f, 0.0f}; // a tenth of a degree per pixel
                rig->OnDrag(drag);
                Hold(car, c.kmh, 1);
            } else if (source == Source::Mouse) {
                Devices().Set("<Mouse>/delta", engine::Vector2{120.0f, 0.0f}); // a quarter of it, in degrees
                Hold(car, c.kmh, 1);
            } else {
                Devices().Set("<Gamepad>/rightStick", engine::Vector2{1.0f, 0.0f}); // a degree a frame
                Hold(car, c.kmh, 30);
                // Centred by hand, since a stick left over would go on adding a degree every frame
                // and carry the orbit past 30.
                Devices().Set("<Gamepad>/rightStick", engine::Vector2{0.0f, 0.0f});
                Hold(car, c.kmh, 1);
            }
            // orbitX is a heading in the world, not an angle from the vehicle: the view's yaw of
            // 20 plus the 30 asked for makes 50.
            EXPECT_NEAR(rig->orbitX, 20.0f + 30.0f, 0.01f) << "from the yaw the view had";
            // Half a second to ease round, well short of the two seconds after which the orbit may
            // be dropped.
            Hold(car, c.kmh, 25);
            EXPECT_NEAR(AngleBetween(rig->transform().eulerAngles().y, 50.0f), 0.0f, 0.1f);

            // No further orbit input: after two seconds at 25 km/h or faster the view goes back behind.
            Hold(car, c.kmh, 150);
            // A dropped orbit is exactly zero, which here means no orbit and not a heading of
            // zero: the view returns to the vehicle's 20 degrees. At 20 km/h orbitX keeps its 50.
            EXPECT_EQ(rig->orbitX == 0.0f, c.dropped);
            EXPECT_NEAR(AngleBetween(rig->transform().eulerAngles().y, c.dropped ? 20.0f : 50.0f), 0.0f, 0.1f);
            engine::Destroy(car.root);
            engine::Destroy(&rig->sceneObject());
            Frame();
        }
    }
}

TEST_F(CameraRig, LookingBackTurnsTheChaseViewAndWhileReversingTurnsItForwardAgain) {
    struct Case {
        const char* name;
        bool reversing, lookingBack;
        float facing; // the rig's forward along the vehicle's: 1 forward, -1 back
    };
    // Reversing and looking back each turn the view round, so the two together cancel out.
    const Case cases[] = {
        {"driving", false, false, 1.0f},
        {"driving, looking back", false, true, -1.0f},
        {"reversing: looking where it goes", true, false, -1.0f},
        {"reversing, looking back: forward again", true, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vehicletest::Car car = StillCar(45.0f);
        car.gearbox->transmissionType = TORVA_Gearbox::TransmissionType::Manual;
        car.gearbox->reverseGearEngaged = c.reversing;
        TORVA_Camera* rig = Rig();
        rig->TPSFreeFall = false;
        // With the usual pitch of 7.5 degrees the dot product below would reach only cos(7.5) =
        // 0.991 and miss the 0.001 tolerance. Level, it comes to 1 or -1.
        rig->TPSPitch = 0.0f;
        rig->SetTarget(car.controller);
        // The key stays down through all 150 frames, because the view looks back only while it is
        // held. The release further down also runs in rows that pressed nothing, and its frames
        // let the key come up before the next row.
        if (c.lookingBack) Devices().Press("<Keyboard>/b");
        Frame(150);
        EXPECT_EQ(rig->lookBackNow, c.lookingBack);
        EXPECT_EQ(rig->direction, static_cast<int>(c.facing));
        EXPECT_NEAR(Vector3::Dot(rig->transform().forward(), car.root->transform().forward()), c.facing, 1e-3f);
        Devices().Release("<Keyboard>/b");
        engine::Destroy(car.root);
        engine::Destroy(&rig->sceneObject());
        Frame(2);
    }
}

TEST_F(CameraRig, TheMouseWheelBringsTheChaseViewCloserWhenTheRigAsksForIt) {
    for (bool use : {false, true}) {
        SCOPED_TRACE(use);
        vehicletest::Car car = StillCar();
        TORVA_Camera* rig = Rig();
        rig->useZoom = use;
        rig->SetTarget(car.controller);
        Frame(5);
        // How far behind and above the vehicle's offset point the rig sits.
        auto behind = [&] { return car.root->transform().position().z + rig->TPSOffset.z - rig->transform().position().z; };
        auto above = [&] { return rig->transform().position().y - car.root->transform().position().y; };
        EXPECT_NEAR(behind(), 6.5f, 1e-3f);

        Devices().Set("<Mouse>/scroll", engine::Vector2{0.0f, 240.0f}); // two notches away from the player
        Frame(2);
        // Two notches of 120 take off 0.12 each, leaving 0.76 of the distance: 4.94 m behind and
        // 1.14 m above. With useZoom off the same scrolling leaves the factor at 1.
        const float closer = use ? 0.76f : 1.0f;
        EXPECT_NEAR(rig->zoom, closer, 1e-5f);
        EXPECT_NEAR(behind(), 6.5f * closer, 1e-3f);
        EXPECT_NEAR(above(), 1.5f * closer, 1e-3f);

        // Twenty notches the other way would add 2.4 to the 0.76, so the result has to be held at
        // maximumZoom.
        Devices().Set("<Mouse>/scroll", engine::Vector2{0.0f, -120.0f * 20.0f}); // far past the limit
        Frame(2);
        EXPECT_NEAR(rig->zoom, use ? rig->maximumZoom : 1.0f, 1e-5f);
        engine::Destroy(car.root);
        engine::Destroy(&rig->sceneObject());
        Frame();
    }
}

TEST_F(CameraRig, TheTopViewLooksAheadAndZoomsOutWithSpeed) {
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho);
        vehicletest::Car car = StillCar(90.0f);
        car.root->transform().SetPosition({10.0f, 0.0f, 5.0f});
        TORVA_Camera* rig = Rig();
        rig->useOrthoForTopCamera = ortho;
        rig->SetTarget(car.controller);
        // Goes straight to the mode instead of pressing through the cycle.
        rig->ChangeCamera(Mode::TOP);
        Hold(car, 50.0f, 3);
        EXPECT_FLOAT_EQ(rig->targetFieldOfView, 15.0f) << "half way from 10 to 20";
        EXPECT_FLOAT_EQ(rig->topCameraDistanceOffset, 5.0f);
        EXPECT_LT(Vector3::Distance(rig->transform().position(), {15.0f, 0.0f, 5.0f}), 1e-4f) << "5 m ahead (+x)";
        EXPECT_EQ(rig->transform().rotation(), Quaternion::Euler(45.0f, 45.0f, 0.0f));
        // The rig itself stands on the point looked at, and the pivot carries the camera 100 m
        // back along the view. Pitched down 45 degrees, that puts it about 70.7 m above the point.
        EXPECT_EQ(rig->pivot->transform().localPosition(), Vector3(0.0f, 0.0f, -100.0f));
        EXPECT_EQ(view->orthographic, ortho);
        // The size follows the speed in both rows, also when the camera is in perspective and does
        // not use it.
        EXPECT_FLOAT_EQ(view->orthographicSize, 15.0f);
        // Back to the chase view: perspective again, off the top view's pivot offset.
        rig->ChangeCamera(Mode::TPS);
        Frame();
        EXPECT_FALSE(view->orthographic);
        EXPECT_EQ(rig->pivot->transform().localPosition(), Vector3::Zero());
        engine::Destroy(car.root);
        engine::Destroy(&rig->sceneObject());
        Frame();
    }
}

TEST_F(CameraRig, AWallBetweenTheVehicleAndTheViewPullsTheViewInFrontOfIt) {
    vehicletest::Floor();
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall);
        vehicletest::Car car = vehicletest::BuildCar();
        engine::SceneObject* block = nullptr;
        if (wall) {
            // 4 m behind the car's centre: its near face at z = -3.9.
            block = vehicletest::Child(nullptr, "Wall", {0.0f, 2.5f, -4.0f});
            block->AddComponent<engine::BoxCollider>()->SetSize({20.0f, 5.0f, 0.2f});
        }
        TORVA_Camera* rig = Rig();
        rig->SetTarget(car.controller);
        Frame(50);
        EXPECT_EQ(rig->occluded, wall);
        const float z = rig->transform().position().z;
        if (wall) {
            EXPECT_NEAR(z, -3.9f + 0.2f, 0.02f) << "0.2 m off the wall";
        } else {
            EXPECT_LT(z, -6.0f) << "the car's own body is no wall";
        }
        engine::Destroy(car.root);
        engine::Destroy(&rig->sceneObject());
        if (block) engine::Destroy(block);
        Frame();
    }
}

TEST_F(CameraRig, DrivingWithTheCameraAllocatesNothingOnceRunning) {
    vehicletest::Floor();
    vehicletest::Car car = DrivenCar();
    engine::InputDevice* pad = Devices().AddGamepad();
    ASSERT_NE(pad, nullptr);
    TORVA_Camera* rig = Rig();
    // Lets the mouse movement in the measured frames orbit the view without a button held.
    rig->useOrbitOnlyHolding = false;
    rig->TPSDynamic = true;
    rig->SetTarget(car.controller);
    Devices().Press("<Keyboard>/w");
    Devices().Set("<Gamepad>/leftStick", engine::Vector2{0.5f, 0.0f});
    Devices().Set("<Gamepad>/rightStick", engine::Vector2{0.2f, 0.1f});
    Frame(200); // through the first shifts, every list sized
    // A vehicle that never got going would make the count below pass without testing a drive.
    ASSERT_GT(car.controller->speed, 20.0f);
    testsupport::AllocationScope scope;
    for (int i = 0; i < 100; ++i) {
        // The sideways movement runs through 0 to 6, so the input keeps changing. This call is
        // inside the measured scope, so setting the device must not allocate either.
        Devices().Set("<Mouse>/delta", engine::Vector2{static_cast<float>(i % 7), 1.0f});
        Frame();
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}
