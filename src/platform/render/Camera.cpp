/*
 * Turns a scene object's pose and lens settings into matrices, rays and point conversions for the
 * current screen size. Enabling puts a camera into one static list, which Main and allCameras
 * read, and disabling takes it out. The point conversions pass a Lens, the transform and the
 * Screen size on to CameraMath. Nothing is cached, so a changed pose, rect or window size shows in
 * the next call.
 */
#include "platform/render/Camera.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/ComponentList.h"
#include "platform/render/Screen.h"

namespace engine {

namespace {
// Built on first use, so it does not depend on the order in which files set up their statics. It
// holds plain pointers: a camera must leave through OnDisable before it is destroyed.
ComponentList<Camera>& Cameras() {
    static ComponentList<Camera> list;
    return list;
}
} // namespace

void Camera::Describe(FieldVisitor& v) {
    Visit(v, "fieldOfView", fieldOfView);
    Visit(v, "nearClipPlane", nearClipPlane);
    Visit(v, "farClipPlane", farClipPlane);
    Visit(v, "depth", depth);
    Visit(v, "rect", rect);
    Visit(v, "orthographic", orthographic);
    Visit(v, "orthographicSize", orthographicSize);
    Visit(v, "clearFlags", clearFlags);
    Visit(v, "backgroundColor", backgroundColor);
    Visit(v, "cullingMask", cullingMask);
}

void Camera::OnEnable() { Cameras().Add(this); }
void Camera::OnDisable() { Cameras().Remove(this); }

Camera* Camera::Main() {
    for (Camera* c : Cameras().items())
        if (c->sceneObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

// The live list, not sorted by depth. Enabling or disabling a camera while walking it invalidates
// the iterators, so such a loop needs a copy.
const std::vector<Camera*>& Camera::allCameras() { return Cameras().items(); }

// Values go over as set; CameraMath corrects bad ones in its own copy.
CameraMath::Lens Camera::lens() const {
    CameraMath::Lens l;
    l.fieldOfView = fieldOfView;
    l.nearClipPlane = nearClipPlane;
    l.farClipPlane = farClipPlane;
    l.orthographic = orthographic;
    l.orthographicSize = orthographicSize;
    l.rect = rect;
    return l;
}

Ray Camera::ScreenPointToRay(const Vector3& p) const {
    return CameraMath::ScreenPointToRay(lens(), transform().position(), transform().rotation(), Screen::width(),
                                        Screen::height(), p);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& p) const {
    return CameraMath::WorldToScreenPoint(lens(), transform().position(), transform().rotation(), Screen::width(),
                                          Screen::height(), p);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& p) const {
    return CameraMath::ScreenToWorldPoint(lens(), transform().position(), transform().rotation(), Screen::width(),
                                          Screen::height(), p);
}

// On an 800 x 600 screen a rect with x 0.5 and width 0.5 covers pixels 400 to 800, so a screen x
// of 600 gives (600 - 400) / 400 = 0.5.
Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
    const Vector3 s = WorldToScreenPoint(p);
    const CameraMath::PixelRect r = CameraMath::ToPixels(rect, Screen::width(), Screen::height());
    return {(s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z};
}

Ray Camera::ViewportPointToRay(const Vector3& p) const {
    const CameraMath::PixelRect r = CameraMath::ToPixels(rect, Screen::width(), Screen::height());
    return ScreenPointToRay(Vector3(r.x + p.x * r.width, r.y + p.y * r.height, 0.0f));
}

int Camera::pixelWidth() const { return CameraMath::ToPixels(rect, Screen::width(), Screen::height()).width; }
int Camera::pixelHeight() const { return CameraMath::ToPixels(rect, Screen::width(), Screen::height()).height; }
float Camera::aspect() const { return CameraMath::Aspect(lens(), Screen::width(), Screen::height()); }

Matrix4x4 Camera::worldToCameraMatrix() const {
    return CameraMath::ViewMatrix(transform().position(), transform().rotation());
}

Matrix4x4 Camera::projectionMatrix() const { return CameraMath::ProjectionMatrix(lens(), aspect()); }

} // namespace engine
