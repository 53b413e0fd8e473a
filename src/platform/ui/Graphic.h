#pragma once
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/ui/UiProblem.h"

namespace engine {

class Canvas;
class CanvasRenderer;
class RectTransform;

// Base of everything drawn on a canvas (images, text). Adds a RectTransform
// to its object when there is none. Drawn each frame by the UI system in
// hierarchy order; a raycast target takes pointers over its rect.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true; // false: pointers pass through it

    RectTransform* rectTransform() const;
    // The nearest enabled canvas above (or on) this object; null when there is none.
    Canvas* canvas() const;

    // Run-time tints from the widgets that own this graphic (a button's pressed
    // colour, a toggle's checkmark fade); not serialized.
    void SetCrossFadeColor(const Color& c) { crossFadeColor_ = c; }
    const Color& crossFadeColor() const { return crossFadeColor_; }
    void SetCrossFadeAlpha(float a) { crossFadeAlpha_ = a; }
    float crossFadeAlpha() const { return crossFadeAlpha_; }
    // color x cross-fade colour, alpha also x cross-fade alpha x `groupAlpha`.
    Color FinalColor(float groupAlpha) const;

    // True when this graphic takes a pointer at `screenPoint` (enabled raycast
    // target, point inside the rect). Canvas groups are the caller's business.
    virtual bool Raycast(Vector2 screenPoint) const;

    // Writes this graphic's geometry; called by the UI system.
    void Draw(CanvasRenderer& renderer, float groupAlpha);
    // Vertices the last draw wrote: 0 when it was drawn blank.
    int drawnVertexCount() const { return drawnVertices_; }

    void Awake() override;
    void Start() override;
    void Describe(FieldVisitor& v) override;

protected:
    virtual void OnDraw(CanvasRenderer& renderer, const Color& finalColor) = 0;
    UiProblem problem_;

private:
    mutable Ref<RectTransform> rectTransform_;
    Color crossFadeColor_ = Color::White();
    float crossFadeAlpha_ = 1.0f;
    int drawnVertices_ = 0;
};

} // namespace engine
