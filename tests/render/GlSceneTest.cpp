/*
 * Drives the render path from scene components: SetUp creates objects with mesh, material, light
 * and camera components, and Engine::Frame lets the registered RenderSystem draw them. Draw runs
 * one frame and captures it, and At uses the Camera component to find the pixel for a world point.
 * On top of lighting and shadows the tests cover mirrored scales, per-object materials,
 * screenshots, overlays and heap use per frame. The engine and the system hold on to each other's
 * raw pointers, so teardown follows a fixed order.
 */
#include "AllocationCounter.h"
#include "GlTestContext.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/Screenshot.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace engine;

namespace {

// A small lit scene built from components and drawn by the frame's render
// step on GL: a cube turned 45 degrees under a sun from +x, a red emissive
// lamp, two boxes sharing one material (one tinted through its own copy) and
// a ground plane, seen from the front and above.
class LitScene : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = GlTestContext::NewRenderer();
        ASSERT_NE(renderer, nullptr) << "no GL 3.3 context";
        RenderSettings::Reset();
        QualitySettings::Reset();
        run = std::make_unique<Engine>();
        system = std::make_unique<RenderSystem>(renderer.get());
        run->AddSystem(system.get());
        // The size must match what Draw asserts and the pixel offsets written out in the
        // screenshot and overlay tests.
        Screen::SetSize(160, 120);

        auto white = std::make_shared<Material>("Lit", "White");
        white->SetColor(Color(0.8f, 0.8f, 0.8f));
        auto ground = std::make_shared<Material>("Lit", "Ground");
        ground->SetColor(Color(0.6f, 0.6f, 0.6f));
        auto lampGlow = std::make_shared<Material>("Lit", "Lamp");
        lampGlow->SetColor(Color(0.05f, 0.05f, 0.05f));
        lampGlow->EnableKeyword("_EMISSION");
        lampGlow->SetColor("_EmissionColor", Color(1, 0, 0));
        shared = std::make_shared<Material>("Lit", "Shared");
        shared->SetColor(Color(0.7f, 0.7f, 0.7f));

        Add("Ground", MeshBuilder::Plane(Vector2(20, 20), 4, 4), ground, Vector3::Zero());
        cube = Add("Cube", MeshBuilder::Box(), white, cubeCentre);
        cube->transform().SetRotation(cubeRotation);
        Add("Lamp", MeshBuilder::Sphere(0.3f), lampGlow, lampCentre);
        // Both small boxes use this one mesh and the one shared material, so only a per-object
        // copy can make them look different.
        auto box = MeshBuilder::Box(Vector3(0.5f, 0.5f, 0.5f));
        Add("Plain", box, shared, leftBox);
        tinted = Add("Tinted", box, shared, rightBox)->GetComponent<MeshRenderer>();

        SceneObject* sun = SceneObject::Create("Sun");
        // Turning the object's forward axis to this direction makes the sun shine towards -x and
        // down.
        sun->transform().SetRotation(Quaternion::LookRotation(Vector3(-1, -0.6f, 0.1f)));
        Light* l = sun->AddComponent<Light>();
        l->type = Light::Type::Directional;
        l->shadows = Light::Shadows::Soft;

        SceneObject* cam = SceneObject::Create("Camera");
        cam->SetTag("MainCamera");
        cam->transform().SetPosition(Vector3(0, 2.5f, -6));
        cam->transform().LookAt(Vector3(0, 0.3f, 0));
        camera = cam->AddComponent<Camera>();
    }
    void TearDown() override {
        // The system is taken out of the engine before either goes away. The check is needed
        // because TearDown also runs when SetUp stopped at its ASSERT, before the engine existed.
        if (run) run->RemoveSystem(system.get());
        run.reset();
    }

    SceneObject* Add(const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m, const Vector3& at) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetPosition(at);
        o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(m));
        return o;
    }

    void Draw() {
        // One step of a sixtieth of a second. Changes made to components before this call show in
        // the captured frame.
        run->Frame(1.0f / 60.0f);
        ASSERT_TRUE(renderer->Capture(pixels, width, height));
        ASSERT_EQ(width, 160);
        ASSERT_EQ(height, 120);
    }

    // The pixel under a world point (captured rows run top-down).
    Pixel At(const Vector3& world) const {
        // Screen y counts from the bottom and captured rows from the top, so y is flipped. The
        // size comes from the last Draw, which must have run.
        const Vector3 s = camera->WorldToScreenPoint(world);
        const int x = static_cast<int>(s.x), y = height - 1 - static_cast<int>(s.y);
        EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << "off screen: " << s.x << "," << s.y;
        // EXPECT_TRUE records the failure but carries on, so black is returned here to avoid
        // reading outside the buffer.
        if (x < 0 || x >= width || y < 0 || y >= height) return {0, 0, 0};
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    // Members are destroyed in reverse order, so the renderer, declared first, outlives the system
    // that holds its raw pointer.
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Engine> run;
    std::unique_ptr<RenderSystem> system;
    std::shared_ptr<Material> shared;
    MeshRenderer* tinted = nullptr;
    SceneObject* cube = nullptr;
    Camera* camera = nullptr;
    Vector3 cubeCentre{-1.5f, 0.5f, 0.5f};
    Quaternion cubeRotation = Quaternion::Euler(0, 45, 0);
    Vector3 lampCentre{1.8f, 0.6f, 0.0f};
    Vector3 leftBox{-0.5f, 0.25f, -2.5f};
    Vector3 rightBox{0.7f, 0.25f, -2.5f};
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

TEST_F(LitScene, SunlitFaceIsBrighterThanTheFaceAwayFromTheSun) {
    Draw();
    // Of the two faces turned towards the camera, one looks towards +x (the sun), one towards -x.
    const Pixel lit = At(cubeCentre + cubeRotation * Vector3(0.49f, 0, 0));
    const Pixel dark = At(cubeCentre + cubeRotation * Vector3(0, 0, -0.49f));
    EXPECT_GT(lit.Sum(), dark.Sum() + 120) << "lit " << lit << " dark " << dark;
}

TEST_F(LitScene, MirroredCubeIsLitOnItsOuterFaces) {
    const Vector3 sunward = cubeCentre + cubeRotation * Vector3(0.49f, 0, 0);
    const Vector3 away = cubeCentre + cubeRotation * Vector3(0, 0, -0.49f);
    // The unscaled cube is the reference. The ASSERT below first makes sure that its two faces
    // differ clearly, since otherwise matching it would prove little.
    Draw();
    const Pixel plainLit = At(sunward), plainDark = At(away);
    ASSERT_GT(plainLit.Sum(), plainDark.Sum() + 120) << "lit " << plainLit << " dark " << plainDark;

    // The cube is symmetric, so a mirror changes nothing visible when the
    // outside stays out: the same faces, lit the same.
    struct Case {
        const char* name;
        Vector3 scale;
        float cull; // 2 back faces culled, 0 both sides drawn
    };
    // An odd number of negative axes reverses the triangle winding, so the first three cases need
    // front and back swapped. Two negative axes cancel out. With culling a wrong swap would show
    // the inside, and with both sides drawn it would light the faces from the wrong side.
    const Case cases[] = {
        {"mirrored in x", {-1, 1, 1}, 2},
        {"mirrored in all three axes", {-1, -1, -1}, 2},
        {"mirrored in z, both sides drawn", {1, 1, -1}, 0},
        {"mirrored twice is a turn, both sides drawn", {-1, 1, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cube->transform().SetLocalScale(c.scale);
        // material() gives this renderer its own copy, and the cull mode stays set for the
        // following frames, so each case sets it anew.
        cube->GetComponent<MeshRenderer>()->material()->SetFloat("_Cull", c.cull);
        Draw();
        const Pixel lit = At(sunward), dark = At(away);
        // The allowed difference of 9 is spread over three channels, about 3 steps of 255 each.
        EXPECT_NEAR(lit.Sum(), plainLit.Sum(), 9) << "lit " << lit << " plain " << plainLit;
        EXPECT_NEAR(dark.Sum(), plainDark.Sum(), 9) << "dark " << dark << " plain " << plainDark;
    }
}

TEST_F(LitScene, CubeCastsAShadowOnTheGround) {
    Draw();
    // The shadow of the 1 m cube stretches about 1.67 m towards -x. The ray from this point to the
    // sun passes over the cube's centre at height 0.9, under its top, while the ray from the
    // second point misses the cube.
    const Pixel shadowed = At(Vector3(-3.0f, 0, 0.5f));
    const Pixel open = At(Vector3(-3.0f, 0, -2.0f));
    EXPECT_LT(shadowed.Sum() + 60, open.Sum()) << "shadowed " << shadowed << " open " << open;
}

TEST_F(LitScene, EmissiveLampReadsRed) {
    Draw();
    const Pixel p = At(lampCentre + Vector3(0, 0, -0.29f));
    EXPECT_GT(p.r, 200) << p;
    EXPECT_LT(p.g, 90) << p;
    EXPECT_LT(p.b, 90) << p;
}

TEST_F(LitScene, PerObjectTintLeavesTheOtherObjectOfTheSharedMaterialAlone) {
    // Asking the renderer for its material and not the shared asset is what keeps the other box
    // grey. The last check confirms that the asset kept its colour.
    tinted->material()->SetColor(Color(0.1f, 0.9f, 0.1f));
    Draw();
    const Pixel plain = At(leftBox + Vector3(0, 0, -0.249f));
    const Pixel tint = At(rightBox + Vector3(0, 0, -0.249f));
    EXPECT_NEAR(plain.r, plain.g, 12) << plain;
    EXPECT_NEAR(plain.g, plain.b, 12) << plain;
    EXPECT_GT(tint.g, tint.r + 60) << tint;
    EXPECT_GT(tint.g, tint.b + 60) << tint;
    EXPECT_EQ(shared->color(), Color(0.7f, 0.7f, 0.7f));
}

TEST_F(LitScene, ScreenshotIsAValidPngOfTheFrame) {
    Draw();
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("torva_shot_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(Screenshot::Capture(*renderer, path));
    std::vector<std::uint8_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(Screenshot::ReadPng(path, back, w, h));
    std::filesystem::remove(path);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    // Compares all 160 * 120 * 4 bytes, so a flipped image, swapped channels or a lossy step would
    // fail.
    EXPECT_EQ(back, pixels); // top row first, like the capture
    // The sky is at the top of the image and bluer than the ground at the bottom.
    const std::uint8_t* top = &back[(5 * 160 + 80) * 4];
    const std::uint8_t* bottom = &back[(115 * 160 + 80) * 4];
    EXPECT_GT(top[2], top[0]);
    // Blue minus red measures the tint independently of brightness, since the ground and the sky
    // are not equally bright.
    EXPECT_LT(bottom[2] - bottom[0], top[2] - top[0]);
}

TEST_F(LitScene, WindowCaptureIncludesWhatOverlaysDrewOnTop) {
    // Stands in for the UI: a magenta patch in the top-left corner of the window.
    system->AddOverlay([] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glEnable(GL_SCISSOR_TEST);
        // GL counts rows from the bottom, so rows 100 to 119 are the top 20 of the window. The
        // scissor confines glClear, which would otherwise wipe the whole window.
        glScissor(0, 100, 20, 20);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The scissor test is context state and would go on clipping later clears and draws if
        // left enabled.
        glDisable(GL_SCISSOR_TEST);
    });
    Draw();
    std::vector<std::uint8_t> shown;
    int w = 0, h = 0;
    // Draw has already captured the cameras' frame into `pixels`. This second capture reads the
    // window, where the overlay painted.
    ASSERT_TRUE(renderer->Capture(shown, w, h, CaptureSource::Window));
    ASSERT_EQ(shown.size(), pixels.size());
    // Row 5, column 5 is inside the magenta patch, and the middle of the frame is outside it,
    // where both captures must agree in all four bytes.
    const std::size_t corner = (5 * 160 + 5) * 4, centre = (60 * 160 + 80) * 4;
    EXPECT_EQ(shown[corner], 255);
    EXPECT_EQ(shown[corner + 1], 0);
    EXPECT_EQ(shown[corner + 2], 255);
    EXPECT_NE(pixels[corner + 1], 0); // the cameras' own frame has sky there
    for (int k = 0; k < 4; ++k) EXPECT_EQ(shown[centre + k], pixels[centre + k]);
}

TEST_F(LitScene, SteadyFramesAllocateNothing) {
    // The first frames may allocate while buffers and caches grow to size, so counting starts
    // after them. The loops call Frame directly because Draw also reads the picture back into a
    // vector.
    for (int i = 0; i < 5; ++i) run->Frame(1.0f / 60.0f);
    testsupport::AllocationScope scope;
    for (int i = 0; i < 20; ++i) run->Frame(1.0f / 60.0f);
    EXPECT_EQ(scope.Allocations(), 0u);
    // Shows that the shadow pass really ran, so the zero above covers it as well.
    EXPECT_GT(renderer->stats().shadowDrawCalls, 0);
}

TEST_F(LitScene, UnwritableScreenshotPathIsOneErrorLine) {
    Draw();
    Log::SetEcho(false);
    Log::ClearTail();
    // The folder does not exist, so opening the file fails. The call must return false and name
    // the path in its single error.
    EXPECT_FALSE(Screenshot::Capture(*renderer, "/nonexistent/dir/shot.png"));
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("/nonexistent/dir/shot.png"));
    // This fixture's TearDown does not restore the echo. The checks above are EXPECTs, which do
    // not leave the test, so this line is reached even when one fails.
    Log::SetEcho(true);
}

} // namespace
