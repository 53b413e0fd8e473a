// World-space canvases: panels in the scene that pointers reach through the
// camera's rays and the cameras draw into the 3D view.
#include "UiTestScene.h"

#include "../support/AllocationCounter.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneSerializer.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Moves the camera in its late step, as a camera rig following a car does.
class Rig : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "UiTestRig"; }
    Vector3 position;
    Quaternion rotation = Quaternion::Identity();
    void LateUpdate() override { transform().SetPositionAndRotation(position, rotation); }
};

// The main camera at the origin looking along +z, 90 degrees high on the
// 800 x 600 screen: a world point (x, y, z) in front of it lands at
// (400 + 300 x / z, 300 + 300 y / z), worked out here without the engine.
struct WorldCanvas : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        eye = SceneObject::Create("Eye");
        eye->SetTag("MainCamera");
        camera = eye->AddComponent<Camera>();
        camera->fieldOfView = 90.0f;
    }

    // A panel `size` canvas units large at `position`, a hundred units to the metre.
    SceneObject* MakeWorldCanvas(const std::string& name, Vector3 position, Vector2 size,
                                 Quaternion rotation = Quaternion::Identity()) {
        SceneObject* o = SceneObject::Create(name);
        auto* c = o->AddComponent<Canvas>();
        c->renderMode = Canvas::RenderMode::WorldSpace;
        o->transform().SetPositionAndRotation(position, rotation);
        o->transform().SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
        o->GetComponent<RectTransform>()->SetSizeDelta(size);
        return o;
    }

    // Where the camera at the origin (looking along +z, unturned) shows a world point.
    static Vector2 Seen(const Vector3& p) { return {400.0f + 300.0f * p.x / p.z, 300.0f + 300.0f * p.y / p.z}; }
    // Where it shows a point of a panel given relative to the panel's lower-left corner.
    static Vector2 SeenOn(SceneObject* panel, Vector2 fromLowerLeft) {
        const Rect r = panel->GetComponent<RectTransform>()->rect();
        return Seen(panel->transform().TransformPoint(Vector3(r.xMin() + fromLowerLeft.x, r.yMin() + fromLowerLeft.y, 0)));
    }

    SceneObject* eye = nullptr;
    Camera* camera = nullptr;
};

bool Contains(const std::vector<MeshRenderer*>& list, const MeshRenderer* r) {
    return std::find(list.begin(), list.end(), r) != list.end();
}

} // namespace

// A 2 m x 1 m sign 10 m ahead, with two buttons side by side.
TEST_F(WorldCanvas, PointersReachItThroughTheCameraAndOnlyFromTheFront) {
    SceneObject* sign = MakeWorldCanvas("Sign", {0, 0, 10}, {200, 100});
    SceneObject* left = MakePanel(sign, "Left", {0, 0, 100, 100});
    SceneObject* right = MakePanel(sign, "Right", {100, 0, 100, 100});
    AddRecorder(left, false);
    AddRecorder(right, false);
    Frame();
    // The sign spans x 370..430, y 285..315 on the screen.
    EXPECT_EQ(EventSystem::RaycastAt({385, 300}), left);
    EXPECT_EQ(EventSystem::RaycastAt({415, 312}), right);
    EXPECT_EQ(EventSystem::RaycastAt({432, 300}), nullptr);
    EXPECT_EQ(EventSystem::RaycastAt({415, 317}), nullptr);
    Click({415, 300});
    EXPECT_THAT(EventLog(), ElementsAre("Right.Enter", "Right.Down", "Right.Up", "Right.Click"));
    EXPECT_TRUE(events->IsPointerOverObject(kTouch));

    // Turned 60 degrees about y the right half recedes: the ray meets the
    // panel's own plane, not its shadow on the screen.
    sign->transform().SetRotation(Quaternion::Euler(0, 60, 0));
    Frame();
    const Vector2 rightEdge = SeenOn(sign, {200, 50});
    EXPECT_LT(rightEdge.x, 420.0f);
    EXPECT_EQ(EventSystem::RaycastAt(rightEdge - Vector2(1.5f, 0)), right);
    EXPECT_EQ(EventSystem::RaycastAt(rightEdge + Vector2(1.5f, 0)), nullptr);
    const Vector2 leftEdge = SeenOn(sign, {0, 50});
    EXPECT_EQ(EventSystem::RaycastAt(leftEdge + Vector2(1.5f, 0)), left);
    EXPECT_EQ(EventSystem::RaycastAt(leftEdge - Vector2(1.5f, 0)), nullptr);

    // Seen from behind it takes no pointers; behind the camera neither.
    sign->transform().SetRotation(Quaternion::Euler(0, 180, 0));
    Frame();
    EventLog().clear();
    Click({385, 300});
    Click({415, 300});
    EXPECT_THAT(EventLog(), ElementsAre("Right.Exit")); // the pointer has left it; no presses
    sign->transform().SetRotation(Quaternion::Identity());
    sign->transform().SetPosition({0, 0, -10});
    Frame();
    EXPECT_EQ(EventSystem::RaycastAt({385, 300}), nullptr);

    // Without a camera there is nothing to cast through.
    sign->transform().SetPosition({0, 0, 10});
    eye->SetTag("Untagged");
    EXPECT_EQ(EventSystem::RaycastAt({385, 300}), nullptr);
    // A camera of its own serves without a main one.
    sign->GetComponent<Canvas>()->worldCamera = camera;
    EXPECT_EQ(EventSystem::RaycastAt({385, 300}), left);
}

TEST_F(WorldCanvas, TheNearestTakesThePointerAndScreenCanvasesComeFirst) {
    SceneObject* far = MakeWorldCanvas("Far", {0, 0, 10}, {300, 300});
    SceneObject* farPanel = MakePanel(far, "FarPanel", {0, 0, 300, 300});
    SceneObject* nearby = MakeWorldCanvas("Near", {0, 0, 5}, {100, 100});
    SceneObject* nearPanel = MakePanel(nearby, "NearPanel", {0, 0, 100, 100});
    struct Case {
        const char* name;
        float farZ, nearZ;
        int nearSortOrder;
        SceneObject* expected;
    };
    // Distance decides between world canvases; their sort order does not.
    for (const Case& c : {Case{"near in front", 10, 5, 0, nearPanel}, Case{"near sorted below", 10, 5, -5, nearPanel},
                          Case{"far moved in front", 4, 5, 0, farPanel}}) {
        SCOPED_TRACE(c.name);
        far->transform().SetPosition({0, 0, c.farZ});
        nearby->transform().SetPosition({0, 0, c.nearZ});
        nearby->GetComponent<Canvas>()->sortOrder = c.nearSortOrder;
        Frame();
        EXPECT_EQ(EventSystem::RaycastAt({400, 300}), c.expected);
    }
    // Where only the far one is, past the near one's edge, the far one is hit.
    far->transform().SetPosition({0, 0, 10});
    Frame();
    EXPECT_EQ(EventSystem::RaycastAt(Seen({0.45f, 0.45f, 5})), nearPanel);
    EXPECT_EQ(EventSystem::RaycastAt(Seen({1.2f, 1.2f, 10})), farPanel);

    // A screen canvas over the 3D view is above every world canvas.
    SceneObject* hud = MakeCanvas("HUD", -100);
    SceneObject* hudPanel = MakePanel(hud, "HudPanel", {350, 250, 100, 100});
    EXPECT_EQ(EventSystem::RaycastAt({400, 300}), hudPanel);
}

// A slider on a panel turned away from the camera follows the point of the
// panel under the finger.
TEST_F(WorldCanvas, ASliderFollowsTheFingerAlongATurnedPanel) {
    SceneObject* panel = MakeWorldCanvas("Panel", {0, 0, 6}, {200, 40}, Quaternion::Euler(0, -50, 0));
    SceneObject* track = MakePanel(panel, "Track", {0, 0, 200, 40});
    auto* slider = track->AddComponent<Slider>();
    Frame();
    // Seen from the front at this angle, three quarters along is not three quarters across the screen.
    const Vector2 start = SeenOn(panel, {2, 20}), threeQuarters = SeenOn(panel, {150, 20});
    const Vector2 end = SeenOn(panel, {198, 20});
    const float screenShare = (threeQuarters.x - start.x) / (end.x - start.x);
    EXPECT_GT(std::abs(screenShare - 0.75f), 0.03f);
    DragPath(start, threeQuarters, 8);
    EXPECT_NEAR(slider->normalizedValue(), 0.75f, 0.01f);
    DragPath(threeQuarters, end + Vector2(40, 0), 4); // past the end: clamps
    EXPECT_NEAR(slider->normalizedValue(), 1.0f, 1e-6f);
}

// A drop-down's open list is a nested canvas sorted above the rest: on a
// world panel too it lies over later siblings and takes the pointer first.
TEST_F(WorldCanvas, ADropDownListLiesOverWhatComesAfterIt) {
    // 3 m ahead at a hundred units to the metre, one canvas unit shows as one pixel.
    SceneObject* panel = MakeWorldCanvas("Settings", {0, 0, 3}, {800, 600});
    SceneObject* quality = MakePanel(panel, "Quality", {300, 300, 200, 30});
    auto* dropdown = quality->AddComponent<Dropdown>();
    dropdown->AddOptions({"Low", "Medium", "High", "Ultra"});
    SceneObject* cover = MakePanel(panel, "Cover", {300, 150, 200, 150});
    int coverClicks = 0;
    cover->AddComponent<Button>()->onClick.AddListener([&] { ++coverClicks; });
    Frame();
    Click({400, 315});
    ASSERT_TRUE(dropdown->IsExpanded());
    Click({400, 300.0f - 2.0f - 15.0f - 30.0f * 2}); // the third item, over the cover
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(coverClicks, 0);
    Click({400, 200});
    EXPECT_EQ(coverClicks, 1);
}

// The vehicle camera moves in its late step; a billboard still faces it in
// that frame, and what the cameras draw sits where the canvas is.
TEST_F(WorldCanvas, ABillboardFacesTheCameraAsItWasDrawn) {
    SceneObject* label = MakeWorldCanvas("Label", {0, 2, 10}, {100, 30});
    label->GetComponent<Canvas>()->billboard = true;
    SceneObject* text = MakePanel(label, "Name", {0, 0, 100, 30});
    Destroy(text->GetComponent<Image>());
    text->AddComponent<Text>()->text = "Player";
    AddRecorder(text, false);
    auto* rig = eye->AddComponent<Rig>();
    Frame();
    for (float angle : {0.0f, 30.0f, -45.0f}) {
        SCOPED_TRACE(angle);
        // The camera circles the label at 10 m, looking at it.
        const Quaternion turn = Quaternion::Euler(0, angle, 0);
        rig->position = Vector3(0, 2, 10) - turn * Vector3(0, 0, 10);
        rig->rotation = turn;
        Frame();
        const Canvas* canvas = label->GetComponent<Canvas>();
        EXPECT_LT(Quaternion::Angle(label->transform().rotation(), turn), 0.01f);
        const MeshRenderer* drawn = canvas->worldRenderer();
        ASSERT_NE(drawn, nullptr);
        EXPECT_LT(Quaternion::Angle(drawn->transform().rotation(), turn), 0.01f);
        EXPECT_TRUE(drawn->transform().position().ExactlyEquals(label->transform().position()));
        // Facing the camera, the label is on the screen's centre line and takes the pointer there.
        EXPECT_EQ(EventSystem::RaycastAt({400, 300}), text);
    }
}

// Drawn by the cameras: a mesh in the canvas's own space on the canvas's
// layer, one sub-mesh per texture, culled like any other renderer.
TEST_F(WorldCanvas, TheCamerasDrawItsMeshOnItsLayer) {
    RenderSystem render; // the null renderer: culling and batching still run
    engine->AddSystem(&render);
    SceneObject* sign = MakeWorldCanvas("Sign", {0, 0, 10}, {200, 100});
    sign->SetLayer(5);
    MakePanel(sign, "Back", {0, 0, 200, 100}, Color(0.1f, 0.2f, 0.3f, 1));
    SceneObject* icon = MakePanel(sign, "Icon", {150, 25, 50, 50});
    auto texture = std::make_shared<Texture2D>(4, 4, "Icon");
    std::unique_ptr<Sprite> sprite = Sprite::Create(texture);
    icon->GetComponent<Image>()->SetSprite(sprite.get());
    SceneObject* label = MakePanel(sign, "Label", {0, 0, 140, 100});
    Destroy(label->GetComponent<Image>());
    auto* text = label->AddComponent<Text>();
    text->text = "40 km/h";
    text->fontSize = 30;
    const std::size_t roots = Scene::Current().roots().size();
    Frame(3);

    const Canvas* canvas = sign->GetComponent<Canvas>();
    const Mesh* mesh = canvas->worldMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(canvas->worldGraphics(), 3);
    // Canvas units around the pivot, y up: the back covers -100..100 x -50..50.
    EXPECT_NEAR(mesh->bounds().Min().x, -100.0f, 1e-3f);
    EXPECT_NEAR(mesh->bounds().Max().x, 100.0f, 1e-3f);
    EXPECT_NEAR(mesh->bounds().Min().y, -50.0f, 1e-3f);
    EXPECT_NEAR(mesh->bounds().Max().y, 50.0f, 1e-3f);
    // Back (atlas white), icon (its texture), label (atlas glyphs): three runs in drawing order.
    ASSERT_EQ(mesh->subMeshCount(), 3);
    const MeshRenderer* drawn = canvas->worldRenderer();
    ASSERT_NE(drawn, nullptr);
    const std::vector<const Material*>& materials = drawn->drawMaterials();
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_EQ(materials[1]->mainTexture(), texture.get());
    EXPECT_EQ(materials[0]->mainTexture(), materials[2]->mainTexture()); // the font atlas
    EXPECT_EQ(materials[0]->shader().name(), "Unlit/Transparent");
    EXPECT_EQ(drawn->sceneObject().layer(), 5);
    EXPECT_TRUE(Contains(MeshRenderer::enabledRenderers(), drawn));
    // The game's scene does not see it, nor do screen canvases count it.
    EXPECT_EQ(Scene::Current().roots().size(), roots);
    EXPECT_EQ(ui.lastFrame().canvases, 0);
    EXPECT_EQ(ui.lastFrame().worldCanvases, 1);
    const int batches = render.renderer().stats().batches;
    EXPECT_EQ(batches, 3);

    // A camera that leaves its layer out does not draw it.
    camera->cullingMask = ~(1 << 5);
    Frame();
    EXPECT_EQ(render.renderer().stats().batches, 0);
    camera->cullingMask = -1;

    // Switched off, the cameras stop drawing it at once.
    sign->SetActive(false);
    EXPECT_FALSE(Contains(MeshRenderer::enabledRenderers(), drawn));
    Frame();
    EXPECT_EQ(render.renderer().stats().batches, 0);
    sign->SetActive(true);
    Frame();
    EXPECT_EQ(render.renderer().stats().batches, 3);
    engine->RemoveSystem(&render);
}

// Copies and data see only the canvas's own fields: a copy draws its own mesh.
TEST_F(WorldCanvas, ACopyLoadsAsAWorldCanvasAndDrawsItsOwnMesh) {
    const auto entry = nlohmann::ordered_json::parse(R"({
      "name": "Dash", "transform": {"position": {"x": 0, "y": 0, "z": 10}, "scale": {"x": 0.01, "y": 0.01, "z": 0.01}},
      "components": [{"type": "Canvas", "renderMode": 1, "billboard": false},
                     {"type": "RectTransform", "sizeDelta": {"x": 200, "y": 100}}],
      "children": [{"name": "Gauge", "components": [
        {"type": "RectTransform", "anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 1, "y": 1}, "sizeDelta": {"x": 0, "y": 0}},
        {"type": "Image", "color": {"r": 1, "g": 0, "b": 0, "a": 1}}]}]})");
    SceneObject* dash = SceneSerializer::BuildTree(Scene::Current(), entry, "dash.json");
    ASSERT_NE(dash, nullptr);
    Frame();
    EXPECT_FALSE(Log::TailContains("expected"));
    EXPECT_TRUE(dash->transform().position().ExactlyEquals(Vector3(0, 0, 10))); // not fitted to the screen
    SceneObject* gauge = &dash->transform().Find("Gauge")->sceneObject();
    EXPECT_EQ(EventSystem::RaycastAt({400, 300}), gauge);

    SceneObject* copy = SceneSerializer::Copy(*dash, Scene::Current());
    copy->transform().SetPosition({0, 0, 5});
    Frame();
    EXPECT_EQ(copy->components().size(), dash->components().size());
    const Canvas* a = dash->GetComponent<Canvas>();
    const Canvas* b = copy->GetComponent<Canvas>();
    ASSERT_NE(b->worldRenderer(), nullptr);
    EXPECT_NE(a->worldRenderer(), b->worldRenderer());
    EXPECT_NE(a->worldMesh(), b->worldMesh());
    EXPECT_TRUE(b->worldRenderer()->transform().position().ExactlyEquals(Vector3(0, 0, 5)));
    EXPECT_EQ(EventSystem::RaycastAt({400, 300}), &copy->transform().Find("Gauge")->sceneObject()); // nearer
}

// A dashboard readout in the world, its needle turning and its camera moving
// every frame: once warmed up, nothing is allocated.
TEST_F(WorldCanvas, SteadyFramesAllocateNothing) {
    RenderSystem render;
    engine->AddSystem(&render);
    SceneObject* dash = MakeWorldCanvas("Dash", {0, 0, 3}, {200, 100});
    dash->GetComponent<Canvas>()->billboard = true;
    SceneObject* gauge = MakePanel(dash, "Gauge", {10, 10, 80, 80});
    gauge->GetComponent<Image>()->imageType = Image::Type::Filled;
    gauge->GetComponent<Image>()->fillMethod = Image::FillMethod::Radial360;
    SceneObject* needle = MakePanel(gauge, "Needle", {38, 40, 4, 40});
    needle->GetComponent<RectTransform>()->SetPivot({0.5f, 0.0f});
    SceneObject* label = MakePanel(dash, "Speed", {100, 10, 100, 80});
    Destroy(label->GetComponent<Image>());
    label->AddComponent<Text>()->text = "88";
    auto* rig = eye->AddComponent<Rig>();
    auto frame = [&](int i) {
        const float t = static_cast<float>(i % 60) / 60.0f;
        gauge->GetComponent<Image>()->fillAmount = t;
        needle->transform().SetLocalEulerAngles({0, 0, -270.0f * t});
        rig->rotation = Quaternion::Euler(0, 20.0f * std::sin(6.28f * t), 0);
        EventSystem::SubmitPointer(EventSystem::kMousePointerId, {380.0f + 40.0f * t, 300.0f}, false);
        Frame();
    };
    for (int i = 0; i < 120; ++i) frame(i);
    testsupport::AllocationScope scope;
    for (int i = 120; i < 240; ++i) frame(i);
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_EQ(dash->GetComponent<Canvas>()->worldGraphics(), 3);
    engine->RemoveSystem(&render);
}
