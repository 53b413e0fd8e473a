#pragma once
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector3.h"
#include "platform/render/CameraMath.h"
#include "platform/render/Ray.h"
#include "platform/render/RenderPacket.h"
#include "platform/render/ViewportRect.h"

#include <cstdint>
#include <vector>

namespace engine {

// A view into the scene from its object's pose, looking along the object's
// forward (+z). Every enabled camera draws each frame, lowest depth first.
// Screen points are pixels of the current frame (Screen), (0, 0) at the
// bottom-left corner.
class Camera : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Camera"; }

    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClipPlane = 0.3f;     // metres
    float farClipPlane = 1000.0f;   // metres
    float depth = 0.0f;             // draw order: lower first, higher on top
    ViewportRect rect;              // normalised part of the screen
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height, metres
    ClearFlags clearFlags = ClearFlags::Skybox;
    Color backgroundColor = Color(0.19f, 0.30f, 0.47f);
    int cullingMask = -1;           // bit per layer; -1 draws everything

    void Describe(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // The first enabled camera on an active object tagged "MainCamera"; null when none.
    static Camera* Main();
    // Enabled cameras on active objects, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    CameraMath::Lens lens() const;
    Ray ScreenPointToRay(const Vector3& screenPoint) const;
    // x, y in pixels; z the distance in front of the camera (negative behind it).
    Vector3 WorldToScreenPoint(const Vector3& worldPoint) const;
    Vector3 ScreenToWorldPoint(const Vector3& screenPoint) const;
    // 0..1 over the camera's own rect; z as above.
    Vector3 WorldToViewportPoint(const Vector3& worldPoint) const;
    Ray ViewportPointToRay(const Vector3& viewportPoint) const;

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
};

} // namespace engine
