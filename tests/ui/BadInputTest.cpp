// Widgets with something wrong: one error line each, drawn blank, everything else goes on.
#include "UiTestScene.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneSerializer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// Click receiver for the data-driven test below. The loaded button finds it through the type name
// and operation name it publishes, and bumps records how many calls arrived.
class Counter : public Component {
public:
    // The HUD data uses this name both to add the component and to pick the click's target, so the
    // two must change together.
    static constexpr const char* TypeNameStatic() { return "UiDataCounter"; }
    int bumps = 0;
    void Bump() { ++bumps; }
    // Publishes Bump under the string that "call" gives in the data. The bumps field is not
    // described here, so a copied Counter starts again from 0.
    void Describe(FieldVisitor& v) override { VisitOperation(v, "Bump", this, &Counter::Bump); }
};

// Errors are the expected outcome in these tests, so echoing is turned off; the checks read the
// log's tail and error count instead.
struct BadInput : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        Log::SetEcho(false);
        canvas = MakeCanvas("Canvas");
    }
    SceneObject* canvas = nullptr;
};

// A folder of assets for this run: sprites and the images they name. It goes
// when the run ends, so runs leave nothing behind in the temporary folder.
struct OwnedFolder {
    std::filesystem::path path;
    // The error_code overload reports failure without throwing, which matters because an exception
    // leaving a destructor would end the program.
    ~OwnedFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Built on the first call only, so the files are written and the root is added once however many
// tests ask for it. The process id keeps runs going on at the same time in separate folders.
std::filesystem::path AssetFolder() {
    static const OwnedFolder folder{[] {
        auto dir = std::filesystem::path(::testing::TempDir()) / ("ui_assets_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "ui");
        // 4 x 4 pixels at 4 bytes each gives 64 bytes, all 255: opaque white.
        std::vector<std::uint8_t> rgba(4 * 4 * 4, 255);
        Screenshot::WritePng((dir / "ui" / "white.png").string(), rgba, 4, 4);
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before the folder becomes an asset root.
        std::ofstream(dir / "ui" / "Good.json") << R"({"type": "Sprite", "texture": "ui/white.png"})";
        // Well-formed, but its image is never written, so the sprite is found and only its texture
        // fails.
        std::ofstream(dir / "ui" / "Broken.json") << R"({"type": "Sprite", "texture": "ui/missing.png"})";
        std::ofstream(dir / "ui" / "NotASprite.json") << R"({"type": "Template", "root": {"name": "x"}})";
        Assets::AddRoot(dir);
        return dir;
    }()};
    return folder.path;
}

} // namespace

TEST_F(BadInput, AWidgetWithoutACanvasIsReportedOnceAndNotDrawn) {
    SceneObject* loose = SceneObject::Create("Loose");
    loose->AddComponent<RectTransform>()->SetSizeDelta({800, 600});
    auto* image = loose->AddComponent<Image>();
    // The slider has a parent but still no Canvas above it, so having a parent is not enough.
    SceneObject* holder = SceneObject::Create("Holder");
    SceneObject* sliderObject = SceneObject::Create("Slider");
    sliderObject->transform().SetParent(&holder->transform(), false);
    sliderObject->AddComponent<RectTransform>();
    sliderObject->AddComponent<Slider>();
    SceneObject* good = MakePanel(canvas, "Good", {0, 0, 10, 10});
    // Five frames, so a report repeated per frame would show up as a count of 5 rather than 1.
    Frame(5);
    EXPECT_EQ(Log::CountInTail("Loose (Image): is not under a Canvas"), 1u);
    EXPECT_EQ(Log::CountInTail("Slider (Slider): is not under a Canvas"), 1u);
    EXPECT_EQ(Log::ErrorCount(), 2u);
    EXPECT_EQ(ui.lastFrame().graphics, 1); // only the good one
    EXPECT_EQ(image->drawnVertexCount(), 0);
    EXPECT_GT(good->GetComponent<Image>()->drawnVertexCount(), 0);
    // The good panel covers only 10 x 10 at the corner, so a hit here could only come from a
    // widget without a canvas.
    EXPECT_EQ(EventSystem::RaycastAt({400, 300}), nullptr);
    Click({400, 300});

    // Moved under a canvas it simply works.
    loose->transform().SetParent(&canvas->transform(), false);
    Frame();
    EXPECT_GT(image->drawnVertexCount(), 0);
    EXPECT_EQ(Log::ErrorCount(), 2u);
}

TEST_F(BadInput, ASpriteThatDoesNotExistDrawsBlank) {
    AssetFolder();
    struct Case {
        const char* name;
        const char* sprite;
        const char* line;
    };
    const Case cases[] = {
        {"no such asset", "ui/Nope", "sprite \"ui/Nope\" does not exist"},
        {"an asset of another type", "ui/NotASprite", "is a Template, not a sprite"},
        {"a sprite whose texture file is missing", "ui/Broken", "its texture \"ui/missing.png\" does not exist"},
        {"a name leaving the assets folder", "../etc/passwd", "sprite \"../etc/passwd\" does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one error, so the count has to start from zero on every pass.
        Log::ClearTail();
        SceneObject* o = MakePanel(canvas, c.name, {0, 0, 100, 100});
        auto* image = o->GetComponent<Image>();
        image->SetSprite(c.sprite);
        Frame(3);
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_EQ(Log::CountInTail(c.line), 1u);
        EXPECT_TRUE(Log::TailContains(std::string(c.name) + " (Image)"));
        EXPECT_EQ(image->drawnVertexCount(), 0);
        // A working sprite brings it back.
        image->SetSprite("ui/Good");
        Frame();
        // Four vertices make one plain quad. The error count staying at 1 shows that recovery logs
        // nothing new.
        EXPECT_EQ(image->drawnVertexCount(), 4);
        EXPECT_EQ(Log::ErrorCount(), 1u);
        Destroy(o);
    }
}

TEST_F(BadInput, AFontThatDoesNotExistDrawsBlank) {
    SceneObject* o = MakePanel(canvas, "Label", {0, 0, 300, 50});
    Destroy(o->GetComponent<Image>());
    Frame();
    auto* text = o->AddComponent<Text>();
    text->text = "Hello";
    Frame();
    // Proves the label draws with its initial font, so the zero counts below come from the font
    // name alone.
    EXPECT_GT(text->drawnVertexCount(), 0);

    // The same Text takes each bad name in turn with no good font between them, so every change of
    // name must be reported afresh, yet once over three frames.
    for (const char* font : {"NoSuchFont", "../../etc/passwd", ""}) {
        SCOPED_TRACE(font);
        Log::ClearTail();
        text->font = font;
        Frame(3);
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_EQ(Log::CountInTail("Label (Text): font \"" + std::string(font) + "\" does not exist"), 1u);
        EXPECT_EQ(text->drawnVertexCount(), 0);
        EXPECT_EQ(text->preferredWidth(), 0.0f);
    }
    text->font = "DejaVuSans";
    Frame();
    EXPECT_GT(text->drawnVertexCount(), 0);
}

// UI trees come from data like any other: handlers are receivers named in the file.
TEST_F(BadInput, UiTreesLoadFromDataWithTheirHandlersWired) {
    // Makes the type known before the tree is built, since the data refers to it by name only.
    ComponentTypes::Of<Counter>();
    const auto hud = nlohmann::ordered_json::parse(R"({
      "name": "HUD", "components": [{"type": "Canvas", "sortOrder": 2}],
      "children": [
        {"name": "Start", "components": [
           {"type": "RectTransform", "anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 0, "y": 0},
            "sizeDelta": {"x": 200, "y": 50}, "anchoredPosition": {"x": 200, "y": 100}},
           {"type": "Image", "color": {"r": 0.2, "g": 0.4, "b": 0.8, "a": 1}},
           {"type": "Button", "onClick": [{"target": {"path": "Counter", "type": "UiDataCounter"}, "call": "Bump"}]}],
         "children": [{"name": "Label", "components": [{"type": "Text", "text": "Start", "fontSize": 20, "alignment": 4}]}]},
        {"name": "Counter", "components": [{"type": "UiDataCounter"}]},
        {"name": "Broken", "components": [{"type": "Image", "sprite": {"asset": "ui/DoesNotExist"}}]}
      ]})");
    // The button precedes its receiver in the data, and the path "Counter" names a child of the
    // root, not of Start, so the handler has to reach an object described later.
    SceneObject* root = SceneSerializer::BuildTree(Scene::Current(), hud, "hud.json");
    ASSERT_NE(root, nullptr);
    Frame();
    // The loader reports the missing asset; the image then draws its plain colour.
    EXPECT_TRUE(Log::TailContains("field 'sprite': asset \"ui/DoesNotExist\" could not be loaded"));
    // Unlike a bad name given to SetSprite, which draws nothing, a reference that fails while
    // loading leaves an Image with its ordinary quad of four vertices.
    EXPECT_EQ(root->transform().Find("Broken")->sceneObject().GetComponent<Image>()->drawnVertexCount(), 4);
    EXPECT_FALSE(Log::TailContains("expected")); // every other field read as written
    auto* counter = root->transform().Find("Counter")->sceneObject().GetComponent<Counter>();
    // With its anchors at (0, 0) and an anchored position of (200, 100), the button has its pivot
    // exactly here.
    Click({200, 100});
    EXPECT_EQ(counter->bumps, 1);
    auto* label = root->transform().Find("Start/Label")->sceneObject().GetComponent<Text>();
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_GT(label->drawnVertexCount(), 0);

    // A copy's button calls the copy's receiver.
    root->SetActive(false);
    // The original is hidden first, as both buttons occupy the same spot and it could take the
    // click. The copy is made from an inactive root, hence the explicit activation.
    SceneObject* copy = SceneSerializer::Copy(*root, Scene::Current());
    copy->SetActive(true);
    auto* copyCounter = copy->transform().Find("Counter")->sceneObject().GetComponent<Counter>();
    Click({200, 100});
    // One click gives the copy 1 while the original stays at its earlier 1; a handler still bound
    // to the original would give 0 and 2.
    EXPECT_EQ(copyCounter->bumps, 1);
    EXPECT_EQ(counter->bumps, 1);
}
