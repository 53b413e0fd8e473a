// The developer overlay driven by a synthesised mouse: F1, picking an object, editing its fields,
// switching debug lines on and seeing where they land.
#include "UiTestScene.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeveloperOverlay.h"
#include "platform/ui/EventSystem.h"

#include <imgui.h>

using namespace engine;

namespace {

class Tuning : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "UiTestTuning"; }
    float grip = 1.0f;
    bool abs = true;
    int gear = 2;
    std::string label = "car";
    Vector3 offset{1, 2, 3};
    Color tint{1, 0, 0, 1};
    AnimationCurve curve = AnimationCurve::FromPoints({{0.0f, 1.0f}, {1.0f, 2.0f}});
    void Describe(FieldVisitor& v) override {
        Visit(v, "grip", grip);
        Visit(v, "abs", abs);
        Visit(v, "gear", gear);
        Visit(v, "label", label);
        Visit(v, "offset", offset);
        Visit(v, "tint", tint);
        Visit(v, "curve", curve);
    }
};

struct Overlay : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        Screen::SetSize(1280, 1000);
        car = SceneObject::Create("Car");
        tuning = car->AddComponent<Tuning>();
        SceneObject::Create("Other");
        ui.SubmitKey(UiSystem::Key::F1, true);
        ui.SubmitKey(UiSystem::Key::F1, false);
        ui.overlay().Inspect(car);
        Frame(2);
    }
    Vector2 Where(const char* path) {
        Rect r;
        EXPECT_TRUE(ui.overlay().FieldRect(path, r)) << path;
        return r.center();
    }
    // The mouse goes there, presses, lets go: three frames, as a hand would.
    void MouseClick(Vector2 p) {
        Hover(p, EventSystem::kMousePointerId);
        DragTo(p, EventSystem::kMousePointerId);
        Release(p, EventSystem::kMousePointerId);
    }
    SceneObject* car = nullptr;
    Tuning* tuning = nullptr;
};

} // namespace

TEST_F(Overlay, F1TogglesTheWindow) {
    EXPECT_TRUE(DeveloperOverlay::IsVisible());
    const int withOverlay = ui.lastFrame().vertices;
    EXPECT_GT(withOverlay, 1000);
    ui.SubmitKey(UiSystem::Key::F1, true);
    ui.SubmitKey(UiSystem::Key::F1, true); // a held key repeats: still one toggle
    ui.SubmitKey(UiSystem::Key::F1, false);
    Frame();
    EXPECT_FALSE(DeveloperOverlay::IsVisible());
    EXPECT_EQ(ui.lastFrame().vertices, 0);
    DeveloperOverlay::Toggle();
    Frame();
    EXPECT_TRUE(DeveloperOverlay::IsVisible());
}

TEST_F(Overlay, EditsFieldsInPlace) {
    // A checkbox.
    MouseClick(Where("UiTestTuning/abs"));
    EXPECT_FALSE(tuning->abs);

    // A drag field: held and pulled to the right.
    const Vector2 grip = Where("UiTestTuning/grip");
    Hover(grip, EventSystem::kMousePointerId);
    DragTo(grip, EventSystem::kMousePointerId);
    for (int i = 1; i <= 5; ++i) DragTo(grip + Vector2(10.0f * i, 0), EventSystem::kMousePointerId);
    Release(grip + Vector2(50, 0), EventSystem::kMousePointerId);
    EXPECT_GT(tuning->grip, 1.2f);

    // A string: click into it, type, the field follows.
    MouseClick(Where("UiTestTuning/label") + Vector2(60, 0));
    ui.SubmitText("go");
    Frame();
    ui.SubmitKey(UiSystem::Key::Enter, true);
    Frame();
    ui.SubmitKey(UiSystem::Key::Enter, false);
    Frame();
    EXPECT_EQ(tuning->label, "cargo");
}

TEST_F(Overlay, VectorsAndColoursAreOneWidgetAndCurvesOnlyShow) {
    Rect r;
    EXPECT_TRUE(ui.overlay().FieldRect("UiTestTuning/offset", r));
    EXPECT_FALSE(ui.overlay().FieldRect("UiTestTuning/offset/x", r));
    EXPECT_TRUE(ui.overlay().FieldRect("UiTestTuning/tint", r));
    EXPECT_FALSE(ui.overlay().FieldRect("UiTestTuning/tint/r", r));

    // Open the curve: its keys are listed, and pulling on one changes nothing.
    MouseClick(Where("UiTestTuning/curve"));
    const Vector2 key = Where("UiTestTuning/curve/1");
    Hover(key, EventSystem::kMousePointerId);
    DragTo(key, EventSystem::kMousePointerId);
    DragTo(key + Vector2(40, 0), EventSystem::kMousePointerId);
    Release(key + Vector2(40, 0), EventSystem::kMousePointerId);
    ASSERT_EQ(tuning->curve.Length(), 2);
    EXPECT_EQ(tuning->curve.Keys()[1].value, 2.0f);
}

TEST_F(Overlay, PicksObjectsFromTheSceneAndKeepsTheMouseFromTheGame) {
    MouseClick(Where("objects/Other"));
    ASSERT_NE(ui.overlay().inspected(), nullptr);
    EXPECT_EQ(ui.overlay().inspected()->name(), "Other");
    Rect r;
    EXPECT_FALSE(ui.overlay().FieldRect("UiTestTuning/abs", r));

    // A game button under the window does not hear clicks meant for the window.
    SceneObject* canvas = MakeCanvas("Canvas");
    const Vector2 onWindow = Where("objects/Car");
    SceneObject* under = MakePanel(canvas, "Under", {onWindow.x - 50, onWindow.y - 20, 100, 40});
    int clicks = 0;
    under->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    MouseClick(Where("objects/Car"));
    EXPECT_EQ(ui.overlay().inspected(), car);
    EXPECT_EQ(clicks, 0);
    // With the overlay hidden the same clicks reach it.
    DeveloperOverlay::SetVisible(false);
    Frame();
    MouseClick(onWindow);
    EXPECT_EQ(clicks, 1);
}

namespace {

// Whether the frame's draw lists hold a vertex within a pixel and a half of
// `p` (screen pixels, y up), as a drawn line's end leaves one.
bool DrawnNear(UiSystem& ui, Vector2 p) {
    ImDrawData* data = ui.drawData();
    if (!data) return false;
    const float y = ImGui::GetIO().DisplaySize.y - p.y;
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if (std::abs(v.pos.x - p.x) <= 1.5f && std::abs(v.pos.y - y) <= 1.5f) return true;
    return false;
}

testing::AssertionResult Near(Vector2 got, Vector2 want, float tolerance = 0.01f) {
    if (std::abs(got.x - want.x) <= tolerance && std::abs(got.y - want.y) <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << got.x << ", " << got.y << ") is not (" << want.x << ", " << want.y << ")";
}

} // namespace

// A system feeds world-space lines; the overlay shows them, once switched on,
// projected through the main camera. The camera sits at the origin looking
// along +z with a 90 degree view on a 1280 x 1000 screen, so a point (x, y, z)
// lands at (640 + 500 x / z, 500 + 500 y / z).
TEST_F(Overlay, DebugLinesFromASourceAreProjectedThroughTheMainCamera) {
    SceneObject* eye = SceneObject::Create("Eye");
    eye->SetTag("MainCamera");
    auto* camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 90.0f;
    camera->nearClipPlane = 0.5f;
    const Color red(1, 0, 0, 1);
    int calls = 0;
    ui.overlay().AddLineSource("Probe", [&](std::vector<DebugLine>& out) {
        ++calls;
        out.push_back({Vector3(-1, 0, 10), Vector3(1, 1, 10), red});
        out.push_back({Vector3(2, 0, 10), Vector3(2, 0, -10), red}); // passes behind the eye
        out.push_back({Vector3(0, 0, -1), Vector3(1, 0, -5), red});  // wholly behind it
    });
    Frame();
    EXPECT_EQ(calls, 0); // off until asked for
    EXPECT_TRUE(ui.overlay().drawnLines().empty());

    MouseClick(Where("lines/Probe"));
    EXPECT_TRUE(ui.overlay().LinesShown("Probe"));
    const std::vector<DrawnDebugLine>& drawn = ui.overlay().drawnLines();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(Near(drawn[0].a, {590, 500}));
    EXPECT_TRUE(Near(drawn[0].b, {690, 550}));
    EXPECT_TRUE(DrawnNear(ui, {590, 500}));
    EXPECT_TRUE(DrawnNear(ui, {690, 550}));
    // Cut where it crosses the near plane (z = 0.5): still to the right, not mirrored.
    EXPECT_TRUE(Near(drawn[1].a, {740, 500}));
    EXPECT_TRUE(Near(drawn[1].b, {640 + 500 * 2 / 0.5f, 500}, 0.5f));

    // The camera turns round: what was in front is now behind, and the other way.
    eye->transform().SetRotation(Quaternion::Euler(0, 180, 0));
    Frame();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(Near(drawn[1].a, {640, 500}, 0.05f));
    EXPECT_TRUE(Near(drawn[1].b, {540, 500}, 0.05f)); // +x is now on the left
    // Switched off again, and with no main camera, nothing is drawn.
    ui.overlay().SetLinesShown("Probe", false);
    Frame();
    EXPECT_TRUE(drawn.empty());
    ui.overlay().SetLinesShown("Probe", true);
    eye->SetTag("Untagged");
    Frame();
    EXPECT_TRUE(drawn.empty());
}
