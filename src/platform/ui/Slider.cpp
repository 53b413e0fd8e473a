/*
 * Keeps a number within a range, shows it through the anchors of the fill and handle rects, and
 * lets the pointer change it. Every setter of the value ends in Set, which clamps, stores, redraws
 * and then notifies; setters of the range or rounding go through Revalidate for the same effect. A
 * press or drag is turned into a 0..1 position along the track and passed to SetNormalizedValue.
 * The grab offset is fixed at the press and used by each drag that follows.
 */
#include "platform/ui/Slider.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Mathf.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

// NaN and infinity fall back to the minimum. The bounds are sorted first, so a minimum above the
// maximum still gives a usable interval: 10 and 0 clamp to 0..10.
float Slider::ClampValue(float v) const {
    if (!std::isfinite(v)) v = minValue_;
    const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers_) v = std::round(v);
    return v;
}

// Clamped again on reading, because Describe hands out the raw field and loaded data may hold a
// value outside the range.
float Slider::value() const { return ClampValue(value_); }

float Slider::normalizedValue() const {
    // An empty range would make the interpolation divide by zero, so it reads as the start.
    if (Mathf::Approximately(minValue_, maxValue_)) return 0.0f;
    return Mathf::InverseLerp(minValue_, maxValue_, value());
}

void Slider::Set(float v, bool notify) {
    const float next = ClampValue(v);
    // Taken through value(), so the comparison below is with what listeners could read, not with a
    // raw stored number. The visuals are updated before the event, so listeners find the widget
    // already showing the new value.
    const float before = value();
    value_ = next;
    UpdateVisuals();
    if (notify && next != before) onValueChanged.Invoke(next);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }
void Slider::SetNormalizedValue(float t) { SetValue(Mathf::LerpUnclamped(minValue_, maxValue_, Mathf::Clamp01(t))); }

// After a change of range or rounding: keep the value valid and announce
// what listeners would now read differently.
void Slider::Revalidate(float before) {
    value_ = ClampValue(value_);
    UpdateVisuals();
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float v) {
    if (!std::isfinite(v) || v == minValue_) return;
    const float before = value();
    minValue_ = v;
    Revalidate(before);
}
void Slider::SetMaxValue(float v) {
    if (!std::isfinite(v) || v == maxValue_) return;
    const float before = value();
    maxValue_ = v;
    Revalidate(before);
}
void Slider::SetWholeNumbers(bool whole) {
    if (whole == wholeNumbers_) return;
    const float before = value();
    wholeNumbers_ = whole;
    Revalidate(before);
}

// Only the anchors along the slider's axis change; the others are written back as they were read.
// At t = 0.25 the fill spans 0..0.25 and the handle sits at 0.25; in a reversed direction the fill
// spans 0.75..1 and the handle sits at 0.75.
void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    const int axis = Horizontal() ? 0 : 1;
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 lo = fill->anchorMin(), hi = fill->anchorMax();
        float& loA = axis == 0 ? lo.x : lo.y;
        float& hiA = axis == 0 ? hi.x : hi.y;
        if (Reversed()) {
            loA = 1.0f - t;
            hiA = 1.0f;
        } else {
            loA = 0.0f;
            hiA = t;
        }
        // Anchors are set only when they differ, so a redraw with the same value leaves the rect
        // untouched.
        if (lo != fill->anchorMin() || hi != fill->anchorMax()) fill->SetAnchors(lo, hi);
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vector2 lo = handle->anchorMin(), hi = handle->anchorMax();
        const float at = Reversed() ? 1.0f - t : t;
        (axis == 0 ? lo.x : lo.y) = at;
        (axis == 0 ? hi.x : hi.y) = at;
        if (lo != handle->anchorMin() || hi != handle->anchorMax()) handle->SetAnchors(lo, hi);
    }
}

// The rect the pointer is measured against: the handle's track, else the
// fill's, else the widget itself.
RectTransform* Slider::ClickRect() const {
    for (RectTransform* part : {handleRect.Get(), fillRect.Get()}) {
        if (!part) continue;
        if (const Transform* p = part->transform().parent())
            if (auto* rt = p->sceneObject().GetComponent<RectTransform>()) return rt;
    }
    return GetComponent<RectTransform>();
}

void Slider::UpdateFromPointer(const PointerEventData& e) {
    RectTransform* area = ClickRect();
    if (!area) return;
    const Rect r = area->rect();
    Vector2 local;
    if (!area->TryScreenToLocal(e.position, local)) return; // a world canvas seen edge-on
    // Removes the distance between the finger and the handle's position, so the handle's position
    // is measured and not the touch.
    local = local - grabOffset_;
    const float extent = Horizontal() ? r.width : r.height;
    // Written as a negated test so that a NaN extent is turned away along with zero and negative
    // ones, before the division.
    if (!(extent > 0.0f)) return;
    // With r.x = -80 and a width of 160, a local x of -40 gives 40 / 160 = 0.25, or 0.75 when
    // reversed. Positions past the ends are clamped by SetNormalizedValue, so dragging beyond the
    // track holds the value at its limit.
    float t = Horizontal() ? (local.x - r.x) / r.width : (local.y - r.y) / r.height;
    if (Reversed()) t = 1.0f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerButton::Left || !CanAct()) return;
    // Reset on each press, so a press on the bare track does not inherit the offset of an earlier
    // handle grab.
    grabOffset_ = Vector2::Zero();
    // Grabbing the handle keeps it under the finger instead of centring it there.
    if (RectTransform* handle = handleRect.Get(); handle && handle->ContainsScreenPoint(e.position)) {
        if (RectTransform* area = ClickRect()) {
            // Both points are taken in the track's local space, the space UpdateFromPointer
            // subtracts in. A handle at x = 10 touched at 14 gives an offset of 4, so a drag to 34
            // places it at 30.
            const Vector3 centre = area->transform().InverseTransformPoint(handle->transform().position());
            Vector2 touched;
            if (area->TryScreenToLocal(e.position, touched)) grabOffset_ = touched - Vector2(centre.x, centre.y);
        }
        // Grabbing the handle does not change the value by itself; only a later drag does.
        return;
    }
    UpdateFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
    // Checked on each drag event, so a slider that stops being interactable in mid-drag stops
    // following the pointer.
    if (e.button != PointerButton::Left || !CanAct()) return;
    UpdateFromPointer(e);
}

void Slider::OnEnable() { UpdateVisuals(); }
void Slider::Start() {
    Selectable::Start();
    UpdateVisuals();
}

void Slider::Describe(FieldVisitor& v) {
    Selectable::Describe(v);
    Visit(v, "fillRect", fillRect);
    Visit(v, "handleRect", handleRect);
    Visit(v, "direction", direction);
    Visit(v, "minValue", minValue_);
    Visit(v, "maxValue", maxValue_);
    Visit(v, "wholeNumbers", wholeNumbers_);
    Visit(v, "value", value_);
    Visit(v, "onValueChanged", onValueChanged);
    VisitOperation(v, "SetValue", this, &Slider::SetValue);
    VisitOperation(v, "SetValueWithoutNotify", this, &Slider::SetValueWithoutNotify);
}

} // namespace engine
