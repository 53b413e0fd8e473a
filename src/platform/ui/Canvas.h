#pragma once
#include "platform/core/Component.h"
#include "platform/math/Vector2.h"

#include <vector>

namespace engine {

class RectTransform;

// The root of a UI tree, drawn over the 3D view in screen space. A root
// canvas covers the screen: it sets its own RectTransform to the screen size
// divided by its scale, and its Transform to the screen centre with that
// scale, so everything below lays out in canvas units and lands in pixels.
// Canvases draw in ascending sort order (then scene order); within one,
// later siblings draw on top. A canvas below another one belongs to it unless
// it overrides the sorting; then it draws (and takes pointers) at its own order.
// A canvas is expected at a scene root or under unscaled, unrotated parents.
class Canvas : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Canvas"; }
    static constexpr bool kAllowMultiple = false;

    enum class ScaleMode {
        ConstantPixelSize = 0,  // one canvas unit is scaleFactor pixels
        ScaleWithScreenSize = 1 // referenceResolution fills the screen, blended by matchWidthOrHeight
    };

    int sortOrder = 0;                          // higher draws on top
    bool overrideSorting = false;               // nested canvases only
    ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;                   // ConstantPixelSize; values <= 0 count as 1
    Vector2 referenceResolution{800.0f, 600.0f}; // ScaleWithScreenSize, canvas units
    float matchWidthOrHeight = 0.0f;            // 0 follows the width, 1 the height (log blend)

    // No enabled Canvas above this one.
    bool isRootCanvas() const;
    // The root canvas this one draws in (itself for a root).
    Canvas* rootCanvas();
    // Where this canvas sorts: its own order when it is a root or overrides, else its root's.
    int EffectiveSortOrder();
    // The canvas scale for a screen of the given size, pixels per canvas unit.
    float ScaleFor(int screenWidth, int screenHeight) const;
    // Scale used by the last layout, pixels per canvas unit.
    float scale() const { return scale_; }

    // Root canvases: fit to the screen (called each frame by the UI system).
    void FitToScreen(int screenWidth, int screenHeight);

    // Enabled canvases in the order they were enabled.
    static const std::vector<Canvas*>& Enabled();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Describe(FieldVisitor& v) override;

private:
    float scale_ = 1.0f;
};

// The nearest enabled canvas at or above `object`, or null.
Canvas* FindCanvasFor(const SceneObject& object);

} // namespace engine
