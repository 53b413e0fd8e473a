// What the canvases put into ImGui's draw lists, headless: shapes, colours, text placement, order.
#include "UiTestScene.h"

#include "platform/render/Texture2D.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

#include <imgui.h>

#include <cmath>

using namespace engine;

namespace {

// Vertex bounds in screen pixels with y up, plus the area the triangles cover.
struct Drawn {
    // Stays a default Rect when nothing was drawn, so look at vertices before reading anything
    // into it.
    Rect bounds;
    // Summed triangle by triangle, so overlapping triangles would count twice.
    float area = 0.0f;
    int vertices = 0;
};

// Reads the draw data left by the latest Frame(), and only its first command list. screenHeight
// has to match the screen the frame was drawn for, or every y comes out shifted. With no draw data
// or no lists the result is all defaults, which tests read as "nothing drawn".
Drawn Measure(UiSystem& ui, float screenHeight = 600.0f) {
    Drawn d;
    ImDrawData* data = ui.drawData();
    if (!data || data->CmdListsCount == 0) return d;
    const ImDrawList* list = data->CmdLists[0];
    // The limits start inside out, so the first vertex replaces all four.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const ImDrawVert& v : list->VtxBuffer) {
        x0 = std::fmin(x0, v.pos.x);
        x1 = std::fmax(x1, v.pos.x);
        // ImGui's y runs down from the top: on a 600 px screen a vertex at y = 450 becomes 150,
        // matching the rects the tests write.
        y0 = std::fmin(y0, screenHeight - v.pos.y);
        y1 = std::fmax(y1, screenHeight - v.pos.y);
    }
    d.vertices = list->VtxBuffer.Size;
    // With no vertices the limits are still inside out and would make a nonsense rect.
    if (d.vertices) d.bounds = Rect::MinMax(x0, y0, x1, y1);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
            // Indices begin at the command's IdxOffset and count from its VtxOffset. Leaving
            // either out would read another command's triangles as soon as there is more than one.
            const ImVec2 a = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]].pos;
            const ImVec2 b = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i + 1]].pos;
            const ImVec2 c = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i + 2]].pos;
            // Half the cross product of two edges. The sign depends on the winding, which may
            // differ between clockwise and counter-clockwise fills, so it is dropped before
            // summing. (0,0), (50,0), (50,100) gives |50 * 100 - 50 * 0| / 2 = 2500.
            d.area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        }
    }
    return d;
}

void ExpectBounds(const Rect& want, const Rect& got, float tolerance) {
    EXPECT_NEAR(got.xMin(), want.xMin(), tolerance);
    EXPECT_NEAR(got.xMax(), want.xMax(), tolerance);
    EXPECT_NEAR(got.yMin(), want.yMin(), tolerance);
    EXPECT_NEAR(got.yMax(), want.yMax(), tolerance);
}

// Adds one canvas, made after the base set-up. Tests that count canvases use UiTest directly so
// this one does not join in.
struct Draw : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas("Canvas");
    }
    SceneObject* canvas = nullptr;
};

} // namespace

TEST_F(Draw, ColourAndGroupAlphaReachTheVertices) {
    SceneObject* o = MakePanel(canvas, "Red", {100, 100, 200, 100}, Color(1, 0, 0, 1));
    auto* group = o->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    Frame();
    ImDrawData* data = ui.drawData();
    ASSERT_NE(data, nullptr);
    const ImDrawList* list = data->CmdLists[0];
    ASSERT_EQ(list->VtxBuffer.Size, 4);
    // Image alpha 1 times group alpha 0.5 is 127.5 of 255, rounded up to 128.
    EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(255, 0, 0, 128));
    ExpectBounds({100, 100, 200, 100}, Measure(ui).bounds, 1e-3f);

    // Fully transparent draws nothing at all.
    group->alpha = 0.0f;
    // Measure would still see the previous frame's quad without a new Frame().
    Frame();
    EXPECT_EQ(Measure(ui).vertices, 0);
    EXPECT_EQ(o->GetComponent<Image>()->drawnVertexCount(), 0);
}

TEST_F(Draw, FilledImagesCoverTheirShare) {
    struct Case {
        const char* name;
        Image::FillMethod method;
        // Horizontal: 0 is left, 1 right. Vertical: 0 is bottom, 1 top. Radial: 0 bottom, 1 right,
        // 2 top, 3 left.
        int origin;
        float amount;
        bool clockwise;
        Rect bounds; // of a 200 x 100 image at (100, 100)
    };
    using M = Image::FillMethod;
    // Each radial eighth runs from the centre between an edge's middle and a corner, covering 100
    // * 50 / 2 = 2500. Three eighths counter-clockwise from the right pass the top-right corner
    // and the top's middle and stop at the top-left corner: the upper half's bounds, but an area
    // of only 7500. The eighth and the quarter from the bottom share their bounds, so only the
    // area tells them apart.
    const Case cases[] = {
        {"left quarter", M::Horizontal, 0, 0.25f, true, {100, 100, 50, 100}},
        {"right quarter", M::Horizontal, 1, 0.25f, true, {250, 100, 50, 100}},
        {"bottom half", M::Vertical, 0, 0.5f, true, {100, 100, 200, 50}},
        {"top half", M::Vertical, 1, 0.5f, true, {100, 150, 200, 50}},
        {"radial eighth from the bottom, clockwise", M::Radial360, 0, 0.125f, true, {100, 100, 100, 50}},
        {"radial quarter from the bottom, clockwise", M::Radial360, 0, 0.25f, true, {100, 100, 100, 50}},
        {"radial three eighths from the right, counter-clockwise", M::Radial360, 1, 0.375f, false, {100, 150, 200, 50}},
        {"radial half from the top, counter-clockwise", M::Radial360, 2, 0.5f, false, {100, 100, 100, 100}},
        {"radial three quarters from the left, clockwise", M::Radial360, 3, 0.75f, true, {100, 100, 200, 100}},
        {"radial full", M::Radial360, 0, 1.0f, true, {100, 100, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = MakePanel(canvas, c.name, {100, 100, 200, 100});
        auto* image = o->GetComponent<Image>();
        image->imageType = Image::Type::Filled;
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillAmount = c.amount;
        image->fillClockwise = c.clockwise;
        Frame();
        const Drawn d = Measure(ui);
        ExpectBounds(c.bounds, d.bounds, 1e-2f);
        // Radial pieces split at eighths of the square-normalised rect, so whole eighths cover exact areas.
        EXPECT_NEAR(d.area, 200.0f * 100.0f * c.amount, 0.5f);
        // An empty fill must leave no vertices behind, whatever the method, origin or direction.
        image->fillAmount = 0.0f;
        Frame();
        EXPECT_EQ(Measure(ui).vertices, 0);
        // The next case measures the whole draw list, so this shape has to be gone by then.
        Destroy(o);
    }
}

TEST_F(Draw, TextSitsWhereItsAlignmentSays) {
    SceneObject* o = MakePanel(canvas, "Label", {100, 100, 200, 100});
    // The panel's own quad would swamp the glyph bounds, so only the text may be left to draw.
    Destroy(o->GetComponent<Image>());
    Frame();
    auto* text = o->AddComponent<Text>();
    text->text = "Hi";
    text->fontSize = 20;
    text->wrap = false;
    struct Case {
        const char* name;
        TextAnchor anchor;
        // The rect spans x 100 to 300 and y 100 to 200. "Hi" is taken as about 20 by 20, so its
        // centre sits 10 in from each edge it is aligned to: upper left gives (110, 190).
        float x, y; // where the glyphs' bounds should be centred, roughly
    };
    const Case cases[] = {
        {"middle centre", TextAnchor::MiddleCenter, 200, 150},
        {"upper left", TextAnchor::UpperLeft, 100 + 10, 200 - 10},
        {"lower right", TextAnchor::LowerRight, 300 - 10, 100 + 10},
        {"middle right", TextAnchor::MiddleRight, 300 - 10, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text->alignment = c.anchor;
        Frame();
        const Rect b = Measure(ui).bounds;
        EXPECT_NEAR(b.center().x, c.x, 4.0f);
        EXPECT_NEAR(b.center().y, c.y, 5.0f);
        EXPECT_GT(b.width, 10.0f);
        EXPECT_LT(b.height, 20.0f);
    }
    // Measuring agrees with drawing.
    EXPECT_NEAR(text->preferredWidth(), Measure(ui).bounds.width, 3.0f);
    // One unwrapped line measures exactly the font size, while the drawn glyphs are shorter than
    // that.
    EXPECT_FLOAT_EQ(text->preferredHeight(), 20.0f);
}

TEST_F(Draw, LongTextWrapsAtTheRectWidthUnlessToldNot) {
    SceneObject* o = MakePanel(canvas, "Label", {100, 100, 100, 300});
    Destroy(o->GetComponent<Image>());
    Frame();
    auto* text = o->AddComponent<Text>();
    text->text = "one two three four five six";
    text->fontSize = 20;
    Frame();
    Rect b = Measure(ui).bounds;
    // About 250 units of text in 100: at least three lines, none wider than the rect.
    EXPECT_LE(b.width, 100.0f);
    // Three lines take 60 units, but glyph bounds leave out the space above the first line's ink
    // and below the last, hence the looser limit.
    EXPECT_GT(b.height, 40.0f);
    EXPECT_GE(text->preferredHeight(), 60.0f);
    text->wrap = false;
    Frame();
    b = Measure(ui).bounds;
    EXPECT_GT(b.width, 150.0f);
    EXPECT_LT(b.height, 25.0f);
    // Line breaks are kept either way.
    text->text = "one\ntwo\nthree";
    Frame();
    EXPECT_NEAR(text->preferredHeight(), 60.0f, 1e-3f);
    EXPECT_GT(Measure(ui).bounds.height, 45.0f);
}

// High is created first and given the higher sort order, so creation order alone would put Blue at
// the bottom and fail the test.
TEST_F(UiTest, HigherCanvasesAndLaterSiblingsDrawLater) {
    SceneObject* high = MakeCanvas("High", 3);
    SceneObject* low = MakeCanvas("Low", 0);
    MakePanel(high, "Blue", {0, 0, 100, 100}, Color(0, 0, 1, 1));
    MakePanel(low, "Red", {0, 0, 100, 100}, Color(1, 0, 0, 1));
    MakePanel(low, "Green", {0, 0, 100, 100}, Color(0, 1, 0, 1));
    Frame();
    const ImDrawList* list = ui.drawData()->CmdLists[0];
    // Three quads of four vertices each, so the panels start at 0, 4 and 8 in drawing order.
    ASSERT_EQ(list->VtxBuffer.Size, 12);
    EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32(255, 0, 0, 255));
    EXPECT_EQ(list->VtxBuffer[4].col, IM_COL32(0, 255, 0, 255));
    EXPECT_EQ(list->VtxBuffer[8].col, IM_COL32(0, 0, 255, 255));
    EXPECT_EQ(ui.lastFrame().canvases, 2);
    EXPECT_EQ(ui.lastFrame().graphics, 3);
}

TEST_F(Draw, SpritesDrawTheirRegionOfTheTexture) {
    auto texture = std::make_shared<Texture2D>(8, 4, "Atlas");
    // The test owns the sprite and hands the image a raw pointer, so it must stay alive through
    // the Frame() below.
    std::unique_ptr<Sprite> sprite = Sprite::Create(texture, {4, 0, 4, 4});
    SceneObject* o = MakePanel(canvas, "Icon", {100, 100, 50, 50});
    o->GetComponent<Image>()->SetSprite(sprite.get());
    Frame();
    const ImDrawList* list = ui.drawData()->CmdLists[0];
    ASSERT_EQ(list->VtxBuffer.Size, 4);
    bool found = false;
    for (const ImDrawCmd& cmd : list->CmdBuffer)
        if (cmd.ElemCount > 0) found = found || cmd.TextureId == texture.get();
    EXPECT_TRUE(found);
    float u0 = 1, u1 = 0, v0 = 1, v1 = 0;
    for (const ImDrawVert& v : list->VtxBuffer) {
        u0 = std::fmin(u0, v.uv.x);
        u1 = std::fmax(u1, v.uv.x);
        v0 = std::fmin(v0, v.uv.y);
        v1 = std::fmax(v1, v.uv.y);
    }
    // The region starts at texel 4 of 8 and is 4 wide, so u runs from 4/8 to 8/8. It takes the
    // full height of 4, so v runs from 0 to 1.
    EXPECT_FLOAT_EQ(u0, 0.5f);
    EXPECT_FLOAT_EQ(u1, 1.0f);
    EXPECT_FLOAT_EQ(v0, 0.0f);
    EXPECT_FLOAT_EQ(v1, 1.0f);
    // The texture's top row (v = 1) is drawn at the image's top.
    for (const ImDrawVert& v : list->VtxBuffer) {
        // An exact compare is enough, since the top edge is 4/4. The check on v1 above ensures
        // that some vertex gets here.
        if (v.uv.y == 1.0f) {
            EXPECT_NEAR(600.0f - v.pos.y, 150.0f, 1e-3f);
        }
    }
}
