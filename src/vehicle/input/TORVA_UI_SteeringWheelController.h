#pragma once
#include "platform/core/Reference.h"
#include "platform/math/Vector2.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "vehicle/core/TORVA_UIComponent.h"

// An on-screen steering wheel turned by dragging a finger round its centre,
// returning to the centre when let go. Output -1..1 in steps of 0.01.
class TORVA_UI_SteeringWheelController : public TORVA_UIComponent {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_UI_SteeringWheelController"; }

    engine::ObjectRef<engine::Image> steeringWheelTexture; // the wheel picture; the own image when empty
    float input = 0.0f;                                     // -1..1
    float steeringWheelAngle = 0.0f;                        // degrees, positive = clockwise
    float steeringWheelMaximumsteerAngle = 270.0f;          // degrees, both ways
    float steeringWheelResetPosSpeed = 20.0f;               // return-to-centre factor (x 100 degrees per second)
    float steeringWheelCenterDeadZoneRadius = 5.0f;         // pixels around the centre that do not turn it
    engine::Ref<engine::RectTransform> steeringWheelRect;   // the image's rect, turned to show the angle
    engine::Ref<engine::CanvasGroup> steeringWheelCanvasGroup; // required for the control to work
    float steeringWheelTempAngle = 0.0f;                    // touch angle at the previous step
    float steeringWheelNewAngle = 0.0f;                     // touch angle now
    bool steeringWheelPressed = false;
    engine::Vector2 steeringWheelCenter;                    // screen point of the wheel's centre
    engine::Vector2 steeringWheelTouchPos;                  // last touch position
    engine::Ref<engine::EventTrigger> eventTrigger;         // delivers down, drag and end-drag

    float GetSteeringWheelInput() const;
    bool IsPressed() const { return steeringWheelPressed; }

    // Unsigned angle in degrees between `v` and up (0, 1); 0 for a vector of no length.
    static float AngleFromUp(engine::Vector2 v);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void Describe(engine::FieldVisitor& v) override;

private:
    void PointerDown(const engine::PointerEventData& eventData);
    void Drag(const engine::PointerEventData& eventData);
    void EndDrag(const engine::PointerEventData& eventData);
    engine::Vector2 RectCentre() const;
};
