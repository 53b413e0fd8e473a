/*
 * Exercises materials and textures through their public calls and checks both the values read back
 * and the error lines written to the log. The log is shared state: the fixture silences its echo
 * and clears its tail before a test, so exact error counts refer to that test alone. The later
 * tests extend the fixture with a temporary assets folder, write small JSON and PNG files there,
 * and load them by name, so the same property rules are checked from code and from files.
 */
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture2D.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

bool WriteTestPng(const fs::path& path, int width, int height);

namespace {

class Materials : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        // The count read through ErrorCount starts again from zero here, which the exact counts
        // below depend on.
        Log::ClearTail();
    }
    void TearDown() override { Log::SetEcho(true); }
};

TEST_F(Materials, NamedPropertiesReadBackWithShaderDefaults) {
    Material m("Lit", "Paint");
    EXPECT_EQ(m.color(), Color::White());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color::Black());
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.5f);
    m.SetColor("_Color", Color(0.2f, 0.3f, 0.4f));
    m.SetColor("_EmissionColor", Color(2, 0, 0));
    m.SetFloat("_Metallic", 0.8f);
    EXPECT_EQ(m.color(), Color(0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color(2, 0, 0)); // HDR kept
    EXPECT_FLOAT_EQ(m.GetFloat("_Metallic"), 0.8f);
    // Names other pipelines use for the same properties.
    m.SetColor("_BaseColor", Color::Blue());
    // The alias writes the same slot as _Color, so it replaces the colour set earlier instead of
    // adding a second property. The zero error count at the end shows that aliases are accepted
    // names.
    EXPECT_EQ(m.color(), Color::Blue());
    m.SetFloat("_Smoothness", 0.1f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.1f);
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(Materials, UnknownOrMistypedPropertyGetsOneErrorLineAndIsIgnored) {
    struct Case {
        const char* name;
        std::function<void(Material&)> use;
        const char* fragment;
    };
    const Case cases[] = {
        {"misspelt colour", [](Material& m) { m.SetColor("_Colour", Color::Red()); }, "has no property \"_Colour\""},
        {"float read as colour", [](Material& m) { (void)m.GetColor("_Metallic"); }, "is a float, not a colour"},
        {"colour set as float", [](Material& m) { m.SetFloat("_Color", 1.0f); }, "is a colour, not a float"},
        {"missing texture slot", [](Material& m) { (void)m.GetTexture("_BumpMap"); }, "has no property \"_BumpMap\""},
        {"emission on an unlit shader", [](Material& m) { m.SetShader("Unlit/Transparent"); m.SetColor("_EmissionColor", Color::Red()); },
         "\"Unlit/Transparent\" has no property \"_EmissionColor\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearTail();
        Material m("Lit", std::string("M ") + c.name);
        const Color before = m.color();
        // Material code tends to run per frame, so a repeated mistake must not flood the log.
        // Three identical uses have to leave a count of 1, not 3.
        for (int i = 0; i < 3; ++i) c.use(m); // every frame, one line
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_TRUE(Log::TailContains(c.fragment));
        EXPECT_TRUE(Log::TailContains(m.name()));
        // A refused call must leave the material as it was. This matters most for the float
        // written to _Color, which must not disturb the colour stored there.
        EXPECT_EQ(m.color(), before);
    }
}

TEST_F(Materials, UnknownShaderFallsBackToLit) {
    Material m("Custom/CarPaint", "Body");
    EXPECT_EQ(m.shader().name(), "Lit");
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("Custom/CarPaint"));
}

TEST_F(Materials, TransparentShaderSortsAfterOpaque) {
    Material opaque("Lit"), glass("Unlit/Transparent");
    EXPECT_FALSE(opaque.IsTransparent());
    EXPECT_TRUE(glass.IsTransparent());
    // The shader is still the opaque Lit one. The queue number alone moves the material into the
    // transparent group, so IsTransparent cannot be answered from the shader only.
    opaque.SetRenderQueue(3100);
    EXPECT_TRUE(opaque.IsTransparent());
}

TEST_F(Materials, CopyHasItsOwnIdentityAndValues) {
    Material m("Lit", "Shared");
    m.EnableKeyword("_EMISSION");
    auto copy = m.Clone();
    EXPECT_EQ(copy->name(), "Shared (Instance)");
    EXPECT_NE(copy->instanceId(), m.instanceId());
    EXPECT_TRUE(copy->IsKeywordEnabled("_EMISSION"));
    // Changed after cloning, so a copy that shared its property storage with the original would
    // turn the original red as well.
    copy->SetColor(Color::Red());
    EXPECT_EQ(m.color(), Color::White());
}

TEST_F(Materials, CodeMadeTextureStaysAliveWhileUsed) {
    Material m("Lit");
    {
        // The end of this block drops the test's only shared_ptr. The material therefore has to
        // take its own share of ownership from the plain pointer, or the reads below would touch a
        // destroyed texture.
        auto t = std::make_shared<Texture2D>(4, 4, "Checker");
        m.SetMainTexture(t.get()); // handed over as a plain pointer
    }
    ASSERT_NE(m.mainTexture(), nullptr);
    EXPECT_EQ(m.mainTexture()->name(), "Checker");
}

TEST_F(Materials, TextureSizesOutsideTheLimitsAreClamped) {
    // Both limits are hit at once: width 0 is raised to 1 and the height is cut to MaxSize, yet
    // one error line covers the pair. The storage is then 1 x MaxSize pixels with four values
    // each.
    Texture2D t(0, Texture2D::MaxSize * 4, "Huge");
    EXPECT_EQ(t.width(), 1);
    EXPECT_EQ(t.height(), Texture2D::MaxSize);
    EXPECT_EQ(t.pixels().size(), static_cast<std::size_t>(Texture2D::MaxSize) * 4);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("Huge"));
    t.SetPixel(5, 0, Color::Red()); // outside: ignored
    EXPECT_EQ(t.GetPixel(5, 0), Color::Clear());
}

TEST_F(Materials, MissingTextureFileIsReportedAndGivesNoTexture) {
    EXPECT_EQ(Texture2D::Load("/nonexistent/tyre.png"), nullptr);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("/nonexistent/tyre.png"));
}

// Material assets load by name from the assets folder, textures by name too.
class MaterialAssets : public Materials {
protected:
    // The base set-up clears the log first, so errors from registering types or setting the roots
    // would show up in the counts. Types are registered before a test loads a file that names one.
    void SetUp() override {
        Materials::SetUp();
        RenderSystem::RegisterTypes();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("torva_render_assets_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        Assets::SetRoots({dir});
    }
    // Loaded assets are shared by name, so they are dropped here to keep one test's material from
    // answering a later load. The echo is switched back on last.
    void TearDown() override {
        Assets::UnloadAll();
        fs::remove_all(dir);
        Materials::TearDown();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    fs::path dir;
};

TEST_F(MaterialAssets, MaterialFileSetsShaderPropertiesAndTextures) {
    ASSERT_TRUE(WriteTestPng(dir / "stripes.png", 2, 2));
    Write("Headlamp.json", R"({"type": "Material", "shader": "Lit", "renderQueue": 2100, "keywords": ["_EMISSION"],
        "colors": [{"name": "_Color", "value": {"r": 0.1, "g": 0.2, "b": 0.3, "a": 1}},
                   {"name": "_EmissionColor", "value": {"r": 1, "g": 0.9, "b": 0.7, "a": 1}}],
        "floats": [{"name": "_Glossiness", "value": 0.9}],
        "textures": [{"name": "_MainTex", "value": "stripes"}]})");
    Material* m = Assets::Load<Material>("Headlamp");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name(), "Headlamp");
    EXPECT_EQ(m->color(), Color(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(m->GetColor("_EmissionColor"), Color(1, 0.9f, 0.7f));
    EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.9f);
    EXPECT_EQ(m->renderQueue(), 2100);
    EXPECT_TRUE(m->IsKeywordEnabled("_EMISSION"));
    ASSERT_NE(m->mainTexture(), nullptr);
    // The width of 2 matches the PNG written above, which shows that the slot holds the image from
    // the folder.
    EXPECT_EQ(m->mainTexture()->width(), 2);
    EXPECT_EQ(Log::ErrorCount(), 0u);
    EXPECT_EQ(Assets::Load<Material>("Headlamp"), m); // shared by name
}

TEST_F(MaterialAssets, MissingTextureOrBadPropertyInAFileIsOneLineEachAndTheRestLoads) {
    Write("Tyre.json", R"({"type": "Material", "shader": "Lit",
        "colors": [{"name": "_Tint", "value": {"r": 1, "g": 0, "b": 0, "a": 1}},
                   {"name": "_Color", "value": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}],
        "textures": [{"name": "_MainTex", "value": "tread"}]})");
    Material* m = Assets::Load<Material>("Tyre");
    // Neither the unknown property nor the absent texture rejects the file. The valid _Color that
    // follows the bad entry must still be applied.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->color(), Color(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(m->mainTexture(), nullptr); // drawn with white
    EXPECT_TRUE(Log::TailContains("_Tint"));
    EXPECT_TRUE(Log::TailContains("tread"));
}

} // namespace
