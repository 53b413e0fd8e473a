#pragma once
#include "platform/math/Bounds.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/render/Ray.h"
#include "platform/render/ViewportRect.h"

namespace engine {

// The projection maths of a camera, shared by the camera component, the
// renderer and the null renderer. View space is the engine's left-handed frame
// seen from the camera: +x right, +y up, +z forward. Screen points are pixels
// with (0, 0) at the bottom-left of the screen, like the GL framebuffer.
class CameraMath {
public:
    struct Lens {
        float fieldOfView = 60.0f;   // vertical, degrees, 1..179
        float nearClipPlane = 0.3f;  // metres, > 0
        float farClipPlane = 1000.0f;
        bool orthographic = false;
        float orthographicSize = 5.0f; // half the view height in metres
        ViewportRect rect;             // part of the screen, 0..1
    };

    struct PixelRect {
        int x = 0, y = 0, width = 1, height = 1;
    };

    // A plane n.p + d = 0 with n pointing into the frustum.
    struct Plane {
        Vector3 normal;
        float distance = 0.0f;
    };
    struct Frustum {
        Plane planes[6];
        // False when the box lies wholly outside one plane.
        bool Intersects(const Bounds& b) const;
        bool Contains(const Vector3& p) const;
    };

    // The lens with out-of-range values brought back in (a far plane at or before
    // the near plane, a zero field of view, a rect outside the screen).
    static Lens Sanitized(const Lens& lens);

    static Matrix4x4 ViewMatrix(const Vector3& position, const Quaternion& rotation);
    static Matrix4x4 ProjectionMatrix(const Lens& lens, float aspect);
    // The viewport rect in pixels, clipped to the screen, at least 1 x 1.
    static PixelRect ToPixels(const ViewportRect& rect, int screenWidth, int screenHeight);
    static float Aspect(const Lens& lens, int screenWidth, int screenHeight);

    // A ray from the near plane through a screen point (z ignored).
    static Ray ScreenPointToRay(const Lens& lens, const Vector3& position, const Quaternion& rotation, int screenWidth,
                                int screenHeight, const Vector3& screenPoint);
    // Pixels x, y and, in z, the distance in metres in front of the camera
    // (negative behind it, where x and y are mirrored and not meaningful).
    static Vector3 WorldToScreenPoint(const Lens& lens, const Vector3& position, const Quaternion& rotation, int screenWidth,
                                      int screenHeight, const Vector3& worldPoint);
    // The point at distance screenPoint.z in front of the camera under a screen point.
    static Vector3 ScreenToWorldPoint(const Lens& lens, const Vector3& position, const Quaternion& rotation, int screenWidth,
                                      int screenHeight, const Vector3& screenPoint);

    // Planes of a view-projection matrix (GL clip space).
    static Frustum FrustumOf(const Matrix4x4& viewProjection);
};

} // namespace engine
