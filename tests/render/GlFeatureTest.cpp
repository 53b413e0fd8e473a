/*
 * Checks, by pixel and by counter, what the GL renderer produces for meshes, textures, blending,
 * lights, fog, flares, cameras and particles. The tests submit work straight to a Renderer inside
 * a Frame callback, then read colours from the captured image and, where the picture cannot tell,
 * buffer names, sample counts or draw statistics. RenderSettings and QualitySettings are static
 * state that outlives a test, so the fixture resets them before and after. With a 60 degree
 * vertical lens and 120 rows, one metre at depth z spans about 104 / z pixels, which places the
 * sampled points.
 */
#include "GlTestContext.h"

#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture2D.h"
#include "platform/render/gl/GlRenderDevice.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

// The GL back end drawing hand-made submissions into a 160 x 120 frame, seen
// from the origin along +z over a black background.
class GlFrame : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = GlTestContext::NewRenderer();
        // A failed ASSERT ends SetUp and gtest skips the test body, but TearDown still runs. That
        // is why TearDown must not use the renderer.
        ASSERT_NE(renderer, nullptr) << "no GL 3.3 context";
        RenderSettings::Reset();
        QualitySettings::Reset();
        camera.clear = ClearFlags::SolidColor;
        camera.background = Color::Black();
        camera.lens.fieldOfView = 60;
        glow = Glow(Color::White());
    }
    void TearDown() override {
        RenderSettings::Reset();
        QualitySettings::Reset();
        // A test may have silenced the echo. Restoring it here also covers a body that a failed
        // ASSERT ended early.
        Log::SetEcho(true);
    }

    // A lit material that shows exactly `c` whatever the light: black albedo, emission c.
    static std::shared_ptr<Material> Glow(const Color& c) {
        auto m = std::make_shared<Material>("Lit", "Glow");
        m->SetColor(Color::Black());
        m->SetColor("_EmissionColor", c);
        return m;
    }

    void Submit(const Mesh& mesh, const Material& m, const Matrix4x4& world = Matrix4x4::Identity()) {
        // This array lives only until the function returns, so the renderer has to take what it
        // needs from it during Submit. The mesh and material go in by address, and the tests keep
        // both alive until Frame has returned.
        const Material* mats[1] = {&m};
        Renderer::MeshDraw d;
        d.mesh = &mesh;
        d.materials = mats;
        d.localToWorld = world;
        renderer->Submit(d);
    }

    // One frame: `fill` submits, then every camera in `cameras` (or the default one) draws.
    void Frame(const std::function<void()>& fill, std::vector<Renderer::CameraDesc> cameras = {}) {
        // The order matters: submissions belong between BeginFrame and the camera passes, and the
        // capture reads the finished frame. The callback runs once, so several cameras share the
        // same submissions.
        renderer->BeginFrame(160, 120);
        if (fill) fill();
        // The default camera is copied now, so a test can still change `camera` right up to its
        // call of Frame.
        if (cameras.empty()) cameras.push_back(camera);
        for (const auto& c : cameras) renderer->RenderCamera(c);
        renderer->EndFrame();
        ASSERT_TRUE(renderer->Capture(pixels, width, height));
    }

    // x, y in GL pixels (y up).
    Pixel At(int x, int y) const {
        // Captured rows run top-down with four bytes per pixel, hence the flip. At(30, 60) in a
        // 160 x 120 frame reads row 59, byte (59 * 160 + 30) * 4 = 37880. Nothing checks the
        // range: x must stay in 0..159 and y in 0..119, and a Frame must have filled the buffer.
        const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    // The cast is unchecked and holds only while the test context builds its renderer on the GL
    // device.
    GlRenderDevice& gl() { return static_cast<GlRenderDevice&>(renderer->device()); }

    // A rectangle facing the camera at depth z, from (x0, y0) to (x1, y1).
    static void SetRect(Mesh& m, float x0, float y0, float x1, float y1, float z) {
        // The corners go lower left, upper left, lower right, upper right. Code that adds UVs or
        // extra indices relies on this order.
        m.SetVertices(std::vector<Vector3>{{x0, y0, z}, {x0, y1, z}, {x1, y0, z}, {x1, y1, z}});
        m.SetNormals(std::vector<Vector3>(4, Vector3::Back()));
        // Both triangles run clockwise as seen from the origin, in line with the normals that
        // point back at the camera.
        m.SetTriangles(std::vector<int>{0, 1, 2, 1, 3, 2});
    }

    std::unique_ptr<Renderer> renderer;
    Renderer::CameraDesc camera;
    std::shared_ptr<Material> glow;
    // RGBA bytes of the latest frame, top row first. Each Frame overwrites them, so values needed
    // across frames must be copied out first.
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

TEST_F(GlFrame, RebuiltMeshReusesItsBuffersWhenItFitsAndShowsTheNewShape) {
    auto m = std::make_shared<Mesh>("Mark");
    m->MarkDynamic();
    // At depth 5 a metre is about 20.8 pixels, so x from -3 to -1 covers columns 18 to 59 around
    // the centre at 80. Column 30 is inside and column 130 is on black. The mirrored rectangle
    // below covers 101 to 142.
    SetRect(*m, -3, -1, -1, 1, 5); // left of centre
    Frame([&] { Submit(*m, *glow); });
    EXPECT_GT(At(30, 60).Sum(), 700);
    EXPECT_EQ(At(130, 60).Sum(), 0);
    // The handle, the GL buffer name and the capacity are kept to compare after the rebuild. An
    // unchanged picture test alone could not tell a rewritten buffer from a new one.
    const std::uint32_t id = m->gpu().id;
    const GLuint buffer = gl().MeshBufferName(id);
    const std::size_t capacity = gl().MeshCapacity(id);

    SetRect(*m, 1, -1, 3, 1, 5); // same size, moved right
    Frame([&] { Submit(*m, *glow); });
    EXPECT_EQ(At(30, 60).Sum(), 0);
    EXPECT_GT(At(130, 60).Sum(), 700);
    EXPECT_EQ(m->gpu().id, id);
    EXPECT_EQ(gl().MeshBufferName(id), buffer);
    EXPECT_EQ(gl().MeshCapacity(id), capacity);

    // Twice the quads no longer fit: the buffer grows, and both halves show.
    std::vector<Vector3> v = m->vertices();
    // The loop walks a copy, because push_back on the vector being iterated could reallocate it
    // and invalidate the iterators. Subtracting 4 moves x 1..3 back to -3..-1.
    for (const Vector3& p : std::vector<Vector3>(v)) v.push_back(p - Vector3(4, 0, 0));
    std::vector<int> idx = m->GetTriangles(0);
    // The new vertices start at index 4, so the second quad is the first one's indices plus 4: 0,
    // 1, 2 becomes 4, 5, 6.
    for (int i : std::vector<int>(idx)) idx.push_back(i + 4);
    m->SetVertices(v);
    m->SetNormals(std::vector<Vector3>(8, Vector3::Back()));
    m->SetTriangles(idx);
    Frame([&] { Submit(*m, *glow); });
    EXPECT_GT(At(30, 60).Sum(), 700);
    EXPECT_GT(At(130, 60).Sum(), 700);
    EXPECT_GT(gl().MeshCapacity(id), capacity);
}

TEST_F(GlFrame, DestroyedMeshFreesItsBuffersAtTheNextFrame) {
    auto m = std::make_shared<Mesh>("Gone");
    SetRect(*m, -1, -1, 1, 1, 5);
    Frame([&] { Submit(*m, *glow); });
    const std::uint32_t id = m->gpu().id;
    ASSERT_NE(gl().MeshBufferName(id), 0u);
    // The id was copied out beforehand because the mesh, and with it gpu(), is gone after this
    // line.
    m.reset();
    EXPECT_NE(gl().MeshBufferName(id), 0u); // not freed from the destructor
    // Submits nothing: an empty callback is skipped, yet the frame still begins and ends, which is
    // enough for the pending release to happen.
    Frame(nullptr);
    EXPECT_EQ(gl().MeshBufferName(id), 0u);
    // The freed slot is reused by the next mesh.
    auto next = std::make_shared<Mesh>("Next");
    SetRect(*next, -1, -1, 1, 1, 5);
    Frame([&] { Submit(*next, *glow); });
    EXPECT_EQ(next->gpu().id, id);
    EXPECT_GT(At(80, 60).Sum(), 700);
}

TEST_F(GlFrame, BadMeshIsNotDrawnAndTheRestIs) {
    Log::SetEcho(false);
    Log::ClearTail();
    auto bad = std::make_shared<Mesh>("Broken");
    SetRect(*bad, -3, -1, -1, 1, 5);
    // The mesh has vertices 0 to 3, so index 7 points past the end.
    bad->SetTriangles(std::vector<int>{0, 1, 2, 1, 3, 7});
    auto good = std::make_shared<Mesh>("Fine");
    SetRect(*good, 1, -1, 3, 1, 5);
    // The broken mesh goes first, so a failure that stopped the whole pass would also lose the
    // good one. Drawing three frames and expecting one error shows that the report is not repeated
    // every frame.
    for (int i = 0; i < 3; ++i) Frame([&] { Submit(*bad, *glow); Submit(*good, *glow); });
    EXPECT_EQ(At(30, 60).Sum(), 0);
    EXPECT_GT(At(130, 60).Sum(), 700);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("Broken"));
}

TEST_F(GlFrame, TexturesShowAndAMissingOneDrawsPlain) {
    auto quad = std::make_shared<Mesh>("Sign");
    SetRect(*quad, -2, -2, 2, 2, 4);
    // The UVs follow SetRect's corner order, so texel (0, 0) lands at the lower left and (1, 0) at
    // the lower right.
    quad->SetUVs(std::vector<Vector2>{{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    auto checker = std::make_shared<Texture2D>(2, 2, "Checker");
    // Point sampling keeps each texel's colour pure. The samples sit near the middle of the quad,
    // where smooth filtering would mix red and green and break the limits below.
    checker->filter = Texture2D::Filter::Point;
    checker->SetPixel(0, 0, Color::Red());
    checker->SetPixel(1, 1, Color::Red());
    checker->SetPixel(1, 0, Color::Green());
    checker->SetPixel(0, 1, Color::Green());
    auto sign = std::make_shared<Material>("Unlit/Transparent", "Sign");
    sign->SetMainTexture(checker);
    Frame([&] { Submit(*quad, *sign); });
    // The quad spans columns 28 to 132 and rows 8 to 112, with its texel borders at column 80 and
    // row 60. These two points therefore fall in the two lower texels.
    const Pixel lowLeft = At(70, 50), lowRight = At(90, 50);
    EXPECT_GT(lowLeft.r, 200) << lowLeft;
    EXPECT_LT(lowLeft.g, 50) << lowLeft;
    EXPECT_GT(lowRight.g, 200) << lowRight;
    EXPECT_LT(lowRight.r, 50) << lowRight;

    checker->SetPixel(0, 0, Color::Blue());
    checker->Apply();
    Frame([&] { Submit(*quad, *sign); });
    EXPECT_GT(At(70, 50).b, 200); // the change reached the GPU

    // Without a texture the material's own colour should fill the quad. Yellow needs both red and
    // green high, which no texel of the checker had.
    sign->SetMainTexture(static_cast<Texture2D*>(nullptr));
    sign->SetColor(Color(1, 1, 0));
    Frame([&] { Submit(*quad, *sign); });
    const Pixel plain = At(70, 50);
    EXPECT_GT(plain.r, 240) << plain;
    EXPECT_GT(plain.g, 240) << plain;
}

TEST_F(GlFrame, AntiAliasingFollowsTheQualityLevel) {
    auto tri = std::make_shared<Mesh>("Wedge");
    // The long edge is slanted, crossing about 125 columns, so it passes through many pixels that
    // multisampling can shade partly. A material that only emits needs no normals here.
    tri->SetVertices(std::vector<Vector3>{{-3, -2, 5}, {3, 2.2f, 5}, {3, -2, 5}});
    tri->SetTriangles(std::vector<int>{0, 1, 2});
    // Counts pixels whose red is clearly neither black nor white. The surface is plain white on
    // black, so such values can only come from smoothed edges.
    auto partial = [&] {
        int n = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) n += pixels[i] > 20 && pixels[i] < 235;
        return n;
    };
    struct Case { const char* level; int index; bool smooth; };
    // The levels go off, on and off again, so the frame buffers have to follow a change in both
    // directions on one renderer.
    const Case cases[] = {{"Very Low", 0, false}, {"High", 3, true}, {"Low", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        QualitySettings::SetQualityLevel(c.index);
        Frame([&] { Submit(*tri, *glow); });
        EXPECT_EQ(gl().samples() > 1, c.smooth);
        EXPECT_EQ(partial() > 20, c.smooth) << partial() << " edge pixels between black and white";
        // The sample is about 1.9 m right of and 1 m below the centre, where the slanted edge is
        // at 1.45 m above it, so it is well inside.
        EXPECT_GT(At(120, 40).Sum(), 700); // inside the wedge either way
    }
}

TEST_F(GlFrame, BlendedSurfacesDrawFarthestFirstOverOpaqueOnes) {
    auto wall = std::make_shared<Mesh>("Wall");
    SetRect(*wall, -10, -10, 10, 10, 20);
    auto nearQuad = std::make_shared<Mesh>("Near");
    SetRect(*nearQuad, -1, -1, 1, 1, 3);
    auto farQuad = std::make_shared<Mesh>("Far");
    SetRect(*farQuad, -2, -2, 2, 2, 6);
    auto red = Glow(Color::Red());
    auto blue = std::make_shared<Material>("Unlit/Transparent", "BlueGlass");
    blue->SetColor(Color(0, 0, 1, 0.5f));
    auto green = std::make_shared<Material>("Unlit/Transparent", "GreenGlass");
    green->SetColor(Color(0, 1, 0, 0.5f));
    // Submitted nearest first: the renderer must sort.
    Frame([&] {
        Submit(*nearQuad, *blue);
        Submit(*farQuad, *green);
        Submit(*wall, *red);
    });
    const Pixel p = At(80, 60);
    // Red (255, 0, 0) under half green gives (128, 128, 0), and half blue over that gives (64, 64,
    // 128). Blending in submission order would end at (64, 128, 64) instead, so green and blue
    // reveal a missing sort.
    EXPECT_NEAR(p.r, 64, 6) << p;
    EXPECT_NEAR(p.g, 64, 6) << p;
    EXPECT_NEAR(p.b, 128, 6) << p;
}

TEST_F(GlFrame, SpotAndPointLightsLightOnlyWhatTheyReach) {
    // With no ambient light, whatever the lights do not reach stays near black, which makes the
    // low limits meaningful.
    RenderSettings::ambient().intensity = 0.0f;
    auto floor = MeshBuilder::Plane(Vector2(40, 40), 8, 8);
    auto white = std::make_shared<Material>("Lit", "Floor");
    white->SetFloat("_Glossiness", 0.0f);
    camera.position = Vector3(0, 12, 0);
    camera.rotation = Quaternion::Euler(90, 0, 0); // looking straight down, +z up the screen
    Renderer::LightDesc spot;
    spot.kind = LightKind::Spot;
    spot.position = Vector3(-4, 3, 0);
    spot.direction = Vector3::Down();
    spot.spotAngle = 40;
    spot.range = 10;
    spot.intensity = 2;
    Renderer::LightDesc lamp;
    lamp.kind = LightKind::Point;
    lamp.position = Vector3(4, 1, 0);
    lamp.range = 3;
    lamp.intensity = 2;
    Frame([&] {
        Submit(*floor, *white);
        renderer->SubmitLight(spot);
        renderer->SubmitLight(lamp);
    });
    // Finds the pixel over a floor point. Screen y already counts upwards like At, so no flip is
    // needed. From 12 m up a metre is about 8.7 pixels, and x = 8.5 lands in column 153, still
    // inside the frame.
    auto under = [&](float x, float z) {
        const Vector3 s = CameraMath::WorldToScreenPoint(camera.lens, camera.position, camera.rotation, 160, 120, Vector3(x, 0, z));
        return At(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    EXPECT_GT(under(-4, 0).Sum(), 300) << under(-4, 0);   // in the cone
    EXPECT_LT(under(-4, 3.5f).Sum(), 15) << under(-4, 3.5f); // outside it (tan 20 deg * 3 m = 1.1 m)
    EXPECT_GT(under(4, 0).Sum(), 300) << under(4, 0);     // next to the lamp
    // The lamp hangs 1 m up at x = 4, so this point is sqrt(4.5 * 4.5 + 1) = 4.6 m away against a
    // range of 3.
    EXPECT_LT(under(8.5f, 0).Sum(), 15) << under(8.5f, 0); // beyond its range
}

TEST_F(GlFrame, VertexLightsAreCoarseOnLargeTrianglesAndTakeNoPixelSlot) {
    RenderSettings::ambient().intensity = 0.0f;
    auto coarse = MeshBuilder::Plane(Vector2(40, 40), 1, 1, "Coarse"); // vertices 20 m out, beyond the lamp
    auto fine = MeshBuilder::Plane(Vector2(40, 40), 40, 40, "Fine");   // one every metre
    auto white = std::make_shared<Material>("Lit", "Floor");
    white->SetFloat("_Glossiness", 0.0f);
    camera.position = Vector3(0, 12, 0);
    camera.rotation = Quaternion::Euler(90, 0, 0);
    Renderer::LightDesc lamp;
    lamp.kind = LightKind::Point;
    lamp.position = Vector3(0, 1, 0);
    lamp.range = 4;
    lamp.intensity = 2;
    // One light setup on one of the two floors, with the brightness expected straight below the
    // lamp and the way the light must be counted.
    struct Case {
        const char* name;
        LightRenderMode mode;
        int pixelBudget;
        bool fineFloor;
        bool litUnderTheLamp;
        int pixelLights, vertexLights;
    };
    const Case cases[] = {
        {"per pixel on two big triangles", LightRenderMode::Pixel, 8, false, true, 1, 0},
        {"per vertex on two big triangles misses the middle", LightRenderMode::Vertex, 8, false, false, 0, 1},
        {"per vertex on a fine grid", LightRenderMode::Vertex, 8, true, true, 0, 1},
        {"auto with a pixel slot free", LightRenderMode::Auto, 8, false, true, 1, 0},
        {"auto without a pixel slot goes per vertex", LightRenderMode::Auto, 0, true, true, 0, 1},
        {"auto without a pixel slot is coarse too", LightRenderMode::Auto, 0, false, false, 0, 1},
        {"forced per pixel takes a slot the budget does not give", LightRenderMode::Pixel, 0, false, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The budget limits pixel lights: an Auto light is per pixel while a slot is free and
        // drops to per vertex at 0, while a light forced to Pixel ignores the limit.
        QualitySettings::Mutable().maxLights = c.pixelBudget;
        lamp.renderMode = c.mode;
        Frame([&] {
            Submit(c.fineFloor ? *fine : *coarse, *white);
            renderer->SubmitLight(lamp);
        });
        const Pixel under = At(80, 60);
        // Vertex lighting is computed at the corners and interpolated. The coarse floor's corners
        // are 28 m from the centre and the range is 4, so the middle stays black. The fine grid
        // has a vertex 1 m below the lamp and lights up.
        if (c.litUnderTheLamp) {
            EXPECT_GT(under.Sum(), 300) << under;
        } else {
            EXPECT_LT(under.Sum(), 15) << under;
        }
        EXPECT_EQ(renderer->stats().lights, c.pixelLights);
        EXPECT_EQ(renderer->stats().vertexLights, c.vertexLights);
    }

    // Per-vertex lights are few per view: the most important ones.
    QualitySettings::Mutable().maxLights = 8;
    lamp.renderMode = LightRenderMode::Vertex;
    Frame([&] {
        Submit(*fine, *white);
        for (int i = 0; i < QualitySettings::MaxVertexLights + 2; ++i) {
            // A copy, so each light gets its own place, 3 m apart from x = -6, while the lamp
            // itself stays put.
            Renderer::LightDesc l = lamp;
            l.position.x = static_cast<float>(i * 3 - 6);
            renderer->SubmitLight(l);
        }
    });
    // Two lights more than the limit were submitted. The surplus must be dropped and not promoted
    // to pixel lights, even though eight pixel slots are free.
    EXPECT_EQ(renderer->stats().vertexLights, QualitySettings::MaxVertexLights);
    EXPECT_EQ(renderer->stats().lights, 0);
}

TEST_F(GlFrame, FogTurnsFarSurfacesToTheFogColour) {
    RenderSettings::fog().enabled = true;
    RenderSettings::fog().mode = RenderSettings::FogMode::Linear;
    // Linear fog is absent up to 5 and complete from 40. The near quad at depth 4 must keep its
    // white, and the far one at 50 must be pure fog blue.
    RenderSettings::fog().start = 5;
    RenderSettings::fog().end = 40;
    RenderSettings::fog().color = Color(0, 0, 1);
    auto nearQuad = std::make_shared<Mesh>("Near");
    SetRect(*nearQuad, -3, -1, -1, 1, 4);
    auto farQuad = std::make_shared<Mesh>("Far");
    SetRect(*farQuad, 5, -20, 60, 20, 50);
    Frame([&] {
        Submit(*nearQuad, *glow);
        Submit(*farQuad, *glow);
    });
    const Pixel n = At(30, 60), f = At(130, 60);
    EXPECT_GT(n.r, 240) << n;
    EXPECT_LT(f.r, 10) << f;
    EXPECT_GT(f.b, 240) << f;
}

TEST_F(GlFrame, FlaresGlowInOneDrawAndHideBehindTheCameraOrAnObstacle) {
    Renderer::FlareDesc flare;
    flare.position = Vector3(0, 0, 10);
    flare.color = Color(1, 0.8f, 0.6f);
    flare.brightness = 1.0f;
    Frame([&] { renderer->SubmitFlare(flare); });
    EXPECT_GT(At(80, 60).r, 150);
    EXPECT_EQ(renderer->stats().flares, 1);
    // Nothing else was submitted, so the draw count belongs to the flares alone.
    EXPECT_EQ(renderer->stats().drawCalls, 1);

    Renderer::FlareDesc second = flare;
    second.position = Vector3(3, 2, 10);
    Frame([&] {
        renderer->SubmitFlare(flare);
        renderer->SubmitFlare(second);
    });
    EXPECT_EQ(renderer->stats().flares, 2);
    EXPECT_EQ(renderer->stats().drawCalls, 1); // every sprite in one batch

    // Behind the camera. Projecting such a point without a depth check would mirror it back to the
    // centre of the screen, the very pixel read below.
    flare.position = Vector3(0, 0, -10);
    Frame([&] { renderer->SubmitFlare(flare); });
    EXPECT_EQ(At(80, 60).Sum(), 0);

    flare.position = Vector3(0, 0, 10);
    // The callback returns true when something blocks the way to the flare. With the flare at z =
    // 10 this one always blocks it.
    renderer->SetFlareOcclusionTest([](const Vector3&, const Vector3& to) { return to.z > 5; });
    Frame([&] { renderer->SubmitFlare(flare); });
    EXPECT_EQ(At(80, 60).Sum(), 0);
    renderer->SetFlareOcclusionTest(nullptr);
}

TEST_F(GlFrame, FlaresTakeTheirColour) {
    struct Case {
        const char* name;
        Color color;
        int channel; // the one that must stand out
    };
    const Case cases[] = {{"red tail lamp", Color(1, 0.1f, 0.1f), 0},
                          {"green", Color(0.1f, 1, 0.1f), 1},
                          {"blue siren", Color(0.1f, 0.1f, 1), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer::FlareDesc flare;
        flare.position = Vector3(0, 0, 10);
        flare.color = c.color;
        Frame([&] { renderer->SubmitFlare(flare); });
        const Pixel p = At(80, 60);
        const int v[3] = {p.r, p.g, p.b};
        for (int k = 0; k < 3; ++k) {
            if (k == c.channel) continue;
            // The margin compares channels with each other, so a flare that washed out to white
            // would fail even though it is bright.
            EXPECT_GT(v[c.channel], v[k] + 80) << p;
        }
    }
}

TEST_F(GlFrame, CamerasDrawIntoTheirRectsInTurn) {
    Renderer::CameraDesc left = camera, right = camera, overlay = camera;
    // The left view fills columns 0 to 79 and the right one 80 to 159. The overlay keeps the full
    // frame.
    left.lens.rect = ViewportRect(0, 0, 0.5f, 1);
    left.background = Color::Red();
    right.lens.rect = ViewportRect(0.5f, 0, 0.5f, 1);
    right.background = Color::Blue();
    overlay.clear = ClearFlags::Depth; // keeps what is there, draws on top
    auto quad = std::make_shared<Mesh>("Badge");
    SetRect(*quad, -0.5f, -0.5f, 0.5f, 0.5f, 5);
    auto green = Glow(Color::Green());
    Frame([&] { Submit(*quad, *green); }, {left, right, overlay});
    // The badge covers only about 10 pixels around each view's centre, at columns 40 and 120, so
    // these two corners show plain background.
    EXPECT_GT(At(10, 10).r, 240);
    EXPECT_GT(At(150, 10).b, 240);
    // Column 80 is the seam between the two half views, where neither draws the badge. Green here
    // can only come from the overlay, and the corners above prove that it did not clear the
    // colour.
    EXPECT_GT(At(80, 60).g, 240); // the overlay camera's centre
    EXPECT_EQ(renderer->stats().cameras, 3);
}

TEST_F(GlFrame, EachEmitterIsOneDraw) {
    std::vector<std::unique_ptr<ParticleEmitter>> emitters;
    for (int i = 0; i < 3; ++i) {
        auto e = std::make_unique<ParticleEmitter>();
        // Without speed the particles stay in their 0.3 m sphere, so the sampled centre pixel
        // remains covered.
        e->main.startSpeed = {0, 0};
        e->main.startSize = {0.6f, 0.6f};
        e->main.startColor = Color(1, 0.5f, 0.2f, 1);
        e->shape.shape = ParticleEmitter::Shape::Sphere;
        e->shape.radius = 0.3f;
        e->emission.rateOverTime = 0;
        e->main.randomSeed = 11 + i;
        e->Play();
        // A step of zero time hands the emitter its position before Emit, which takes none.
        e->Simulate(0, Vector3(static_cast<float>(i - 1) * 2.5f, 0, 6), Quaternion::Identity());
        e->Emit(50);
        e->Simulate(0.01f, Vector3(static_cast<float>(i - 1) * 2.5f, 0, 6), Quaternion::Identity());
        emitters.push_back(std::move(e));
    }
    Frame([&] {
        for (auto& e : emitters) renderer->SubmitParticles(*e, nullptr);
    });
    EXPECT_EQ(renderer->stats().drawCalls, 3);
    // Three emitters with a burst of 50 each and a continuous rate of 0 give exactly 150.
    EXPECT_EQ(renderer->stats().particles, 150);
    EXPECT_GT(At(80, 60).r, 150);
    // The corner is far from the three clouds and must still show the black background.
    EXPECT_EQ(At(5, 115).Sum(), 0);
}

} // namespace
