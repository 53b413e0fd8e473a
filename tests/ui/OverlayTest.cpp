// The developer overlay driven by a synthesised mouse: F1, picking an object, editing its fields.
#include "UiTestScene.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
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
