/*
 * Draws one fixed lit scene through the Renderer's submission calls and compares pixels at known
 * world points. SetUp builds the meshes, materials and camera, Draw submits them with a sun and
 * captures the frame, and At projects a world point with the same camera to find its pixel. At
 * depends on the size and bytes that Draw stores, so Draw has to come first in a test.
 */
#include "GlTestContext.h"

#include "platform/core/Log.h"
#include "platform/math/Quaternion.h"
#include "platform/render/CameraMath.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace engine;

namespace {

// The channels are ints, so they print as numbers in failure messages. Sum runs from 0 for black
// to 765 for white, and the brightness margins in the tests are on that scale.
struct Pixel {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

// A small lit scene: a cube turned 45 degrees with a sun from +x, a red
// emissive lamp, two boxes that share one material (one with its own tinted
// copy) and a ground plane, seen from the front and above.
class LitScene : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = GlTestContext::NewRenderer();
        ASSERT_NE(renderer, nullptr) << "no GL context";
        RenderSettings::Reset();
        QualitySettings::Reset();
        cube = MeshBuilder::Box(Vector3::One());
        ground = MeshBuilder::Plane(Vector2(20, 20), 4, 4);
        lamp = MeshBuilder::Sphere(0.3f);
        box = MeshBuilder::Box(Vector3(0.5f, 0.5f, 0.5f));

        white = std::make_shared<Material>("Lit", "White");
        white->SetColor(Color(0.8f, 0.8f, 0.8f));
        groundMat = std::make_shared<Material>("Lit", "Ground");
        groundMat->SetColor(Color(0.6f, 0.6f, 0.6f));
        red = std::make_shared<Material>("Lit", "Lamp");
        red->SetColor(Color(0.05f, 0.05f, 0.05f));
        red->SetColor("_EmissionColor", Color(1, 0, 0));
        shared = std::make_shared<Material>("Lit", "Shared");
        shared->SetColor(Color(0.7f, 0.7f, 0.7f));
        // Cloned after the grey was set and recoloured afterwards, so the copy starts equal to the
        // shared material and only the copy turns green.
        tinted = shared->Clone();
        tinted->SetColor(Color(0.1f, 0.9f, 0.1f));

        camera.position = Vector3(0, 2.5f, -6);
        camera.rotation = Quaternion::LookRotation(Vector3(0, 0.3f, 0) - camera.position);
        camera.lens.fieldOfView = 60;
        camera.clear = ClearFlags::Skybox;
    }

    void Draw() {
        renderer->BeginFrame(frameW, frameH);
        Submit(*ground, *groundMat, Matrix4x4::Identity());
        Submit(*cube, *white, Matrix4x4::TRS(cubeCentre, cubeRotation, Vector3::One()));
        Submit(*lamp, *red, Matrix4x4::Translate(lampCentre));
        Submit(*box, *shared, Matrix4x4::Translate(leftBox));
        Submit(*box, *tinted, Matrix4x4::Translate(rightBox));
        // The sun's light travels towards -x and down, so shadows fall on the -x side: for each
        // metre of height they reach 1 / 0.6 = 1.67 m.
        Renderer::LightDesc sun;
        sun.kind = LightKind::Directional;
        sun.direction = Vector3(-1, -0.6f, 0.1f).Normalized();
        sun.intensity = 1.0f;
        sun.shadows = true;
        renderer->SubmitLight(sun);
        renderer->RenderCamera(camera);
        renderer->EndFrame();
        // A failed ASSERT leaves only Draw, not the calling test, so a test goes on with whatever
        // the buffer then holds.
        ASSERT_TRUE(renderer->Capture(pixels, width, height));
        ASSERT_EQ(width, frameW);
        ASSERT_EQ(height, frameH);
    }

    void Submit(const Mesh& mesh, const Material& material, const Matrix4x4& world) {
        const Material* mats[1] = {&material};
        Renderer::MeshDraw d;
        d.mesh = &mesh;
        d.materials = mats;
        d.localToWorld = world;
        renderer->Submit(d);
    }

    // The pixel under a world point (captured rows run top-down).
    Pixel At(const Vector3& world) const {
        // The projection counts y from the bottom while captured rows start at the top, hence
        // height - 1 - y.
        const Vector3 s = CameraMath::WorldToScreenPoint(camera.lens, camera.position, camera.rotation, width, height, world);
        const int x = static_cast<int>(s.x), y = height - 1 - static_cast<int>(s.y);
        EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << "off screen: " << s.x << "," << s.y;
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<Mesh> cube, ground, lamp, box;
    std::shared_ptr<Material> white, groundMat, red, shared, tinted;
    Renderer::CameraDesc camera;
    // The tests derive their sample points from these positions, so moving an object moves its
    // samples too. The shadow test alone uses fixed ground points and must be adjusted by hand.
    Vector3 cubeCentre{-1.5f, 0.5f, 0.5f};
    Quaternion cubeRotation = Quaternion::Euler(0, 45, 0);
    Vector3 lampCentre{1.8f, 0.6f, 0.0f};
    Vector3 leftBox{-0.5f, 0.25f, -2.5f};
    Vector3 rightBox{0.7f, 0.25f, -2.5f};
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    int frameW = 160, frameH = 120;
};

TEST_F(LitScene, SunlitFaceIsBrighterThanTheFaceAwayFromTheSun) {
    Draw();
    // Faces of the turned cube that look towards the camera: one towards +x (the sun), one towards -x.
    const Vector3 towardsSun = cubeCentre + cubeRotation * Vector3(0.5f, 0, 0) * 0.98f;
    // The cube's local -z face, turned by 45 degrees, looks towards -x and the camera. The factor
    // 0.98 puts the point 0.49 from the centre, just under the surface, so it still projects onto
    // that face.
    const Vector3 awayFromSun = cubeCentre + cubeRotation * Vector3(0, 0, -0.5f) * 0.98f;
    const Pixel lit = At(towardsSun), dark = At(awayFromSun);
    EXPECT_GT(lit.Sum(), dark.Sum() + 120) << "lit " << lit.r << "," << lit.g << "," << lit.b << " dark " << dark.r << ","
                                           << dark.g << "," << dark.b;
}

TEST_F(LitScene, CubeCastsAShadowOnTheGround) {
    Draw();
    // Going from here towards the sun, the ray is over the cube's centre column after 1.5 m in x,
    // at height 1.5 * 0.6 = 0.9. That is below the cube's top at 1, so the point is in shadow. The
    // second point lies 2.5 m nearer the camera, and its ray misses the cube.
    const Pixel shadowed = At(Vector3(-3.0f, 0, 0.5f));
    const Pixel open = At(Vector3(-3.0f, 0, -2.0f));
    EXPECT_LT(shadowed.Sum() + 60, open.Sum()) << "shadowed " << shadowed.Sum() << " open " << open.Sum();
}

TEST_F(LitScene, EmissiveLampReadsRed) {
    Draw();
    // The sphere's front, 0.29 from the centre of a 0.3 m ball. The limits leave room for the
    // little light its dark grey albedo adds.
    const Pixel p = At(lampCentre + Vector3(0, 0, -0.29f));
    EXPECT_GT(p.r, 200);
    EXPECT_LT(p.g, 90);
    EXPECT_LT(p.b, 90);
}

TEST_F(LitScene, TintedCopyChangesOnlyItsObject) {
    Draw();
    // The front faces of the two boxes, half of 0.5 m in front of their centres. Both get the same
    // light, so a difference in hue comes from the material.
    const Pixel plain = At(leftBox + Vector3(0, 0, -0.25f));
    const Pixel tint = At(rightBox + Vector3(0, 0, -0.25f));
    EXPECT_NEAR(plain.r, plain.g, 12);
    EXPECT_NEAR(plain.g, plain.b, 12);
    EXPECT_GT(tint.g, tint.r + 60);
    EXPECT_GT(tint.g, tint.b + 60);
    EXPECT_EQ(shared->color(), Color(0.7f, 0.7f, 0.7f)); // the shared asset is untouched
}

} // namespace
