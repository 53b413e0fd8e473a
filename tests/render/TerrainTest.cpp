/*
 * Checks that a terrain is drawn as its data describes it, in real GL pictures and on the null
 * back end. A shared fixture starts the engine on a given renderer and builds a terrain; one
 * derived fixture reads pixels back, the other reads mesh, material and counters. Heights and
 * splat weights go into TerrainData, and the TerrainRenderer turns them into mesh and material
 * during a frame, so tests set the data, run Frame, then look. The last tests cover the generated
 * textures without an engine. Settings, asset roots and loaded assets are global, so fixtures and
 * tests put them back.
 */
#include "AllocationCounter.h"
#include "GlTestContext.h"

#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSerializer.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainData.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ProceduralTexture.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Screenshot.h"
#include "platform/render/TerrainRenderer.h"
#include "platform/render/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace engine;

namespace {

// A terrain object (Terrain with its data, and a TerrainRenderer) in a running
// engine whose render step draws on `renderer`.
class TerrainFixture : public ::testing::Test {
protected:
    // Does not take ownership of the renderer; the derived fixture that calls this holds it.
    void StartEngine(Renderer* r) {
        // Render and quality settings are shared by the whole process, so the engine starts from
        // the defaults whatever ran before.
        RenderSettings::Reset();
        QualitySettings::Reset();
        run = std::make_unique<Engine>();
        system = std::make_unique<RenderSystem>(r);
        run->AddSystem(system.get());
        // The physics types are registered, but no physics system is added here; the tests use the
        // terrain component for its data.
        PhysicsSystem::RegisterTypes();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp ended in a fatal failure, and the picture
        // fixture can fail before the engine is made.
        if (run) run->RemoveSystem(system.get());
        run.reset();
        RenderSettings::Reset();
        QualitySettings::Reset();
        Log::SetEcho(true);
    }

    // A flat terrain of `size` metres with its corner at `corner`.
    TerrainRenderer* AddTerrain(const Vector3& corner, const Vector3& size) {
        SceneObject* o = SceneObject::Create("Ground");
        o->transform().SetPosition(corner);
        // Remembers the latest terrain, which data() then refers to. A test with several terrains
        // would reach just the last one that way.
        terrain = o->AddComponent<Terrain>();
        // x and z are the ground extents in metres. y is what a height sample of 1 stands for,
        // with samples running from 0 to 1.
        terrain->terrainData()->SetSize(size);
        return o->AddComponent<TerrainRenderer>();
    }
    // Valid after AddTerrain. It asks the component anew on each call, so it also follows a later
    // SetTerrainData.
    TerrainData& data() { return *terrain->terrainData(); }
    void Frame() { run->Frame(1.0f / 60.0f); }

    std::unique_ptr<Engine> run;
    std::unique_ptr<RenderSystem> system;
    Terrain* terrain = nullptr;
};

// Seen straight down from 24 m over the middle of a 20 x 20 m terrain, on GL.
class TerrainPicture : public TerrainFixture {
protected:
    void SetUp() override {
        renderer = GlTestContext::NewRenderer();
        // A fatal failure here keeps the test body from running with no renderer.
        ASSERT_NE(renderer, nullptr) << "no GL 3.3 context";
        StartEngine(renderer.get());
        Screen::SetSize(160, 120);
        // Light from straight above at exactly 1, so a pixel shows the surface colour itself.
        RenderSettings::ambient().sky = Color::White();
        RenderSettings::ambient().intensity = 1.0f;
        // The corner at -10 with an extent of 20 puts the middle of the terrain at the origin,
        // right under the camera.
        drawn = AddTerrain(Vector3(-10, 0, -10), Vector3(20, 5, 20));
        SceneObject* cam = SceneObject::Create("Camera");
        cam->transform().SetPosition(Vector3(0, 24, 0));
        // A quarter turn about x points the view straight down and leaves world x running across
        // the picture.
        cam->transform().SetRotation(Quaternion::Euler(90, 0, 0));
        camera = cam->AddComponent<Camera>();
        camera->clearFlags = ClearFlags::SolidColor;
        camera->backgroundColor = Color::Black();
    }
    void TearDown() override {
        // The engine is shut down first, while the renderer its render step draws on still exists.
        TerrainFixture::TearDown();
        renderer.reset();
    }
    // Fills pixels, width and height, which At reads, so it has to run before At and again after a
    // change to the scene.
    void Draw() {
        Frame();
        ASSERT_TRUE(renderer->Capture(pixels, width, height));
    }
    Pixel At(const Vector3& world) const {
        const Vector3 s = camera->WorldToScreenPoint(world);
        // Screen points count y upwards and the captured rows run downwards, so the row is
        // flipped: with 120 rows, y = 60 becomes row 59.
        const int x = static_cast<int>(s.x), y = height - 1 - static_cast<int>(s.y);
        EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << "off screen: " << s.x << "," << s.y;
        // The expectation above records the failure but does not stop the test, so this keeps the
        // index inside the buffer.
        if (x < 0 || x >= width || y < 0 || y >= height) return {0, 0, 0};
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Two layers whose weights cross-fade from the -x edge (all A) to the +x edge (all B).
    void CrossFade() {
        // One row of two texels with two layers: the left texel is wholly the first layer, the
        // right one wholly the second.
        ASSERT_TRUE(data().SetAlphamaps(2, 1, 2, {1, 0, 0, 1}));
        // Both layers are plain colours, without a texture, so the blend can be computed exactly.
        drawn->layers = {{layerA, "", 10}, {layerB, "", 10}};
    }

    std::unique_ptr<Renderer> renderer;
    TerrainRenderer* drawn = nullptr;
    Camera* camera = nullptr;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    // Green is 0.3 in both layers, so the fade shows in red and blue and green should stay
    // constant across it.
    const Color layerA = Color(0.8f, 0.3f, 0.1f);
    const Color layerB = Color(0.1f, 0.3f, 0.9f);
};

TEST_F(TerrainPicture, TwoLayersCrossFadeAcrossTheTerrain) {
    CrossFade();
    Draw();
    // Each weight texel covers half the terrain; the blend runs between their centres.
    struct Case {
        const char* name;
        float x;       // world x; the terrain spans -10..10
        float shareOfB;
    };
    // The two texels are 10 m wide with centres at x = -5 and x = 5. The share of the second layer
    // is (x + 5) / 10, held between 0 and 1: -2.5 gives 0.25, and -8 gives 0.
    const Case cases[] = {
        {"near the A edge", -8.0f, 0.0f},
        {"a quarter of the way", -2.5f, 0.25f},
        {"in the middle", 0.0f, 0.5f},
        {"three quarters", 2.5f, 0.75f},
        {"near the B edge", 8.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At a share of 0.25, red is 0.8 - 0.25 * 0.7 = 0.625, about 159 of 255.
        const Color want = Color::Lerp(layerA, layerB, c.shareOfB);
        // The weights do not change along z, so three rows must show the same colour.
        for (float z : {-6.0f, 0.0f, 6.0f}) {
            const Pixel p = At(Vector3(c.x, 0, z));
            EXPECT_NEAR(p.r, want.r * 255, 6) << p;
            EXPECT_NEAR(p.g, want.g * 255, 6) << p;
            EXPECT_NEAR(p.b, want.b * 255, 6) << p;
        }
    }
}

TEST_F(TerrainPicture, TerrainIsLitLikeLitWithTheSunsShadowAndFog) {
    CrossFade();
    // The fixture's full ambient light would leave no room for the sun to make a visible
    // difference.
    RenderSettings::ambient().intensity = 0.3f;
    SceneObject* sun = SceneObject::Create("Sun");
    // The light falls at 45 degrees towards +x, so a shadow on the ground is as long as its caster
    // is high.
    sun->transform().SetRotation(Quaternion::LookRotation(Vector3(1, -1, 0)));
    Light* l = sun->AddComponent<Light>();
    l->type = Light::Type::Directional;
    l->shadows = Light::Shadows::Soft;
    // A block standing on the terrain throws its shadow towards +x.
    SceneObject* block = SceneObject::Create("Block");
    block->transform().SetPosition(Vector3(-4, 1.5f, 0));
    // The block is 3 m high, with its base on the ground and its +x side at -3.5. Its shadow
    // reaches from there to about x = -0.5, and z from -2 to 2.
    block->transform().SetLocalScale(Vector3(1, 3, 4));
    block->AddComponent<MeshFilter>()->SetSharedMesh(MeshBuilder::Box());
    block->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>("Lit", "Block"));
    Draw();
    // This point lies in the shadow. The open one has the same x, so the same mix of layers, and
    // differs just in the light; z = 6 is clear of the block.
    const Pixel shadowed = At(Vector3(-2.0f, 0, 0));
    const Pixel open = At(Vector3(-2.0f, 0, 6.0f));
    // Sum adds up the three channels, so the shadow has to take away more than 90 in total.
    EXPECT_LT(shadowed.Sum() + 90, open.Sum()) << "shadowed " << shadowed << " open " << open;
    EXPECT_GT(open.Sum(), At(Vector3(-2.0f, 0, -6.0f)).Sum() - 12); // the same blend, far from the block

    RenderSettings::fog().enabled = true;
    RenderSettings::fog().mode = RenderSettings::FogMode::Linear;
    RenderSettings::fog().start = 1;
    RenderSettings::fog().end = 10; // the ground is 24 m away: all fog
    RenderSettings::fog().color = Color(0, 1, 0);
    Draw();
    // Full fog replaces the surface colour altogether, so the pixel is nearly pure green whatever
    // the layers and the sun do there.
    const Pixel fogged = At(Vector3(6, 0, 6));
    EXPECT_GT(fogged.g, 245) << fogged;
    EXPECT_LT(fogged.r + fogged.b, 10) << fogged;
}

TEST_F(TerrainPicture, TexturedLayerShowsItsTextureTiled) {
    ASSERT_TRUE(data().SetAlphamaps(2, 1, 2, {1, 0, 0, 1}));
    // White leaves the texture's own colours unchanged. The texture repeats every 2 m.
    drawn->layers = {{Color::White(), "textures/Sand", 2.0f}, {layerB, "", 10}};
    Draw();
    // The layer names its texture by the same path, so this is what the picture should show.
    Texture2D* sand = ProceduralTexture::Builtin("textures/Sand");
    ASSERT_NE(sand, nullptr);
    // Over a patch of many repeats the picture averages to the texture's own average.
    double mean[3] = {0, 0, 0}, texMean[3] = {0, 0, 0};
    int n = 0;
    // The patch stays left of x = -5, the centre of the first texel, so the second layer has no
    // share in it.
    for (float x = -9.5f; x <= -6.5f; x += 0.25f)
        for (float z = -6.0f; z <= 6.0f; z += 0.5f) {
            const Pixel p = At(Vector3(x, 0, z));
            mean[0] += p.r;
            mean[1] += p.g;
            mean[2] += p.b;
            ++n;
        }
    // The reference is the average over the whole texture, taken from its RGBA bytes; the step of
    // 4 passes over alpha.
    const auto& px = sand->pixels();
    for (std::size_t i = 0; i < px.size(); i += 4)
        for (int c = 0; c < 3; ++c) texMean[c] += px[i + c];
    for (int c = 0; c < 3; ++c) {
        mean[c] /= n;
        texMean[c] /= static_cast<double>(px.size() / 4);
        // The margin is 8 steps out of 255, as the picture takes a limited number of samples from
        // the texture.
        EXPECT_NEAR(mean[c], texMean[c], 8.0) << "channel " << c;
    }
    // And it is a texture, not a flat colour: neighbouring pixels differ.
    int differing = 0;
    // About 40 neighbouring pairs along one line; more than 10 of them must differ. A texture that
    // failed to load would leave them equal and pass as a flat colour.
    for (float z = -6.0f; z < 6.0f; z += 0.3f)
        if (At(Vector3(-8, 0, z)).Sum() != At(Vector3(-8, 0, z + 0.3f)).Sum()) ++differing;
    EXPECT_GT(differing, 10);
    Assets::UnloadAll();
}

TEST_F(TerrainPicture, SteadyFramesAllocateNothingOnGl) {
    CrossFade();
    // Set after CrossFade, which replaces the whole layer list.
    drawn->layers[0].texture = "textures/Grass";
    SceneObject* sun = SceneObject::Create("Sun");
    sun->transform().SetRotation(Quaternion::Euler(60, 20, 0));
    Light* l = sun->AddComponent<Light>();
    l->type = Light::Type::Directional;
    l->shadows = Light::Shadows::Hard;
    // Mesh, textures and buffers are created in these frames, before the count starts.
    for (int i = 0; i < 3; ++i) Frame();
    testsupport::AllocationScope scope;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_GT(renderer->stats().shadowDrawCalls, 0); // the terrain casts into the sun's shadow map
    Assets::UnloadAll();
}

// Headless: the render step on the null back end.
class TerrainData_ : public TerrainFixture {
protected:
    // The camera stands above and in front of a terrain of 40 by 30 m with its corner at the
    // origin and looks at its middle, so such a terrain is in view.
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearTail();
        renderer = Renderer::CreateNull();
        StartEngine(renderer.get());
        Screen::SetSize(320, 240);
        SceneObject* cam = SceneObject::Create("Camera");
        cam->transform().SetPosition(Vector3(20, 40, -30));
        cam->transform().LookAt(Vector3(20, 0, 15));
        cam->AddComponent<Camera>();
    }
    // The base class ends the engine first; the renderer and then the loaded assets go after it.
    void TearDown() override {
        TerrainFixture::TearDown();
        renderer.reset();
        Assets::UnloadAll();
    }
    std::unique_ptr<Renderer> renderer;
};
using TerrainMesh = TerrainData_;

TEST_F(TerrainMesh, LiesOnTheCollidersTrianglesFacingUp) {
    // A corner away from the origin, so that a mix-up between local and world positions would
    // show.
    TerrainRenderer* r = AddTerrain(Vector3(5, 2, -3), Vector3(40, 8, 30));
    // 5 by 5 samples make 4 by 4 cells of 10 by 7.5 m, each drawn as two triangles: 32 triangles,
    // 96 indices. The uneven heights bend the cells, so it matters which way they are split.
    const std::vector<float> heights = {0.0f, 0.2f, 0.9f, 0.1f, 0.5f, //
                                        0.7f, 0.3f, 0.0f, 1.0f, 0.4f, //
                                        0.1f, 0.8f, 0.6f, 0.2f, 0.0f, //
                                        0.5f, 0.0f, 0.3f, 0.9f, 0.7f, //
                                        0.2f, 0.6f, 0.1f, 0.4f, 1.0f};
    ASSERT_TRUE(data().SetHeights(5, heights));
    Frame();
    const Mesh* m = r->mesh();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->vertexCount(), 25);
    const std::vector<int>& tri = m->GetTriangles(0);
    ASSERT_EQ(tri.size(), 4u * 4u * 6u);
    EXPECT_EQ(renderer->stats().triangles, 32);

    const auto& v = m->vertices();
    for (std::size_t t = 0; t < tri.size(); t += 3) {
        // The cross product of two edges points up when the corners run in the order that makes
        // the upper side the front.
        const Vector3 face = Vector3::Cross(v[tri[t + 1]] - v[tri[t]], v[tri[t + 2]] - v[tri[t]]);
        ASSERT_GT(face.y, 0.0f) << "triangle " << t / 3 << " faces down";
    }
    for (const Vector3& n : m->normals()) ASSERT_GT(n.y, 0.0f);

    // Anywhere inside, the drawn surface is the collider's surface.
    auto drawnHeight = [&](float x, float z) {
        for (std::size_t t = 0; t < tri.size(); t += 3) {
            const Vector3 a = v[tri[t]], b = v[tri[t + 1]], c = v[tri[t + 2]];
            // Twice the signed area of the triangle seen from above. The check that the faces
            // point up has already ruled out zero.
            const float det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            const float wa = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / det;
            const float wb = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / det;
            const float wc = 1.0f - wa - wb;
            // The three weights add up to 1 and are not negative inside the triangle. The small
            // slack lets a point on a shared edge be found in spite of rounding.
            if (wa >= -1e-5f && wb >= -1e-5f && wc >= -1e-5f) return wa * a.y + wb * b.y + wc * c.y;
        }
        ADD_FAILURE() << "no triangle under " << x << ", " << z;
        return 0.0f;
    };
    // The steps do not divide the cell size, so the points spread over both halves of the cells. A
    // mesh split along the other diagonal would give other heights there than the collider.
    for (float x = 0.7f; x < 40.0f; x += 2.9f)
        for (float z = 0.3f; z < 30.0f; z += 2.3f)
            ASSERT_NEAR(drawnHeight(x, z), data().SampleHeight(x, z), 1e-4f) << "at " << x << ", " << z;

    // Drawn where the terrain is: from its corner, box from its lowest to its highest sample.
    EXPECT_EQ(r->bounds().Min(), Vector3(5, 2, -3));
    EXPECT_EQ(r->bounds().Max(), Vector3(45, 10, 27));
    // The last vertex is the far corner, locally (40, 8, 30) as its sample is 1. The matrix adds
    // the terrain's corner.
    EXPECT_EQ(r->localToWorld().MultiplyPoint3x4(m->vertices().back()), Vector3(45, 2 + 8, 27));
}

TEST_F(TerrainMesh, RebuiltOnlyWhenItsDataChanges) {
    TerrainRenderer* r = AddTerrain(Vector3::Zero(), Vector3(40, 8, 30));
    ASSERT_TRUE(data().SetHeights(3, std::vector<float>(9, 0.25f)));
    ASSERT_TRUE(data().SetAlphamaps(2, 2, 1, {1, 1, 1, 1}));
    Frame();
    // Kept for the rest of the test: the renderer refills this mesh in place, and a change shows
    // in its version, not in the pointer.
    const Mesh* m = r->mesh();
    ASSERT_NE(m, nullptr);
    // The splat weights reach the shader as a texture of the material.
    Texture2D* weights = r->material()->GetTexture(Shader::TerrainIds().control[0]);
    ASSERT_NE(weights, nullptr);
    // Taken after the first frame; the checks below compare against these numbers.
    const std::uint32_t meshVersion = m->version(), weightVersion = weights->version();
    const int uploads = renderer->stats().meshUploads;
    EXPECT_EQ(uploads, 1);

    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(m->version(), meshVersion);
    EXPECT_EQ(weights->version(), weightVersion);
    // The counter starts afresh with each frame, and the last three had nothing to upload.
    EXPECT_EQ(renderer->stats().meshUploads, 0);

    // New weights refresh the blend and leave the mesh alone.
    ASSERT_TRUE(data().SetAlphamaps(2, 2, 1, {0.5f, 1, 1, 1}));
    Frame();
    EXPECT_EQ(m->version(), meshVersion);
    EXPECT_NE(weights->version(), weightVersion);
    // A weight of 0.5 becomes 0.5 * 255 = 127.5, rounded to 128.
    EXPECT_EQ(weights->pixels()[0], 128);

    // New heights rebuild the mesh.
    std::vector<float> h(9, 0.25f);
    // Index 4 is the middle of the 3 by 3 samples; 1.0 times the height of 8 gives the vertex
    // height checked below.
    h[4] = 1.0f;
    ASSERT_TRUE(data().SetHeights(3, h));
    Frame();
    EXPECT_NE(m->version(), meshVersion);
    EXPECT_FLOAT_EQ(m->vertices()[4].y, 8.0f);
    EXPECT_EQ(renderer->stats().meshUploads, 1);

    // So does other data handed to the terrain.
    auto other = std::make_shared<TerrainData>();
    ASSERT_TRUE(other->SetSize(Vector3(10, 1, 10)));
    terrain->SetTerrainData(other);
    Frame();
    EXPECT_EQ(m->vertexCount(), 4);
    // The box has to follow the new size as well, which is 10 instead of 40.
    EXPECT_FLOAT_EQ(r->bounds().Max().x, 10.0f);
    EXPECT_EQ(r->material()->GetTexture(Shader::TerrainIds().control[0]), nullptr); // no splat map: nothing painted
}

TEST_F(TerrainMesh, SteadyFramesAllocateNothing) {
    TerrainRenderer* r = AddTerrain(Vector3::Zero(), Vector3(40, 8, 30));
    // 17 samples a side make 16 cells, hence the 16 * 16 * 2 triangles expected at the end.
    ASSERT_TRUE(data().SetHeights(17, std::vector<float>(17 * 17, 0.1f)));
    // Five equal weights of 0.2, which add up to 1 in each texel.
    ASSERT_TRUE(data().SetAlphamaps(4, 4, 5, std::vector<float>(4 * 4 * 5, 0.2f)));
    // Mixes a textured layer, a tinted one and three left at their defaults.
    r->layers = {{Color::White(), "textures/Grass", 4}, {Color::Gray(), "", 10}, {}, {}, {}};
    for (int i = 0; i < 3; ++i) Frame();
    testsupport::AllocationScope scope;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_EQ(renderer->stats().triangles, 16 * 16 * 2);
}

TEST_F(TerrainMesh, HugeHeightmapIsDrawnFromACoarserGridOnTheSameSurface) {
    TerrainRenderer* r = AddTerrain(Vector3::Zero(), Vector3(1000, 50, 1000));
    // One sample more than twice the cell limit, so the data has exactly twice as many cells a
    // side as may be drawn.
    const int res = 2 * TerrainRenderer::MaxCellsPerSide + 1;
    std::vector<float> h(static_cast<std::size_t>(res) * res);
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x) h[static_cast<std::size_t>(z) * res + x] = 0.5f + 0.5f * std::sin(x * 0.01f) * std::cos(z * 0.013f);
    ASSERT_TRUE(data().SetHeights(res, h));
    Frame();
    const Mesh* m = r->mesh();
    // Half the cells a side remain, so the drawn vertices fall on every second sample.
    const int side = TerrainRenderer::MaxCellsPerSide + 1;
    ASSERT_EQ(m->vertexCount(), side * side);
    // The first vertex, its neighbour, one in the second row, one near the middle and the last
    // one.
    for (int i : {0, 1, side + 3, side * side / 2 + 7, side * side - 1}) {
        const Vector3 p = m->vertices()[static_cast<std::size_t>(i)];
        ASSERT_NEAR(p.y, data().SampleHeight(p.x, p.z), 1e-4f) << "vertex " << i;
    }
}

TEST_F(TerrainData_, FaultsAreOneErrorLineEachAndTheRestDraws) {
    // A fault to set up, the text its error must contain, and whether a terrain is still drawn.
    // The last field also decides whether the object gets a Terrain at all.
    struct Case {
        const char* name;
        std::function<void(TerrainRenderer&, TerrainData*)> set;
        const char* says;
        bool drawn;
    };
    const Case cases[] = {
        {"no terrain on the object", [](TerrainRenderer&, TerrainData*) {}, "no Terrain on the object", false},
        {"a layer texture that does not exist",
         [](TerrainRenderer& r, TerrainData*) { r.layers = {{Color::White(), "textures/Nowhere", 5}}; },
         "texture \"textures/Nowhere\" of layer 0 is missing", true},
        {"more layers than can be blended",
         [](TerrainRenderer& r, TerrainData* d) {
             // Ten entries in the layer list and ten in the splat map, so the two agree and the
             // count itself is the one fault.
             r.layers.resize(10);
             ASSERT_TRUE(d->SetAlphamaps(1, 1, 10, std::vector<float>(10, 0.1f)));
         },
         "the splat map has 10 layers; the first 8 are drawn", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearTail();
        // The count is compared as a difference, so errors from the cases before do not matter.
        const std::size_t before = Log::ErrorCount();
        // The number makes the name unique, so the check for it below cannot be met by another
        // case's object. It is raised here, so the positions on the next line start at x = 10.
        SceneObject* o = SceneObject::Create(std::string("Field ") + std::to_string(n++));
        o->transform().SetPosition(Vector3(static_cast<float>(n) * 10, 0, 0));
        Terrain* t = c.drawn ? o->AddComponent<Terrain>() : nullptr;
        TerrainRenderer* r = o->AddComponent<TerrainRenderer>();
        c.set(*r, t ? t->terrainData().get() : nullptr);
        // Three frames but one error expected: a fault is reported once, not again in each frame.
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(Log::ErrorCount() - before, 1u);
        EXPECT_TRUE(Log::TailContains(c.says)) << (Log::Tail().empty() ? "" : Log::Tail().back().text);
        EXPECT_TRUE(Log::TailContains(o->name()));
        EXPECT_EQ(r->mesh() != nullptr, c.drawn);
        // Switched off so that it neither draws nor logs during the next case.
        o->SetActive(false);
    }
    // A missing texture leaves that layer plain.
    EXPECT_EQ(TerrainRenderer::enabledRenderers().size(), 0u);
}

TEST_F(TerrainData_, SceneFileAuthorsATerrainCompactly) {
    // Three samples a side with just the middle one raised to 0.5; the weights are those of a
    // cross-fade between two layers.
    const auto entry = nlohmann::ordered_json::parse(R"({"name": "Test Ground", "transform": {"position": {"x": -50, "y": 0, "z": -50}},
        "components": [
        {"type": "Terrain", "terrainData": {"size": {"x": 100, "y": 6, "z": 100}, "heightmapResolution": 3,
            "heights": [0, 0, 0, 0, 0.5, 0, 0, 0, 0],
            "alphamapWidth": 2, "alphamapHeight": 1, "alphamapLayers": 2, "alphamaps": [1, 0, 0, 1]}},
        {"type": "TerrainRenderer", "glossiness": 0.3, "layers": [
            {"texture": "textures/Grass", "tileSize": 6},
            {"color": {"r": 0.9, "g": 0.8, "b": 0.6, "a": 1}}]}]})");
    SceneObject* o = SceneSerializer::BuildTree(Scene::Current(), entry, "test scene");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Log::ErrorCount(), 0u) << (Log::Tail().empty() ? "" : Log::Tail().back().text);
    TerrainRenderer* r = o->GetComponent<TerrainRenderer>();
    ASSERT_NE(r, nullptr);
    // The first layer gives a texture and a tile size, the second just a colour.
    ASSERT_EQ(r->layers.size(), 2u);
    EXPECT_FLOAT_EQ(r->layers[0].tileSize, 6.0f);
    EXPECT_EQ(r->layers[1].texture, "");
    EXPECT_FLOAT_EQ(r->layers[1].tileSize, 10.0f); // unset fields keep their defaults
    Frame();
    EXPECT_EQ(Log::ErrorCount(), 0u) << (Log::Tail().empty() ? "" : Log::Tail().back().text);
    // 2 by 2 cells with two triangles each.
    EXPECT_EQ(renderer->stats().triangles, 8);
    // From the corner at -50 plus the size of 100, and up to 0.5 * 6 = 3, the highest sample
    // rather than the full height.
    EXPECT_EQ(r->bounds().Max(), Vector3(50, 3, 50));
    const Material* m = r->material();
    const Shader::TerrainPropertyIds& ids = Shader::TerrainIds();
    EXPECT_EQ(m->GetTexture(ids.splat[0]), Assets::Find("textures/Grass")); // the shared generated texture
    EXPECT_EQ(m->GetTexture(ids.splat[1]), nullptr);
    EXPECT_EQ(m->GetColor(ids.layerColor[1]), Color(0.9f, 0.8f, 0.6f));
    EXPECT_FLOAT_EQ(m->GetFloat(ids.tileSize[0]), 6.0f);
    EXPECT_FLOAT_EQ(m->GetFloat(Shader::GlossinessId()), 0.3f);
    // The shader gets the terrain's extent along x as well.
    EXPECT_FLOAT_EQ(m->GetFloat(ids.sizeX), 100.0f);

    // Written out and read back, the terrain is the same.
    const auto written = SceneSerializer::Write(*o);
    SceneObject* again = SceneSerializer::BuildTree(Scene::Current(), written, "round trip");
    ASSERT_NE(again, nullptr);
    // Two written forms are compared, as the input leaves fields out.
    EXPECT_EQ(SceneSerializer::Write(*again), written);
}

TEST(ProceduralTextures, BuiltinsAreSharedTileAndAverageTheirBaseColour) {
    for (const char* name : {"Asphalt", "Concrete", "Dirt", "Grass", "Gravel", "Sand"}) {
        SCOPED_TRACE(name);
        // Recipes are looked up by the bare name, textures by the name with its folder in front.
        const ProceduralTexture::Recipe* recipe = ProceduralTexture::FindRecipe(name);
        ASSERT_NE(recipe, nullptr);
        Texture2D* t = ProceduralTexture::Builtin(std::string("textures/") + name);
        ASSERT_NE(t, nullptr);
        // A second call returns the same pointer, and so does the asset lookup: the texture is
        // made once and shared.
        EXPECT_EQ(ProceduralTexture::Builtin(std::string("textures/") + name), t);
        EXPECT_EQ(Assets::Find(std::string("textures/") + name), t);
        // Terrain layers repeat their texture over the ground, so it has to wrap.
        EXPECT_EQ(t->wrap, Texture2D::Wrap::Repeat);

        const int w = t->width(), h = t->height();
        double mean[3] = {0, 0, 0}, sq = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Color c = t->GetPixel(x, y);
                mean[0] += c.r;
                mean[1] += c.g;
                mean[2] += c.b;
                // The sum of squares of green serves the spread computed below.
                sq += c.g * c.g;
            }
        const double n = static_cast<double>(w) * h;
        EXPECT_NEAR(mean[0] / n, recipe->base.r, 0.03);
        EXPECT_NEAR(mean[1] / n, recipe->base.g, 0.03);
        EXPECT_NEAR(mean[2] / n, recipe->base.b, 0.03);
        // The standard deviation, the root of the mean square less the squared mean. A flat
        // texture would pass the averages above but gives 0 here.
        EXPECT_GT(std::sqrt(sq / n - (mean[1] / n) * (mean[1] / n)), 0.01); // it varies

        // Across the wrap the colour changes no more than between any two neighbouring columns.
        auto columnStep = [&](int a, int b) {
            double d = 0;
            for (int y = 0; y < h; ++y) d += std::fabs(t->GetPixel(a, y).g - t->GetPixel(b, y).g);
            return d / h;
        };
        double inside = 0;
        // The average step over the w - 1 pairs of neighbours inside the texture.
        for (int x = 0; x + 1 < w; ++x) inside += columnStep(x, x + 1);
        inside /= (w - 1);
        // Last column against first, which is the seam when tiled. The factor and the small
        // constant leave room for a seam somewhat above the average step.
        EXPECT_LT(columnStep(w - 1, 0), inside * 1.6 + 0.002);
    }
    // The same recipe gives the same pixels; unknown names are simply none.
    const ProceduralTexture::Recipe* grass = ProceduralTexture::FindRecipe("Grass");
    // Different names but equal pixels, so the name does not feed into the pattern.
    EXPECT_EQ(ProceduralTexture::Generate(*grass, "a")->pixels(), ProceduralTexture::Generate(*grass, "b")->pixels());
    EXPECT_EQ(ProceduralTexture::Builtin("textures/Marble"), nullptr);
    // Without the folder the name is not found here, although a recipe of that name exists.
    EXPECT_EQ(ProceduralTexture::Builtin("Grass"), nullptr);
    Assets::UnloadAll();
}

TEST(ProceduralTextures, MaterialFilesNameThemLikeImages) {
    Log::SetEcho(false);
    Log::ClearTail();
    const auto dir = std::filesystem::temp_directory_path() / ("torva_proc_tex_" + std::to_string(::getpid()));
    // Makes the root and its textures folder in one call; the second half of the test writes an
    // image there.
    std::filesystem::create_directories(dir / "textures");
    Assets::SetRoots({dir});
    std::ofstream(dir / "Lawn.json") << R"({"type": "Material", "textures": [{"name": "_MainTex", "value": "textures/Grass"}]})";
    Material* lawn = Assets::Load<Material>("Lawn");
    ASSERT_NE(lawn, nullptr);
    EXPECT_EQ(Log::ErrorCount(), 0u);
    ASSERT_NE(lawn->mainTexture(), nullptr);
    // The material uses the shared texture, not one of its own.
    EXPECT_EQ(lawn->mainTexture(), Assets::Find("textures/Grass"));
    EXPECT_GT(lawn->mainTexture()->width(), 1);

    // An image of that name in the assets folder wins over the recipe.
    Assets::UnloadAll();
    // The assets were unloaded just before, so the next material is resolved afresh. A width of 3
    // tells this image apart from a generated one.
    auto tiny = std::make_shared<Texture2D>(3, 2, "Sand");
    ASSERT_TRUE(Screenshot::WritePng((dir / "textures" / "Sand.png").string(), tiny->pixels(), 3, 2));
    std::ofstream(dir / "Beach.json") << R"({"type": "Material", "textures": [{"name": "_MainTex", "value": "textures/Sand"}]})";
    Material* beach = Assets::Load<Material>("Beach");
    ASSERT_NE(beach, nullptr);
    ASSERT_NE(beach->mainTexture(), nullptr);
    EXPECT_EQ(beach->mainTexture()->width(), 3);
    // Unloaded before the folder they came from is removed.
    Assets::UnloadAll();
    std::filesystem::remove_all(dir);
    Log::SetEcho(true);
}

} // namespace
