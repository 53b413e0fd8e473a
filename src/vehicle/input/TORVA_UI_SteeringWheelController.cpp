/*
 * Turns a finger's movement round a picture into a steering value. The pointer handlers do little
 * more than record the press and the last touch position; LateUpdate does the turning once a
 * frame, adding the change in touch angle to the wheel angle or easing it back when nothing is
 * pressed. It then rotates the picture and publishes the rounded value in `input`. Awake must have
 * found the rect and the canvas group first, or LateUpdate hides the picture and stops there.
 */
#include "vehicle/input/TORVA_UI_SteeringWheelController.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/ui/PointerEventData.h"

#include <cmath>

// Has no sign: (3, 4) gives a cosine of 4 / 5 and so 36.9 degrees, and (-3, 4) gives the same.
// LateUpdate works out the side from the touch's x.
float TORVA_UI_SteeringWheelController::AngleFromUp(engine::Vector2 v) {
    const float lengths = v.Magnitude(); // |v| x |up|, and |up| is 1
    if (lengths < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1, where acos returns NaN; the wheel angle would
    // then stay NaN.
    const float cosine = engine::Mathf::Clamp(v.y / lengths, -1.0f, 1.0f);
    return std::acos(cosine) * engine::Mathf::Rad2Deg;
}

engine::Vector2 TORVA_UI_SteeringWheelController::RectCentre() const {
    if (!steeringWheelRect) return steeringWheelCenter;
    const engine::Vector3 p = steeringWheelRect->transform().position();
    return {p.x, p.y};
}

void TORVA_UI_SteeringWheelController::Awake() {
    if (!steeringWheelTexture) steeringWheelTexture = GetComponent<engine::Image>();
    // With no picture there is nothing to touch, so no listeners are added and both handles stay
    // empty.
    if (!steeringWheelTexture) return;
    engine::SceneObject& image = steeringWheelTexture->sceneObject();
    steeringWheelRect.Reset(image.GetComponent<engine::RectTransform>());
    steeringWheelCanvasGroup.Reset(image.GetComponent<engine::CanvasGroup>());
    // Needs the rect set above; without one RectCentre just returns the old centre.
    steeringWheelCenter = RectCentre();
    engine::EventTrigger* trigger = GetComponent<engine::EventTrigger>();
    // Without a trigger of its own the wheel could never be touched.
    if (!trigger) trigger = sceneObject().AddComponent<engine::EventTrigger>();
    eventTrigger.Reset(trigger);
    // The trigger outlives a wheel destroyed on its own: reach it through a live handle.
    engine::Ref<TORVA_UI_SteeringWheelController> self(this);
    trigger->AddListener(engine::EventTriggerType::PointerDown, [self](const engine::PointerEventData& e) {
        if (auto* wheel = self.Get()) wheel->PointerDown(e);
    });
    trigger->AddListener(engine::EventTriggerType::Drag, [self](const engine::PointerEventData& e) {
        if (auto* wheel = self.Get()) wheel->Drag(e);
    });
    trigger->AddListener(engine::EventTriggerType::EndDrag, [self](const engine::PointerEventData& e) {
        if (auto* wheel = self.Get()) wheel->EndDrag(e);
    });
}

void TORVA_UI_SteeringWheelController::PointerDown(const engine::PointerEventData& eventData) {
    if (!IsActiveAndEnabled()) return;
    // The layout may have moved the wheel since set-up (a resized or rotated screen).
    steeringWheelCenter = RectCentre();
    steeringWheelPressed = true;
    steeringWheelTouchPos = eventData.position;
    // The first step is measured from where the finger lands, so touching the wheel does not make
    // it jump.
    steeringWheelTempAngle = AngleFromUp(steeringWheelTouchPos - steeringWheelCenter);
}

void TORVA_UI_SteeringWheelController::Drag(const engine::PointerEventData& eventData) {
    if (!IsActiveAndEnabled()) return;
    // Several drags within a frame overwrite one another; LateUpdate sees the last.
    steeringWheelTouchPos = eventData.position;
}

void TORVA_UI_SteeringWheelController::EndDrag(const engine::PointerEventData&) { steeringWheelPressed = false; }

void TORVA_UI_SteeringWheelController::OnEnable() {
    // The wheel angle is kept through a disable, so once enabled again the wheel eases back from
    // where it stood.
    steeringWheelPressed = false;
    input = 0.0f;
}

void TORVA_UI_SteeringWheelController::OnDisable() {
    steeringWheelPressed = false;
    input = 0.0f;
}

void TORVA_UI_SteeringWheelController::LateUpdate() {
    engine::SceneObject* image = steeringWheelTexture ? &steeringWheelTexture->sceneObject() : nullptr;
    if (!steeringWheelCanvasGroup || !steeringWheelRect) {
        if (image && image->activeSelf()) image->SetActive(false);
        return;
    }
    if (image && !image->activeSelf()) image->SetActive(true);

    if (steeringWheelPressed) {
        const engine::Vector2 offset = steeringWheelTouchPos - steeringWheelCenter;
        steeringWheelNewAngle = AngleFromUp(offset);
        if (offset.Magnitude() > steeringWheelCenterDeadZoneRadius) {
            // Right of the centre the angle from up grows clockwise, left of it anticlockwise.
            const float turn = steeringWheelNewAngle - steeringWheelTempAngle;
            // From 30 to 40 degrees on the right adds 10; from 40 to 30 on the left is also
            // clockwise, and -(-10) adds 10 as well.
            steeringWheelAngle += steeringWheelTouchPos.x > steeringWheelCenter.x ? turn : -turn;
        }
        // Turning past the limit is not stored up: at 270 a further 30 is dropped, and turning
        // back takes effect at once.
        steeringWheelAngle =
            engine::Mathf::Clamp(steeringWheelAngle, -steeringWheelMaximumsteerAngle, steeringWheelMaximumsteerAngle);
        // Updated inside the dead zone too, so leaving it does not add the whole angle swept there
        // in one step.
        steeringWheelTempAngle = steeringWheelNewAngle;
    }
    if (!steeringWheelPressed && !engine::Mathf::Approximately(steeringWheelAngle, 0.0f)) {
        // The factor doubles as a snap distance in degrees: at 20, an angle of 15 goes straight to
        // 0. Above that, a 1/60 s frame takes off 20 x 100 / 60, about 33 degrees.
        if (std::fabs(steeringWheelResetPosSpeed) > std::fabs(steeringWheelAngle)) {
            steeringWheelAngle = 0.0f;
            return; // the picture catches up next frame
        }
        steeringWheelAngle = engine::Mathf::MoveTowards(steeringWheelAngle, 0.0f,
                                                        steeringWheelResetPosSpeed * 100.0f * engine::Time::deltaTime());
    }
    // Clockwise is positive here, hence the minus for the rotation about z.
    steeringWheelRect->transform().SetRotation(engine::Quaternion::Euler({0.0f, 0.0f, -steeringWheelAngle}));
    input = GetSteeringWheelInput();
}

float TORVA_UI_SteeringWheelController::GetSteeringWheelInput() const {
    // A limit of 0 also clamps the angle to 0, and 0 / 0 would be NaN.
    if (steeringWheelMaximumsteerAngle == 0.0f) return 0.0f;
    // 100 degrees of 270 is 37.04 percent, rounded to 37 and returned as 0.37.
    return engine::Mathf::RoundToEven(steeringWheelAngle / steeringWheelMaximumsteerAngle * 100.0f) / 100.0f;
}

// Lists the four settings; the angles, touch state and handles are left out because Awake and the
// handlers set them at run time.
void TORVA_UI_SteeringWheelController::Describe(engine::FieldVisitor& v) {
    Visit(v, "steeringWheelTexture", steeringWheelTexture);
    Visit(v, "steeringWheelMaximumsteerAngle", steeringWheelMaximumsteerAngle);
    Visit(v, "steeringWheelResetPosSpeed", steeringWheelResetPosSpeed);
    Visit(v, "steeringWheelCenterDeadZoneRadius", steeringWheelCenterDeadZoneRadius);
}
