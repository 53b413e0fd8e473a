/*
 * Converts between world space, view space and screen pixels, and builds the matrices and culling
 * planes that go with them. The functions keep no state: each point conversion repairs the lens
 * with Sanitized, gets its rectangle from ToPixels, and works in coordinates running from -1 to 1
 * across that rectangle. Aspect ratios come from the rounded pixel size, not from the rect's
 * fractions. FrustumOf takes a finished view-projection matrix and returns the planes for the box
 * and point tests.
 */
#include "platform/render/CameraMath.h"

#include "platform/math/Mathf.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {
// Camera-space point -> world.
Vector3 ToWorld(const Vector3& position, const Quaternion& rotation, const Vector3& local) {
    return position + rotation * local;
}

float SafeDepth(float z) {
    // A point in the camera's own plane has no projection; nudge it so the result stays finite.
    if (std::fabs(z) < 1e-7f) return z < 0.0f ? -1e-7f : 1e-7f;
    return z;
}
} // namespace

// Conditions such as !(x > 0) also catch NaN, which fails every ordered comparison. Near is
// settled before far because far is checked against it: near 0 and far 0 become 0.01 and 1000.01.
CameraMath::Lens CameraMath::Sanitized(const Lens& in) {
    Lens l = in;
    // Replaced before the clamp, which would let NaN through. The clamp then keeps the tangent of
    // the half angle finite and above zero, as WorldToScreenPoint divides by it.
    if (!std::isfinite(l.fieldOfView)) l.fieldOfView = 60.0f;
    l.fieldOfView = std::clamp(l.fieldOfView, 1e-3f, 179.0f);
    if (!(l.nearClipPlane > 0.0f) || !std::isfinite(l.nearClipPlane)) l.nearClipPlane = 0.01f;
    if (!(l.farClipPlane > l.nearClipPlane) || !std::isfinite(l.farClipPlane)) l.farClipPlane = l.nearClipPlane + 1000.0f;
    if (!(l.orthographicSize > 0.0f) || !std::isfinite(l.orthographicSize)) l.orthographicSize = 1e-3f;
    return l;
}

Matrix4x4 CameraMath::ViewMatrix(const Vector3& position, const Quaternion& rotation) {
    // Inverse of the camera's pose without a general inverse: R^T and -R^T p.
    const Quaternion inv = Quaternion::Inverse(rotation.Normalized());
    const Vector3 cx = inv * Vector3::Right(), cy = inv * Vector3::Up(), cz = inv * Vector3::Forward();
    const Vector3 t = inv * (-position);
    Matrix4x4 v;
    // Indexed m[column][row]: the rotated axes fill the first three columns and the translation
    // goes into m[3]. FrustumOf relies on the same layout.
    v.m[0][0] = cx.x; v.m[0][1] = cx.y; v.m[0][2] = cx.z; v.m[0][3] = 0;
    v.m[1][0] = cy.x; v.m[1][1] = cy.y; v.m[1][2] = cy.z; v.m[1][3] = 0;
    v.m[2][0] = cz.x; v.m[2][1] = cz.y; v.m[2][2] = cz.z; v.m[2][3] = 0;
    v.m[3][0] = t.x;  v.m[3][1] = t.y;  v.m[3][2] = t.z;  v.m[3][3] = 1;
    return v;
}

Matrix4x4 CameraMath::ProjectionMatrix(const Lens& lens, float aspect) {
    const Lens l = Sanitized(lens);
    if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 1.0f;
    return l.orthographic ? Matrix4x4::Orthographic(l.orthographicSize, aspect, l.nearClipPlane, l.farClipPlane)
                          : Matrix4x4::Perspective(l.fieldOfView, aspect, l.nearClipPlane, l.farClipPlane);
}

// Rounds both edges and subtracts, instead of rounding the width, so neighbouring rects meet
// without gap or overlap. On a screen 101 wide, two halves share the edge lround(50.5) = 51 and
// get widths 51 and 50.
CameraMath::PixelRect CameraMath::ToPixels(const ViewportRect& rect, int sw, int sh) {
    sw = std::max(1, sw);
    sh = std::max(1, sh);
    float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
    // The clamps have already turned infinite edges into 0 or 1, so this catches NaN, and the rect
    // falls back to the whole screen.
    if (!std::isfinite(x0 + y0 + x1 + y1)) x0 = y0 = 0.0f, x1 = y1 = 1.0f;
    PixelRect p;
    p.x = static_cast<int>(std::lround(x0 * sw));
    p.y = static_cast<int>(std::lround(y0 * sh));
    p.width = std::max(1, static_cast<int>(std::lround(x1 * sw)) - p.x);
    p.height = std::max(1, static_cast<int>(std::lround(y1 * sh)) - p.y);
    // A rect starting at the right or top edge rounds to sw or sh, one past the last pixel; this
    // moves its 1-pixel minimum back onto the screen.
    p.x = std::min(p.x, sw - 1);
    p.y = std::min(p.y, sh - 1);
    return p;
}

float CameraMath::Aspect(const Lens& lens, int sw, int sh) {
    const PixelRect p = ToPixels(lens.rect, sw, sh);
    return static_cast<float>(p.width) / static_cast<float>(p.height);
}

Ray CameraMath::ScreenPointToRay(const Lens& lens, const Vector3& position, const Quaternion& rotation, int sw, int sh,
                                 const Vector3& screenPoint) {
    const Lens l = Sanitized(lens);
    const PixelRect p = ToPixels(l.rect, sw, sh);
    const float aspect = static_cast<float>(p.width) / p.height;
    const float nx = (screenPoint.x - p.x) / p.width * 2.0f - 1.0f;
    const float ny = (screenPoint.y - p.y) / p.height * 2.0f - 1.0f;
    if (l.orthographic) {
        // Orthographic rays are parallel: the pixel shifts the origin on the near plane and the
        // direction stays the camera's forward.
        const Vector3 local(nx * l.orthographicSize * aspect, ny * l.orthographicSize, l.nearClipPlane);
        return Ray(ToWorld(position, rotation, local), rotation * Vector3::Forward());
    }
    const float t = std::tan(l.fieldOfView * Mathf::Deg2Rad * 0.5f);
    // With z at 1, scaling by the near distance puts the origin on the near plane. For 800 x 600
    // and 60 degrees, t is about 0.577, so the top right corner gives (0.770, 0.577, 1).
    const Vector3 dir(nx * t * aspect, ny * t, 1.0f);
    const Vector3 worldDir = (rotation * dir).Normalized();
    return Ray(ToWorld(position, rotation, dir * l.nearClipPlane), worldDir);
}

Vector3 CameraMath::WorldToScreenPoint(const Lens& lens, const Vector3& position, const Quaternion& rotation, int sw, int sh,
                                       const Vector3& worldPoint) {
    const Lens l = Sanitized(lens);
    const PixelRect p = ToPixels(l.rect, sw, sh);
    const float aspect = static_cast<float>(p.width) / p.height;
    const Vector3 v = Quaternion::Inverse(rotation.Normalized()) * (worldPoint - position);
    float nx, ny;
    if (l.orthographic) {
        nx = v.x / (l.orthographicSize * aspect);
        ny = v.y / l.orthographicSize;
    } else {
        const float t = std::tan(l.fieldOfView * Mathf::Deg2Rad * 0.5f);
        const float z = SafeDepth(v.z);
        nx = v.x / (z * t * aspect);
        ny = v.y / (z * t);
    }
    // Returns the true depth, not the nudged one used for dividing, so callers can still tell by
    // its sign whether the point is behind the camera.
    return {p.x + (nx + 1.0f) * 0.5f * p.width, p.y + (ny + 1.0f) * 0.5f * p.height, v.z};
}

Vector3 CameraMath::ScreenToWorldPoint(const Lens& lens, const Vector3& position, const Quaternion& rotation, int sw, int sh,
                                       const Vector3& screenPoint) {
    const Lens l = Sanitized(lens);
    const PixelRect p = ToPixels(l.rect, sw, sh);
    const float aspect = static_cast<float>(p.width) / p.height;
    const float nx = (screenPoint.x - p.x) / p.width * 2.0f - 1.0f;
    const float ny = (screenPoint.y - p.y) / p.height * 2.0f - 1.0f;
    const float z = screenPoint.z;
    if (l.orthographic) return ToWorld(position, rotation, {nx * l.orthographicSize * aspect, ny * l.orthographicSize, z});
    const float t = std::tan(l.fieldOfView * Mathf::Deg2Rad * 0.5f);
    // The offset grows with z, undoing the division in WorldToScreenPoint. At z = 0 every pixel
    // therefore yields the camera's own position, unlike in the orthographic case.
    return ToWorld(position, rotation, {nx * t * aspect * z, ny * t * z, z});
}

CameraMath::Frustum CameraMath::FrustumOf(const Matrix4x4& vp) {
    auto row = [&](int r) { return std::array<float, 4>{vp.m[0][r], vp.m[1][r], vp.m[2][r], vp.m[3][r]}; };
    const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    // A point is inside when -w <= x, y, z <= w in clip space. Each bound becomes a plane: x >= -w
    // is (row 3 + row 0) . p >= 0.
    const std::array<float, 4> rows[6] = {
        {r3[0] + r0[0], r3[1] + r0[1], r3[2] + r0[2], r3[3] + r0[3]}, // left
        {r3[0] - r0[0], r3[1] - r0[1], r3[2] - r0[2], r3[3] - r0[3]}, // right
        {r3[0] + r1[0], r3[1] + r1[1], r3[2] + r1[2], r3[3] + r1[3]}, // bottom
        {r3[0] - r1[0], r3[1] - r1[1], r3[2] - r1[2], r3[3] - r1[3]}, // top
        {r3[0] + r2[0], r3[1] + r2[1], r3[2] + r2[2], r3[3] + r2[3]}, // near
        {r3[0] - r2[0], r3[1] - r2[1], r3[2] - r2[2], r3[3] - r2[3]}, // far
    };
    for (int i = 0; i < 6; ++i) {
        Vector3 n(rows[i][0], rows[i][1], rows[i][2]);
        const float len = n.Magnitude();
        // A zero-length normal gives an all-zero plane, which rejects nothing in the tests below,
        // instead of a division by zero.
        const float inv = len > 0.0f ? 1.0f / len : 0.0f;
        f.planes[i].normal = n * inv;
        f.planes[i].distance = rows[i][3] * inv;
    }
    return f;
}

bool CameraMath::Frustum::Intersects(const Bounds& b) const {
    for (const Plane& p : planes) {
        const Vector3& n = p.normal;
        // The box's half size measured along the normal. With normal (1, 0, 0), distance 5 and x
        // extent 2, a centre at x = -6 gives 1 and is kept, while -8 gives -1 and is rejected. A
        // box beyond a corner of the frustum can still pass all six planes.
        const float r = std::fabs(n.x) * b.extents.x + std::fabs(n.y) * b.extents.y + std::fabs(n.z) * b.extents.z;
        if (Vector3::Dot(n, b.center) + p.distance + r < 0.0f) return false;
    }
    return true;
}

bool CameraMath::Frustum::Contains(const Vector3& pt) const {
    for (const Plane& p : planes)
        if (Vector3::Dot(p.normal, pt) + p.distance < 0.0f) return false;
    return true;
}

} // namespace engine
