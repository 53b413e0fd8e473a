#pragma once
#include "platform/core/Reference.h"
#include "platform/core/SerializedEvent.h"
#include "platform/math/Vector2.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace engine {

// A value between a minimum and a maximum set by pressing or dragging along
// the widget. The fill rect's anchors stretch to the value and the handle's
// anchors follow it. Listeners hear each change once, with the new value;
// setting the value it already has tells nobody.
class Slider : public Selectable, public IDragHandler {
public:
    static constexpr const char* TypeNameStatic() { return "Slider"; }

    enum class Direction { LeftToRight = 0, RightToLeft, BottomToTop, TopToBottom };

    ObjectRef<RectTransform> fillRect;   // optional; stretched from the start to the value
    ObjectRef<RectTransform> handleRect; // optional; placed at the value inside its parent
    Direction direction = Direction::LeftToRight;
    SerializedEvent<float> onValueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    // Clamped to the range and rounded when whole numbers are on.
    float value() const;
    float normalizedValue() const;

    // Each setter keeps the value in range; a change it causes is announced.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool whole);
    void SetValue(float v);
    void SetNormalizedValue(float t);
    // Shows the value without telling listeners (for code that mirrors a setting).
    void SetValueWithoutNotify(float v);

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    bool UsesDragThreshold() const override { return false; }

    void OnEnable() override;
    void Start() override;
    void Describe(FieldVisitor& v) override;

private:
    void Set(float v, bool notify);
    void Revalidate(float before);
    float ClampValue(float v) const;
    void UpdateVisuals();
    void UpdateFromPointer(const PointerEventData& e);
    bool Horizontal() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft; }
    bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    RectTransform* ClickRect() const;

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
    Vector2 grabOffset_; // where on the handle the press landed, so the handle does not jump
};

} // namespace engine
