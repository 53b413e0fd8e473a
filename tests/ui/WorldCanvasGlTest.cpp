// A world-space canvas drawn by a camera on GL: in the 3D view, hidden by
// what stands in front of it and covering what stands behind it.
#include "../render/GlTestContext.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/Screenshot.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace engine;

namespace {

bool IsRed(Pixel p) { return p.r > 200 && p.g < 40 && p.b < 40; }
bool IsGreen(Pixel p) { return p.g > 200 && p.r < 40 && p.b < 40; }
bool IsBlue(Pixel p) { return p.b > 200 && p.r < 40 && p.g < 40; }
bool IsWhite(Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; }

// Flat colour whatever the light: black albedo, the colour as emission.
std::shared_ptr<Material> Glow(const Color& c) {
    auto m = std::make_shared<Material>("Lit", "Glow");
    m->SetColor(Color::Black());
    m->EnableKeyword("_EMISSION");
    m->SetColor("_EmissionColor", c);
    return m;
}

SceneObject* Box(const char* name, Vector3 centre, Vector3 size, const Color& c) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().SetPosition(centre);
    o->AddComponent<MeshFilter>()->SetSharedMesh(MeshBuilder::Box(size));
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(Glow(c));
    return o;
}

} // namespace

// A red sign 2 m x 1 m, 5 m ahead, with a white label on its right half; a
// green block 3 m ahead hides its left half; a blue block 8 m ahead stands
// behind its right half and shows above it.
TEST(WorldCanvasGl, DrawnIntoTheViewWithDepth) {
    std::unique_ptr<Renderer> renderer = GlTestContext::NewRenderer();
    if (!renderer) GTEST_SKIP() << "no GL 3.3 context";
    RenderSettings::Reset();
    RenderSettings::fog().enabled = false;
    QualitySettings::Reset();
    Log::ClearTail();
    constexpr int kWidth = 160, kHeight = 120;
    Screen::SetSize(kWidth, kHeight);
    {
        UiSystem ui;
        Engine engine;
        RenderSystem render(renderer.get());
        engine.AddSystem(&render);
        engine.AddSystem(&ui);

        SceneObject* eye = SceneObject::Create("Eye");
        eye->SetTag("MainCamera");
        Camera* camera = eye->AddComponent<Camera>();
        camera->fieldOfView = 60.0f;
        camera->clearFlags = ClearFlags::SolidColor;
        camera->backgroundColor = Color::Black();

        Box("Front", {-0.5f, 0, 3}, {1, 1, 1}, Color(0, 1, 0));
        Box("Behind", {0.5f, 0, 8}, {2, 2, 1}, Color(0, 0, 1));

        SceneObject* sign = SceneObject::Create("Sign");
        auto* canvas = sign->AddComponent<Canvas>();
        canvas->renderMode = Canvas::RenderMode::WorldSpace;
        sign->transform().SetPosition({0, 0, 5});
        sign->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
        sign->GetComponent<RectTransform>()->SetSizeDelta({200, 100});
        SceneObject* face = SceneObject::Create("Face");
        face->transform().SetParent(&sign->transform(), false);
        auto* faceRect = face->AddComponent<RectTransform>();
        faceRect->SetAnchors(Vector2::Zero(), Vector2::One());
        faceRect->SetSizeDelta(Vector2::Zero());
        face->AddComponent<Image>()->color = Color(1, 0, 0, 1);
        SceneObject* label = SceneObject::Create("Label");
        label->transform().SetParent(&sign->transform(), false);
        auto* labelRect = label->AddComponent<RectTransform>();
        labelRect->SetAnchors(Vector2(0.5f, 0.0f), Vector2::One());
        labelRect->SetSizeDelta(Vector2::Zero());
        auto* text = label->AddComponent<Text>();
        text->text = "88";
        text->fontSize = 80;
        text->color = Color::White();
        text->alignment = TextAnchor::MiddleCenter;

        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        for (int i = 0; i < 3; ++i) engine.Frame(1.0f / 60.0f); // the label's font is baked after its first frame
        ASSERT_TRUE(renderer->Capture(rgba, width, height));
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
        EXPECT_EQ(Log::ErrorCount(), 0u);
        auto at = [&](const Vector3& world) {
            const Vector3 s = camera->WorldToScreenPoint(world);
            const int x = static_cast<int>(s.x), y = height - 1 - static_cast<int>(s.y); // rows run top down
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            return Pixel{p[0], p[1], p[2]};
        };

        // Left half: the green block in front hides the sign.
        for (float x : {-0.9f, -0.5f, -0.1f}) {
            SCOPED_TRACE(x);
            const Pixel p = at({x, 0.3f, 5});
            EXPECT_TRUE(IsGreen(p)) << p;
        }
        // Right half, beside the label: the sign hides the blue block behind it.
        for (Vector3 p : {Vector3(0.1f, 0.45f, 5), Vector3(0.9f, -0.45f, 5), Vector3(0.95f, 0.0f, 5)}) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            const Pixel c = at(p);
            EXPECT_TRUE(IsRed(c)) << c;
        }
        // Above the sign the blue block shows; beside everything, the background.
        const Pixel above = at({0.5f, 0.55f, 5});
        EXPECT_TRUE(IsBlue(above)) << above;
        const Pixel outside = at({-1.6f, 1.2f, 5});
        EXPECT_LT(outside.r + outside.g + outside.b, 30) << outside;

        // The label's glyphs come through the font atlas: white inside the right half only.
        int white = 0, whiteElsewhere = 0;
        const Vector3 lo = camera->WorldToScreenPoint({0, -0.5f, 5}), hi = camera->WorldToScreenPoint({1, 0.5f, 5});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                if (!IsWhite(Pixel{p[0], p[1], p[2]})) continue;
                const float sy = static_cast<float>(height - 1 - y);
                const bool inside = x >= lo.x && x <= hi.x && sy >= lo.y && sy <= hi.y;
                ++(inside ? white : whiteElsewhere);
            }
        EXPECT_GT(white, 40);
        EXPECT_EQ(whiteElsewhere, 0);

        // For a look.
        Screenshot::WritePng("ui_world_canvas.png", rgba, width, height);
        engine.RemoveSystem(&ui);
        engine.RemoveSystem(&render);
    }
}
