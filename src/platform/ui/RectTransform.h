#pragma once
#include "platform/core/Component.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/ui/Rect.h"

namespace engine {

// The rectangle of a UI object, laid out inside its parent's rectangle.
// Anchors are fractions of the parent's rect (0..1; apart they stretch with
// it), the pivot is a fraction of this rect, sizeDelta is the size beyond what
// the anchors give (canvas units), anchoredPosition is the pivot's offset from
// the anchor reference point. The result is written to the object's Transform
// as its local position (x, y; z is left alone), so the Transform's matrix
// carries position, rotation about z and scale from the canvas down: a
// needle turns by rotating its Transform. Under a screen canvas world space
// is screen pixels with y up; under a world-space canvas it is the scene's,
// and screen points reach a rect through the canvas camera's rays. A root
// canvas's own rect is its sizeDelta around its pivot, placed by the canvas
// (the screen, or in the world its Transform).
class RectTransform : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "RectTransform"; }
    static constexpr bool kAllowMultiple = false;

    enum class Axis { Horizontal = 0, Vertical = 1 };

    const Vector2& anchorMin() const { return anchorMin_; }
    const Vector2& anchorMax() const { return anchorMax_; }
    const Vector2& pivot() const { return pivot_; }
    const Vector2& sizeDelta() const { return sizeDelta_; }
    const Vector2& anchoredPosition() const { return anchoredPosition_; }
    // Each setter lays out this object and its subtree at once.
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    // Sets sizeDelta so the rect is `size` wide (or high) with the current anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // This rect in its own space, relative to the pivot (canvas units).
    Rect rect() const;
    Vector2 size() const { return rect().size(); }
    // Corners in world space (screen pixels under a screen canvas): lower-left,
    // upper-left, upper-right, lower-right.
    void GetWorldCorners(Vector3 corners[4]) const;
    // Axis-aligned bounds of the corners on the screen, pixels (under a world
    // canvas as its camera sees them; empty without a camera).
    Rect ScreenRect() const;
    // The screen point in this rect's space (relative to the pivot): under a
    // world canvas, where the camera's ray through it meets this rect's plane.
    // False when it does not (no camera, the plane edge-on or behind it).
    bool TryScreenToLocal(Vector2 screenPoint, Vector2& local) const;
    // As above; a point that misses comes back far outside every rect.
    Vector2 ScreenToLocal(Vector2 screenPoint) const;
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // Parent's rect (relative to its pivot); zero when the parent has none.
    Rect ParentRect() const;
    // Writes the laid-out local position into the Transform (only when it changed).
    void ApplyLayout(const Rect& parentRect);
    void ApplyLayout() { ApplyLayout(ParentRect()); }
    // This object and every RectTransform below it.
    void ApplyLayoutToSubtree();
    // A root canvas places itself: a screen canvas fits the screen, whatever
    // its fields say; a world canvas stays where its Transform is.
    bool IsDrivenByCanvas() const;

    void Awake() override;
    void OnEnable() override { ApplyLayoutToSubtree(); }
    void Describe(FieldVisitor& v) override;

private:
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 anchoredPosition_;
};

} // namespace engine
