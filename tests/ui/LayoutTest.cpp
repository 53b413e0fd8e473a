// Rect layout: anchors, pivots, stretching, canvas scaling and rotation, in screen pixels.
#include "UiTestScene.h"

#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <imgui.h>

#include <cmath>

using namespace engine;

namespace {

void ExpectRect(const Rect& want, const Rect& got, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.width, want.width, tolerance);
    EXPECT_NEAR(got.height, want.height, tolerance);
}

// size is a size delta, added to the span between the anchors. With both anchors at one point it
// is the whole size; with stretched anchors -20 makes the rect 20 smaller than the span. position
// is the pivot's offset from its anchor reference point.
RectTransform* Place(SceneObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                     Vector2 size, Vector2 position) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().SetParent(&parent->transform(), false);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
}

} // namespace

// Expected rects are for an 800 x 600 screen. For the left half, the anchors span 400 x 600 and
// the delta makes that 400 x 500. The pivot goes to the span's middle (200, 300) plus (0, 30), and
// taking off half the size from (200, 330) gives the corner (0, 80).
TEST_F(UiTest, AnchorsPivotAndSizeGiveTheScreenRect) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, size, position;
        Rect screen;
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {350, 275, 100, 50}},
        {"stretched with 10 px insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {10, 10, 780, 580}},
        {"top-right corner with its pivot there", {1, 1}, {1, 1}, {1, 1}, {120, 40}, {-5, -5}, {675, 555, 120, 40}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 60}, {0, 0}, {0, 0, 800, 60}},
        {"pivot at the lower left moves the rect, not the anchor", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {10, 20},
         {410, 320, 100, 100}},
        {"left half stretched, offset up", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, -100}, {0, 30}, {0, 80, 400, 500}},
    };
    SceneObject* canvas = MakeCanvas("Canvas");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = Place(canvas, c.name, c.anchorMin, c.anchorMax, c.pivot, c.size, c.position);
        // Checked before and after Frame(): the rect must be right as soon as the setters return,
        // and a frame must not move it.
        ExpectRect(c.screen, rt->ScreenRect());
        Frame();
        ExpectRect(c.screen, rt->ScreenRect());
        // The Transform carries the pivot's screen position.
        const Vector3 p = rt->transform().position();
        // For the top-right case this is 675 + 1 * 120 = 795, which is 5 px in from the screen's
        // edge.
        EXPECT_NEAR(p.x, c.screen.x + c.pivot.x * c.screen.width, 1e-3f);
        EXPECT_NEAR(p.y, c.screen.y + c.pivot.y * c.screen.height, 1e-3f);
    }
}

// No Frame() is called in this test, so every rect has to follow from the setters alone.
TEST_F(UiTest, StretchedChildrenFollowTheirParentAtOnce) {
    SceneObject* canvas = MakeCanvas("Canvas");
    SceneObject* parent = MakePanel(canvas, "Parent", {100, 100, 200, 200});
    RectTransform* child = Place(parent, "Child", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0});
    ExpectRect({110, 110, 180, 180}, child->ScreenRect());

    parent->GetComponent<RectTransform>()->SetSizeDelta({300, 300});
    // The parent grows about its centre (200, 200) and now runs from 50 to 350. The child's inset
    // of 10 on each side gives 60 and a size of 280.
    ExpectRect({60, 60, 280, 280}, child->ScreenRect());
    EXPECT_NEAR(child->transform().position().x, 200.0f, 1e-3f);

    // Moving the parent moves the child with it (through the Transform).
    parent->GetComponent<RectTransform>()->SetAnchoredPosition({300, 200});
    // The parent's centre is now (300, 200), so it starts at (150, 50) and the child 10 further in
    // on both axes.
    ExpectRect({160, 60, 280, 280}, child->ScreenRect());
}

TEST_F(UiTest, CanvasScalesWithTheScreen) {
    SceneObject* canvasObject = MakeCanvas("Canvas");
    auto* canvas = canvasObject->GetComponent<Canvas>();
    canvas->scaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {800, 600};
    RectTransform* box = Place(canvasObject, "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0});
    RectTransform* corner = Place(canvasObject, "Corner", {0, 0}, {0, 0}, {0, 0}, {10, 10}, {20, 20});

    Screen::SetSize(1600, 1200);
    Frame();
    EXPECT_FLOAT_EQ(canvas->scale(), 2.0f);
    // The centre of 1600 x 1200 is (800, 600), and the box is doubled to 200 x 100 around it. The
    // corner box has its offset of 20 doubled as well as its size.
    ExpectRect({700, 550, 200, 100}, box->ScreenRect());
    ExpectRect({40, 40, 20, 20}, corner->ScreenRect());
    // Pointers are in pixels: they find the scaled rects.
    box->sceneObject().AddComponent<Image>();
    // 5 px inside the scaled box's left edge hits it and 5 px outside misses. The corner box has
    // no Image and plays no part.
    EXPECT_EQ(EventSystem::RaycastAt({705, 555}), &box->sceneObject());
    EXPECT_EQ(EventSystem::RaycastAt({695, 555}), nullptr);

    struct Case {
        const char* name;
        int width, height;
        // match weighs the width ratio (0) against the height ratio (1). At 1600 x 600 these
        // ratios are 2 and 1, whose base-2 logs are 1 and 0. Halfway is 0.5, and 2 to the power
        // 0.5 is the square root of 2, not the 1.5 a plain average would give.
        float match, scale;
    };
    const Case cases[] = {
        {"wide screen following the width", 1600, 600, 0.0f, 2.0f},
        {"wide screen following the height", 1600, 600, 1.0f, 1.0f},
        {"wide screen halfway, blended in log space", 1600, 600, 0.5f, std::sqrt(2.0f)},
        {"half size", 400, 300, 0.5f, 0.5f},
        {"match beyond 1 counts as 1", 1600, 600, 3.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->matchWidthOrHeight = c.match;
        Screen::SetSize(c.width, c.height);
        // The new match and screen size are read back only after a frame has run.
        Frame();
        EXPECT_NEAR(canvas->scale(), c.scale, 1e-5f);
        // Centred content stays centred; its size scales.
        const Rect r = box->ScreenRect();
        EXPECT_NEAR(r.center().x, c.width * 0.5f, 1e-3f);
        EXPECT_NEAR(r.width, 100.0f * c.scale, 1e-3f);
    }

    canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    canvas->scaleFactor = 0.0f; // not a usable factor: taken as 1
    Frame();
    EXPECT_FLOAT_EQ(canvas->scale(), 1.0f);
}

// A speedometer needle: pivot at its foot, turned by the Transform's rotation about z.
TEST_F(UiTest, RotationTurnsTheRectForDrawingAndPointers) {
    SceneObject* canvas = MakeCanvas("Canvas");
    // The foot is at the screen's centre (400, 300), so the upright needle covers x 395 to 405 and
    // y 300 to 400.
    RectTransform* needle = Place(canvas, "Needle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.0f}, {10, 100}, {0, 0});
    needle->sceneObject().AddComponent<Image>();
    Frame();
    EXPECT_EQ(EventSystem::RaycastAt({400, 380}), &needle->sceneObject());
    EXPECT_EQ(EventSystem::RaycastAt({480, 300}), nullptr);

    // -90 degrees turns clockwise on screen: the needle now points right.
    needle->transform().SetLocalEulerAngles({0, 0, -90});
    Frame();
    EXPECT_EQ(EventSystem::RaycastAt({400, 380}), nullptr);
    EXPECT_EQ(EventSystem::RaycastAt({480, 300}), &needle->sceneObject());
    // The foot stays put while the length now runs along x and the width of 10 straddles y = 300.
    // ScreenRect gives the upright bounds of the turned rect.
    ExpectRect({400, 295, 100, 10}, needle->ScreenRect(), 1e-2f);

    // The drawn quad turned too (ImGui's y runs down from the top).
    ImDrawData* data = ui.drawData();
    ASSERT_NE(data, nullptr);
    ASSERT_GE(data->CmdListsCount, 1);
    const ImDrawList* list = data->CmdLists[0];
    // Four vertices means that the needle is the only thing drawn, so the bounds below are its
    // own.
    ASSERT_EQ(list->VtxBuffer.Size, 4);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const ImDrawVert& v : list->VtxBuffer) {
        x0 = std::fmin(x0, v.pos.x);
        x1 = std::fmax(x1, v.pos.x);
        y0 = std::fmin(y0, v.pos.y);
        y1 = std::fmax(y1, v.pos.y);
    }
    EXPECT_NEAR(x0, 400.0f, 1e-2f);
    EXPECT_NEAR(x1, 500.0f, 1e-2f);
    // No flip is needed here: the needle lies evenly about the middle of the 600 px screen, so 295
    // to 305 reads the same from the top as from the bottom.
    EXPECT_NEAR(y0, 295.0f, 1e-2f);
    EXPECT_NEAR(y1, 305.0f, 1e-2f);
}
