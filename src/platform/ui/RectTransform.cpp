/*
 * Works out UI rects from the parent's rect, the anchors and the size, and stores only the
 * resulting pivot position, in the Transform. Sizes are recomputed by rect() on each call,
 * climbing through the parents, so a change of size or pivot must lay out the whole subtree again,
 * parents before children. Screen queries build on the same rect: corners go out through the
 * Transform, and screen points come back through its inverse, by way of a camera ray under a
 * world-space canvas.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine {
namespace {

// An object without a RectTransform hands its children an empty rect, the same answer ParentRect
// gives them.
void LayoutSubtree(Transform& t, const Rect& parentRect) {
    Rect own;
    if (auto* rt = t.sceneObject().GetComponent<RectTransform>()) {
        rt->ApplyLayout(parentRect);
        own = rt->rect();
    }
    for (Transform* c : t.children()) LayoutSubtree(*c, own);
}

} // namespace

void RectTransform::Awake() { ApplyLayout(); }

void RectTransform::SetAnchorMin(Vector2 v) {
    anchorMin_ = v;
    ApplyLayoutToSubtree();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    anchorMax_ = v;
    ApplyLayoutToSubtree();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
    ApplyLayoutToSubtree();
}
void RectTransform::SetPivot(Vector2 v) {
    pivot_ = v;
    ApplyLayoutToSubtree();
}
void RectTransform::SetSizeDelta(Vector2 v) {
    sizeDelta_ = v;
    ApplyLayoutToSubtree();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    if (anchoredPosition_ == v) return;
    anchoredPosition_ = v;
    // Moving the pivot changes neither the size nor the rect relative to it, so the children's
    // local positions still hold and only this object needs layout.
    ApplyLayout();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Rect parent = ParentRect();
    if (axis == Axis::Horizontal) {
        // Solves the width formula in rect() for sizeDelta. With a parent 800 wide and anchors at
        // 0.25 and 0.75, asking for 500 gives 500 - 400 = 100.
        sizeDelta_.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
    } else {
        sizeDelta_.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
    }
    ApplyLayoutToSubtree();
}

Rect RectTransform::ParentRect() const {
    const Transform* parent = sceneObject().transform().parent();
    if (!parent) return Rect();
    if (const auto* prt = parent->sceneObject().GetComponent<RectTransform>()) return prt->rect();
    return Rect();
}

// Example: a parent 800 wide, anchors 0 and 1, sizeDelta -20 and pivot 0.5 give a width of 780
// that starts at x = -390.
Rect RectTransform::rect() const {
    const Rect parent = IsDrivenByCanvas() ? Rect() : ParentRect();
    const float w = parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
    const float h = parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

// A disabled or nested canvas does not count, so its object is laid out like any other.
bool RectTransform::IsDrivenByCanvas() const {
    const Canvas* canvas = GetComponent<Canvas>();
    return canvas && canvas->enabled() && canvas->isRootCanvas();
}

void RectTransform::ApplyLayout(const Rect& parentRect) {
    // A root canvas places itself from the screen.
    if (IsDrivenByCanvas()) return;
    // The anchor reference point is where the pivot sits when anchoredPosition is zero.
    const float refX = parentRect.x + parentRect.width * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x);
    // Example: a parent with y -300 and height 600, anchors 0 and 1 and pivot 0.5 give -300 + 600
    // * 0.5 = 0, the middle of the parent.
    const float refY = parentRect.y + parentRect.height * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y);
    Transform& t = sceneObject().transform();
    const Vector3 current = t.localPosition();
    const Vector3 wanted(refX + anchoredPosition_.x, refY + anchoredPosition_.y, current.z);
    if (current.x != wanted.x || current.y != wanted.y) t.SetLocalPosition(wanted);
}

void RectTransform::ApplyLayoutToSubtree() {
    Transform& t = sceneObject().transform();
    ApplyLayout();
    // Taken once and passed down, so the children need not look it up again through ParentRect.
    const Rect own = rect();
    for (Transform* c : t.children()) LayoutSubtree(*c, own);
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    const Rect r = rect();
    const Transform& t = sceneObject().transform();
    corners[0] = t.TransformPoint(Vector3(r.xMin(), r.yMin(), 0.0f));
    corners[1] = t.TransformPoint(Vector3(r.xMin(), r.yMax(), 0.0f));
    corners[2] = t.TransformPoint(Vector3(r.xMax(), r.yMax(), 0.0f));
    corners[3] = t.TransformPoint(Vector3(r.xMax(), r.yMin(), 0.0f));
}

Rect RectTransform::ScreenRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    Canvas* canvas = FindCanvasFor(sceneObject());
    if (canvas && canvas->isWorldSpace()) {
        const Camera* camera = canvas->rootCanvas()->eventCamera();
        if (!camera) return Rect();
        for (Vector3& p : c) p = camera->WorldToScreenPoint(p);
    }
    // Rotation or perspective can make any corner the outermost one, so all four are compared.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
    return Rect::MinMax(x0, y0, x1, y1);
}

bool RectTransform::TryScreenToLocal(Vector2 p, Vector2& local) const {
    const Transform& t = sceneObject().transform();
    Canvas* canvas = FindCanvasFor(sceneObject());
    // World space is already screen pixels here, so undoing the Transform is enough.
    if (!canvas || !canvas->isWorldSpace()) {
        const Vector3 l = t.InverseTransformPoint(Vector3(p.x, p.y, 0.0f));
        local = {l.x, l.y};
        return true;
    }
    const Camera* camera = canvas->rootCanvas()->eventCamera();
    if (!camera) return false;
    const Ray ray = camera->ScreenPointToRay(Vector3(p.x, p.y, 0.0f));
    // In local space the rect lies in the plane z = 0, which reduces the intersection to one
    // division.
    const Vector3 origin = t.InverseTransformPoint(ray.origin);
    const Vector3 direction = t.InverseTransformVector(ray.direction);
    // Written as a negation so that NaN is rejected too, along with a ray that runs parallel to
    // the plane.
    if (!(std::fabs(direction.z) > 1e-9f)) return false;
    // Example: an origin at z = -10 with direction z = 2 meets the plane at 5. A negative result
    // lies behind the ray's origin.
    const float along = -origin.z / direction.z;
    if (!(along >= 0.0f) || !std::isfinite(along)) return false;
    local = {origin.x + direction.x * along, origin.y + direction.y * along};
    return true;
}

Vector2 RectTransform::ScreenToLocal(Vector2 p) const {
    Vector2 local;
    if (TryScreenToLocal(p, local)) return local;
    return {FLT_MAX, FLT_MAX};
}

bool RectTransform::ContainsScreenPoint(Vector2 p) const {
    Vector2 local;
    return TryScreenToLocal(p, local) && rect().Contains(local);
}

// Visits the fields directly, not through the setters, so a change made by a visitor triggers no
// layout here.
void RectTransform::Describe(FieldVisitor& v) {
    Visit(v, "anchorMin", anchorMin_);
    Visit(v, "anchorMax", anchorMax_);
    Visit(v, "pivot", pivot_);
    Visit(v, "sizeDelta", sizeDelta_);
    Visit(v, "anchoredPosition", anchoredPosition_);
}

} // namespace engine
