// The showroom camera's orbit around a displayed vehicle, and the screen area
// whose drags turn it, touched through the real UI event system on an
// 800 x 600 screen.
#include "DriveFixture.h"

#include "support/AllocationCounter.h"

#include "platform/core/SceneSerializer.h"
#include "platform/core/Transform.h"
#include "platform/math/Quaternion.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DeveloperOverlay.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "vehicle/camera/TORVA_ShowroomCamera.h"
#include "vehicle/input/TORVA_UI_MobileDrag.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using engine::Quaternion;
using engine::Vector3;

constexpr const char* kNoTarget = "Camera target not found!";

// Each test builds its own camera, and where needed its own drag area, then steps frames of 0.02 s
// and compares the camera's orbit fields or pose with hand-worked values. The pointer state is
// shared by the whole process, so it is cleared both before and after a test; a finger left down
// by one test would otherwise still be down in the next.
class ShowroomCamera : public DriveFixture {
protected:
    // Set in the constructor because the test framework runs that before SetUp, so the flag is
    // already in place when the base fixture sets itself up.
    ShowroomCamera() { withUi = true; }
    void SetUp() override {
        engine::Screen::SetSize(800, 600);
        engine::DeveloperOverlay::SetVisible(false);
        engine::EventSystem::ResetPointerInput();
        DriveFixture::SetUp();
        engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        // The podium stands away from the origin, so an orbit that left out the target's position
        // would miss the expected poses by 20 on z.
        podium = vehicletest::Child(nullptr, "Podium", {0.0f, 0.0f, 20.0f});
    }
    void TearDown() override {
        engine::EventSystem::ResetPointerInput();
        DriveFixture::TearDown();
    }
    // A camera orbiting the podium that jumps to its pose and turns only when told.
    TORVA_ShowroomCamera* Camera(bool active = true) {
        engine::SceneObject* o = engine::SceneObject::Create("ShowroomCamera");
        // The object is switched off before the component is added, so with active false the
        // camera never spends a moment on an active object.
        o->SetActive(active);
        auto* camera = o->AddComponent<TORVA_ShowroomCamera>();
        camera->target = podium;
        // Without smoothing, a single frame puts the camera on its final pose. Without its own
        // rotation, orbitX changes only through a test or a drag, which lets the tests compare
        // exact angles.
        camera->smooth = false;
        camera->orbitingNow = false;
        return camera;
    }
    // A drag area over the whole screen.
    TORVA_UI_MobileDrag* DragArea() {
        engine::SceneObject* canvas = engine::SceneObject::Create("MobileCanvas");
        canvas->AddComponent<engine::Canvas>();
        engine::SceneObject* o = vehicletest::Child(canvas, "DragArea");
        auto* rt = o->AddComponent<engine::RectTransform>();
        // Anchors at opposite corners with no extra size stretch the rectangle over its parent, so
        // the fixed pixel positions used by the tests all fall inside it.
        rt->SetAnchors(engine::Vector2::Zero(), engine::Vector2::One());
        rt->SetSizeDelta(engine::Vector2::Zero());
        o->AddComponent<engine::Image>();
        return o->AddComponent<TORVA_UI_MobileDrag>();
    }
    // A finger pressed mid-screen, moved 30 pixels right (past the drag
    // threshold) and then 20 down, and lifted.
    void Swipe() {
        // Each position gets its own frame, so the press and the two moves arrive as separate
        // steps: nothing, then +30 on x, then -20 on y. Screen y grows upward here, so going from
        // 300 to 280 is a move down.
        for (engine::Vector2 p : {engine::Vector2{400, 300}, engine::Vector2{430, 300}, engine::Vector2{430, 280}}) {
            engine::EventSystem::SubmitPointer(0, p, true);
            Frame();
        }
        // Lifted at the last position, so the release adds no movement of its own.
        engine::EventSystem::SubmitPointer(0, {430, 280}, false);
        Frame();
    }

    engine::SceneObject* podium = nullptr;
};

} // namespace

// Only an angle beyond a full turn is wrapped, and then the result is held between 5 and 35. So
// 400 becomes 40 and ends at 35, while -350 is not wrapped to 10 but goes straight to the floor of
// 5. The camera writes the corrected value back to orbitY, which is what is read here.
TEST_F(ShowroomCamera, ThePitchWrapsOnceAndStaysInItsBand) {
    TORVA_ShowroomCamera* camera = Camera();
    struct Case {
        float orbitY, expected;
    };
    const Case cases[] = {
        {400.0f, 35.0f},  // wraps to 40, above the band
        {370.0f, 10.0f},  // wraps into the band
        {20.0f, 20.0f},
        {0.0f, 5.0f},     // the starting pitch is the band's floor
        {-350.0f, 5.0f},
        {-400.0f, 5.0f},  // wraps to -40, below the band
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orbitY);
        camera->orbitY = c.orbitY;
        Frame();
        EXPECT_FLOAT_EQ(camera->orbitY, c.expected);
    }
}

TEST_F(ShowroomCamera, ItCirclesTheTargetAtItsDistanceAndLooksAtIt) {
    TORVA_ShowroomCamera* camera = Camera();
    camera->orbitX = 90.0f;
    camera->orbitY = 30.0f;
    Frame();
    const engine::Transform& pose = camera->transform();
    // Yawed a quarter turn, the camera sits on the target's -x side, 8 m off, raised by the pitch.
    const float d = 8.0f;
    // With the default distance of 8, a pitch of 30 degrees gives a height of 8 x 0.5 = 4 and a
    // horizontal distance of 8 x 0.866 = 6.93. The expected position is therefore about (-6.93, 4,
    // 20).
    const float s = std::sin(30.0f * 3.14159265f / 180.0f), k = std::cos(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(pose.position().x, -d * k, 1e-4f);
    EXPECT_NEAR(pose.position().y, d * s, 1e-4f);
    EXPECT_NEAR(pose.position().z, 20.0f, 1e-4f);
    const Vector3 towardTarget = (podium->transform().position() - pose.position()).Normalized();
    // The dot product of two unit vectors is 1 only when they point the same way, so this checks
    // the view direction without comparing angles.
    EXPECT_NEAR(Vector3::Dot(pose.forward(), towardTarget), 1.0f, 1e-5f);
}

TEST_F(ShowroomCamera, SmoothingEasesAFifthOfTheWayEachFrameAtFiftyFramesASecond) {
    TORVA_ShowroomCamera* camera = Camera();
    camera->smooth = true;
    camera->orbitY = 20.0f;
    const Quaternion goal = Quaternion::Euler(20.0f, 0.0f, 0.0f);
    // The camera hangs 8 behind the target and is then pitched: (0, 2.74, -7.52) plus the podium
    // gives about (0, 2.74, 12.48). The first frame should cover a fifth of that, about (0, 0.55,
    // 2.50).
    const Vector3 goalPosition = goal * Vector3{0.0f, 0.0f, -8.0f} + podium->transform().position();
    Frame(); // 0.02 s x 10
    EXPECT_NEAR((camera->transform().position() - goalPosition * 0.2f).Magnitude(), 0.0f, 1e-4f)
        << "from the origin a fifth of the way";
    // Each frame leaves 0.8 of the remaining way, so after 200 more the rest is far below the
    // tolerance.
    Frame(200);
    EXPECT_NEAR((camera->transform().position() - goalPosition).Magnitude(), 0.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(camera->transform().rotation(), goal), 0.0f, 0.05f);
}

TEST_F(ShowroomCamera, ItTurnsOnItsOwnUntilToldNotTo) {
    TORVA_ShowroomCamera* camera = Camera();
    camera->ToggleAutoRotation(true);
    Frame(50); // one second at 5 degrees per second
    EXPECT_NEAR(camera->orbitX, 5.0f, 1e-4f);
    camera->ToggleAutoRotation(false);
    // A second stretch of the same length would add another 5 degrees if the rotation were still
    // on.
    Frame(50);
    EXPECT_NEAR(camera->orbitX, 5.0f, 1e-4f);
}

TEST_F(ShowroomCamera, WithoutATargetItWarnsOnceAndSwitchesItselfOff) {
    TORVA_ShowroomCamera* camera = Camera();
    camera->target = nullptr;
    // Five frames rather than one: a camera that stayed enabled would have the chance to repeat
    // its warning.
    Frame(5);
    EXPECT_EQ(engine::Log::CountInTail(kNoTarget), 1u);
    EXPECT_FALSE(camera->enabled());
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

TEST_F(ShowroomCamera, ItKeepsTheSceneSuppliedWithAnInputManager) {
    Camera();
    Frame();
    // Neither Camera() nor this test adds an input manager.
    EXPECT_NE(engine::Scene::Current().FindFirstActive<TORVA_InputManager>(), nullptr);
}

// The area looks up its camera when it is created and keeps the link, even to a camera on an
// inactive object. The drag then changes the orbit angles directly, so a hidden camera already has
// the new angles when it is shown.
TEST_F(ShowroomCamera, ADragOnTheAreaTurnsTheShowroomCameraActiveOrNot) {
    struct Case {
        const char* name;
        bool active;
    };
    for (const Case& c : {Case{"switched on", true}, Case{"switched off, as a menu keeps it until shown", false}}) {
        SCOPED_TRACE(c.name);
        TORVA_ShowroomCamera* camera = Camera(c.active);
        camera->orbitX = 10.0f;
        camera->orbitY = 20.0f;
        TORVA_UI_MobileDrag* area = DragArea(); // made after the camera, so it finds it
        // Checked before the swipe, so that a missing link is reported as such and not as wrong
        // angles.
        ASSERT_EQ(area->showroomCamera.Get(), camera);
        Swipe();
        // 30 pixels right and 20 down at drag speed 10: 6 degrees of yaw, 4 of pitch up.
        EXPECT_NEAR(camera->orbitX, 16.0f, 1e-4f);
        // Each pixel counts drag speed x 0.02 degrees, so 20 pixels give 20 x 10 x 0.02 = 4. The
        // result of 24 lies inside the pitch band and is not cut off.
        EXPECT_NEAR(camera->orbitY, 24.0f, 1e-4f);
        engine::Destroy(&camera->sceneObject());
        engine::Destroy(&area->sceneObject());
        // Destroyed objects leave with the next frame. Without it, the second case's area could
        // find the first case's camera.
        Frame();
    }
}

TEST_F(ShowroomCamera, OrbitingAndDraggingAllocateNothingOnceRunning) {
    TORVA_ShowroomCamera* camera = Camera();
    camera->smooth = true;
    camera->orbitingNow = true;
    DragArea();
    engine::EventSystem::SubmitPointer(0, {400, 300}, true);
    // The first frames may allocate for one-time setup and the start of the press, so counting
    // begins only after them.
    Frame(10);
    testsupport::AllocationScope scope;
    for (int i = 0; i < 100; ++i) {
        // The finger runs from 400 to 517 in steps of 3 and then jumps back to 400, so from the
        // second pass on it moves in each frame.
        engine::EventSystem::SubmitPointer(0, {400.0f + static_cast<float>(i % 40) * 3.0f, 300.0f}, true);
        Frame();
    }
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_GT(camera->orbitX, 10.0f) << "the drags reached the camera";
}

TEST_F(ShowroomCamera, ADragWithoutAShowroomCameraDoesNothing) {
    TORVA_UI_MobileDrag* area = DragArea();
    TORVA_ShowroomCamera* late = Camera(); // made after the area: not its camera
    EXPECT_EQ(area->showroomCamera.Get(), nullptr);
    // The swipe comes after the camera exists, so this also shows that the area does not search
    // again when a drag starts.
    Swipe();
    EXPECT_EQ(late->orbitX, 0.0f);
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

// As a showroom scene lays them out: the drag area first, the camera switched
// off further down, the displayed vehicle's podium last.
TEST_F(ShowroomCamera, ASceneFileWiresTheDragAreaToItsCamera) {
    const auto scene = nlohmann::ordered_json::parse(R"({"type": "Scene", "objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "DragArea", "components": [
          {"type": "RectTransform", "anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 1, "y": 1},
           "sizeDelta": {"x": 0, "y": 0}},
          {"type": "Image"},
          {"type": "TORVA_UI_MobileDrag"}]}]},
      {"name": "Camera", "active": false, "components": [
        {"type": "TORVA_ShowroomCamera", "target": {"path": "Stand"}, "distance": 6, "orbitingNow": false,
         "smooth": false, "dragSpeed": 5, "orbitY": 20}]},
      {"name": "Stand", "transform": {"position": {"x": 0, "y": 0, "z": 5}}}]})");
    // The result counts the three top-level objects; DragArea is a child of Canvas and is not
    // included.
    ASSERT_EQ(engine::SceneSerializer::BuildScene(engine::Scene::Current(), scene, "showroom"), 3);
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
    auto* area = engine::Scene::Current().FindFirstActive<TORVA_UI_MobileDrag>();
    ASSERT_NE(area, nullptr);
    TORVA_ShowroomCamera* camera = area->showroomCamera.Get();
    ASSERT_NE(camera, nullptr);
    // Stand comes after the camera in the file, so the path can only be resolved once the later
    // objects exist too. The same goes for the area's link to a camera listed below it.
    EXPECT_EQ(camera->target.Get(), engine::Scene::Current().FindObject("Stand"));
    Swipe();
    // Half the default drag speed gives half the turn: 30 x 5 x 0.02 = 3 degrees of yaw, and 20 x
    // 5 x 0.02 = 2 degrees on top of the stored pitch of 20.
    EXPECT_NEAR(camera->orbitX, 3.0f, 1e-4f);
    EXPECT_NEAR(camera->orbitY, 22.0f, 1e-4f);
    // Only an active camera takes up its pose, so it is switched on before its distance of 6 to
    // the stand is measured.
    camera->sceneObject().SetActive(true);
    Frame();
    EXPECT_NEAR((camera->transform().position() - Vector3{0.0f, 0.0f, 5.0f}).Magnitude(), 6.0f, 1e-4f);
}
