/*
 * Checks the conversions between world, screen and clip space against each other and against
 * values worked out by hand. A table of sample cameras feeds the round-trip and projection tests,
 * where a point is placed in camera space, moved into the world, projected and compared. Other
 * tests pin down the screen origin, depth sign, frustum culling and viewport clipping, and that
 * degenerate input still gives finite numbers. The functions under test take the lens, pose and
 * screen size as arguments, so the tests share only constants.
 */
#include "platform/math/Mathf.h"
#include "platform/render/CameraMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

constexpr int W = 800, H = 600;

struct View {
    const char* name;
    CameraMath::Lens lens;
    Vector3 position;
    Quaternion rotation;
};

// Clip planes are fixed at 0.1 and 500 for every view; the culling test relies on this when it
// places a box at 600.
CameraMath::Lens Lens(float fov, bool ortho = false, ViewportRect rect = {}) {
    CameraMath::Lens l;
    l.fieldOfView = fov;
    l.orthographic = ortho;
    l.orthographicSize = 4.0f;
    l.rect = rect;
    l.nearClipPlane = 0.1f;
    l.farClipPlane = 500.0f;
    return l;
}

// Tests also pick entries by index: 0 must stay unrotated at the origin, and 1 must stay a rotated
// view.
const View kViews[] = {
    {"straight ahead", Lens(60), Vector3::Zero(), Quaternion::Identity()},
    {"turned and tilted", Lens(45), Vector3(3, 2, -7), Quaternion::Euler(20, -35, 5)},
    {"wide", Lens(100), Vector3(-1, 0.5f, 2), Quaternion::Euler(-10, 170, 0)},
    {"orthographic", Lens(60, true), Vector3(0, 10, 0), Quaternion::Euler(90, 0, 0)},
    {"right half of the screen", Lens(60, false, ViewportRect(0.5f, 0, 0.5f, 1)), Vector3(1, 1, 1), Quaternion::Euler(0, 30, 0)},
};

// Removes the part of d that runs along the ray and measures the rest, which needs a unit
// direction. From the origin along +z, the point (3, 0, 4) leaves (3, 0, 0), so 3. It treats the
// ray as an endless line, so points behind the origin can also give 0.
float DistanceToRay(const Ray& r, const Vector3& p) {
    const Vector3 d = p - r.origin;
    return (d - r.direction * Vector3::Dot(d, r.direction)).Magnitude();
}

TEST(CameraMath, RayThroughTheScreenPointOfAWorldPointHitsIt) {
    // Camera-space points, with z as the depth; that is why the projected s.z can be compared with
    // local.z directly.
    const Vector3 points[] = {{0.5f, 0.2f, 6}, {-2, 1, 12}, {1, -1, 30}};
    for (const View& v : kViews) {
        SCOPED_TRACE(v.name);
        for (Vector3 local : points) {
            const Vector3 world = v.position + v.rotation * local;
            const Vector3 s = CameraMath::WorldToScreenPoint(v.lens, v.position, v.rotation, W, H, world);
            EXPECT_NEAR(s.z, local.z, 1e-3f); // distance in front of the camera
            const Ray ray = CameraMath::ScreenPointToRay(v.lens, v.position, v.rotation, W, H, s);
            EXPECT_LT(DistanceToRay(ray, world), 2e-3f);
            // DistanceToRay() cannot tell front from back, so the direction is checked here.
            EXPECT_GT(Vector3::Dot(ray.direction, world - ray.origin), 0.0f);
            // s still carries its depth, which is what makes the way back to a single point
            // possible.
            const Vector3 back = CameraMath::ScreenToWorldPoint(v.lens, v.position, v.rotation, W, H, s);
            EXPECT_LT((back - world).Magnitude(), 2e-3f);
        }
    }
}

TEST(CameraMath, ScreenOriginIsBottomLeft) {
    // This camera has no offset or rotation, so world coordinates equal camera coordinates below.
    const View& v = kViews[0];
    const Vector3 upLeft = CameraMath::WorldToScreenPoint(v.lens, v.position, v.rotation, W, H, Vector3(-1, 1, 5));
    EXPECT_LT(upLeft.x, W / 2.0f);
    EXPECT_GT(upLeft.y, H / 2.0f);
    const Vector3 centre = CameraMath::WorldToScreenPoint(v.lens, v.position, v.rotation, W, H, Vector3(0, 0, 5));
    EXPECT_NEAR(centre.x, W / 2.0f, 1e-3f);
    EXPECT_NEAR(centre.y, H / 2.0f, 1e-3f);
    // The top edge of a 60 degree view at 5 m is 5 * tan(30) up.
    const Vector3 top = CameraMath::WorldToScreenPoint(v.lens, v.position, v.rotation, W, H,
                                                       Vector3(0, 5 * std::tan(30 * Mathf::Deg2Rad), 5));
    EXPECT_NEAR(top.y, H, 1e-2f);
    const Ray centreRay = CameraMath::ScreenPointToRay(v.lens, v.position, v.rotation, W, H, Vector3(W / 2.0f, H / 2.0f, 0));
    EXPECT_EQ(centreRay.direction, Vector3::Forward());
    // Rays start on the near plane, not at the camera position.
    EXPECT_NEAR(centreRay.origin.z, v.lens.nearClipPlane, 1e-5f);
}

TEST(CameraMath, PointBehindTheCameraHasNegativeDepth) {
    const View& v = kViews[1];
    // Subtracting the rotated offset puts the point 4 m behind this tilted camera, at local (-0.3,
    // 0, -4).
    const Vector3 behind = v.position - v.rotation * Vector3(0.3f, 0, 4);
    EXPECT_LT(CameraMath::WorldToScreenPoint(v.lens, v.position, v.rotation, W, H, behind).z, 0.0f);
}

TEST(CameraMath, NonsenseLensesStayFinite) {
    // Each value breaks a different division: no view angle, a far plane behind the near one, and
    // a viewport off the screen with negative width and no height.
    CameraMath::Lens bad;
    bad.fieldOfView = 0;
    bad.nearClipPlane = -1;
    bad.farClipPlane = -5;
    bad.rect = ViewportRect(2, 2, -1, 0);
    // The point is the camera position itself, so its depth is zero as well.
    const Vector3 s = CameraMath::WorldToScreenPoint(bad, Vector3::Zero(), Quaternion::Identity(), W, H, Vector3(0, 0, 0));
    EXPECT_TRUE(s.IsFinite());
    // A screen of 0 by 0 pixels, as opposed to the bad lens alone above.
    const Ray r = CameraMath::ScreenPointToRay(bad, Vector3::Zero(), Quaternion::Identity(), 0, 0, Vector3(10, 10, 0));
    EXPECT_TRUE(r.origin.IsFinite());
    EXPECT_TRUE(r.direction.IsFinite());
    const Matrix4x4 p = CameraMath::ProjectionMatrix(bad, 0.0f);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(p.Data()[i]));
}

TEST(CameraMath, ProjectionAgreesWithTheScreenMaths) {
    // What the GL back end draws (view-projection) lands where WorldToScreenPoint says.
    for (const View& v : kViews) {
        SCOPED_TRACE(v.name);
        const CameraMath::PixelRect px = CameraMath::ToPixels(v.lens.rect, W, H);
        // The aspect comes from the pixel rectangle, not the full screen: the right-half view is
        // 400 by 600, so 0.67 instead of 1.33. The cast avoids integer division.
        const Matrix4x4 vp = CameraMath::ProjectionMatrix(v.lens, static_cast<float>(px.width) / px.height) *
                             CameraMath::ViewMatrix(v.position, v.rotation);
        const Vector3 world = v.position + v.rotation * Vector3(0.7f, -0.4f, 9);
        const Vector3 ndc = vp.MultiplyPoint(world);
        const Vector3 s = CameraMath::WorldToScreenPoint(v.lens, v.position, v.rotation, W, H, world);
        // Maps -1..1 onto the view's own rectangle. In the right-half view, ndc.x = 0 gives 400 +
        // 0.5 * 400 = 600.
        EXPECT_NEAR(px.x + (ndc.x + 1) * 0.5f * px.width, s.x, 1e-2f);
        EXPECT_NEAR(px.y + (ndc.y + 1) * 0.5f * px.height, s.y, 1e-2f);
        EXPECT_GT(ndc.z, -1.0f);
        EXPECT_LT(ndc.z, 1.0f);
    }
}

TEST(CameraMath, FrustumKeepsWhatIsInViewOnly) {
    const View& v = kViews[0];
    const Matrix4x4 vp = CameraMath::ProjectionMatrix(v.lens, 4.0f / 3.0f) * CameraMath::ViewMatrix(v.position, v.rotation);
    const CameraMath::Frustum f = CameraMath::FrustumOf(vp);
    struct Case { const char* name; Bounds box; bool visible; };
    // At 10 m this view reaches 10 * tan(30) * 4/3, about 7.7 m, to each side. The straddling box
    // has its centre outside at x = 9 but extends back over that edge, so testing centres alone
    // would wrongly drop it.
    const Case cases[] = {
        {"ahead", Bounds(Vector3(0, 0, 10), Vector3::One()), true},
        {"behind", Bounds(Vector3(0, 0, -10), Vector3::One()), false},
        {"beyond the far plane", Bounds(Vector3(0, 0, 600), Vector3::One()), false},
        {"far off to the side", Bounds(Vector3(50, 0, 10), Vector3::One()), false},
        {"straddling the edge", Bounds(Vector3(9, 0, 10), Vector3(6, 1, 1)), true},
        {"around the camera", Bounds(Vector3::Zero(), Vector3(4, 4, 4)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.Intersects(c.box), c.visible);
    }
}

TEST(CameraMath, ViewportRectIsClippedToTheScreen) {
    // The part off the screen is cut away and the rectangle is not shifted: x runs from 0.75 to
    // 1.25 and is cut at 1, leaving 200 pixels, while y runs from -0.5 to 0.5 and is cut at 0,
    // leaving 300.
    const CameraMath::PixelRect r = CameraMath::ToPixels(ViewportRect(0.75f, -0.5f, 0.5f, 1.0f), W, H);
    EXPECT_EQ(r.x, 600);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 300);
}

} // namespace
