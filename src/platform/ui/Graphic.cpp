/*
 * Holds what drawn UI components share: tinting, the pointer test and the frame around drawing.
 * Draw opens the renderer with the object's matrix, lets the derived class's OnDraw write geometry
 * in the final colour, and keeps the vertex count that End returns.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
    // Looks again whenever the cached reference is empty, so it also works before Awake has run.
    if (!rectTransform_) rectTransform_.Reset(GetComponent<RectTransform>());
    return rectTransform_.Get();
}

Canvas* Graphic::canvas() const { return FindCanvasFor(sceneObject()); }

void Graphic::Awake() {
    if (!GetComponent<RectTransform>()) sceneObject().AddComponent<RectTransform>();
    rectTransform_.Reset(GetComponent<RectTransform>());
}

// Widgets are usually built first and parented after, so the canvas is
// looked for once the object has had a frame to settle.
void Graphic::Start() { CheckUnderCanvas(*this, problem_); }

// With white tints, alpha 0.8, cross-fade alpha 0.5 and group alpha 0.5 give 0.2.
Color Graphic::FinalColor(float groupAlpha) const {
    Color c = color * crossFadeColor_;
    c.a *= crossFadeAlpha_ * groupAlpha;
    return c;
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    if (!raycastTarget || !IsActiveAndEnabled()) return false;
    const RectTransform* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screenPoint);
}

void Graphic::Draw(CanvasRenderer& renderer, float groupAlpha) {
    // Reset first, so a draw that returns early reports 0 and not the previous count.
    drawnVertices_ = 0;
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    renderer.Begin(transform().localToWorldMatrix());
    OnDraw(renderer, FinalColor(groupAlpha));
    drawnVertices_ = renderer.End();
}

void Graphic::Describe(FieldVisitor& v) {
    Visit(v, "color", color);
    Visit(v, "raycastTarget", raycastTarget);
}

} // namespace engine
