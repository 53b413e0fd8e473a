#pragma once
#include "platform/core/Reference.h"
#include "platform/math/Vector2.h"
#include "platform/render/Camera.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"
#include "vehicle/core/TORVA_UIComponent.h"

// An on-screen stick: dragging away from the base's centre gives a direction
// of at most unit length, the knob following the finger inside the base.
class TORVA_UI_Joystick : public TORVA_UIComponent,
                          public engine::IDragHandler,
                          public engine::IPointerUpHandler,
                          public engine::IPointerDownHandler {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_UI_Joystick"; }

    engine::ObjectRef<engine::RectTransform> backgroundSprite; // the base
    engine::ObjectRef<engine::RectTransform> handleSprite;     // the knob
    engine::Vector2 inputVector;      // -1..1 per axis, length at most 1
    engine::Vector2 joystickPosition; // screen point of the base's centre, pixels
    // Turns the base's position into a screen point; none: the canvas is drawn
    // over the screen, where world positions already are screen pixels.
    engine::ObjectRef<engine::Camera> _refCam;

    float inputHorizontal() const { return inputVector.x; }
    float inputVertical() const { return inputVector.y; }

    void OnDrag(engine::PointerEventData& eventData) override;
    // The knob follows the finger from the first pixel.
    bool UsesDragThreshold() const override { return false; }
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Describe(engine::FieldVisitor& v) override;

private:
    void Recentre();
};
