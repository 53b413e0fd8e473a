/*
 * Turns press and release events into a gradual pedal value. The pointer handlers only set a flag;
 * Update moves the value by frame time, so the ramp doesn't depend on frame rate.
 */
#include "vehicle/input/TORVA_UIController.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"

void TORVA_UIController::Awake() {
    if (!button) button = GetComponent<engine::Button>();
}

void TORVA_UIController::OnPointerDown(engine::PointerEventData&) { isPressing = true; }
void TORVA_UIController::OnPointerUp(engine::PointerEventData&) { isPressing = false; }

void TORVA_UIController::OnEnable() {
    input = 0.0f;
    isPressing = false;
}

void TORVA_UIController::OnDisable() {
    input = 0.0f;
    isPressing = false;
}

void TORVA_UIController::Update() {
    if (button && !button->IsInteractable()) {
        // Dropping the press as well means a finger still down when the button becomes
        // interactable again must press anew.
        isPressing = false;
        input = 0.0f;
        return;
    }
    const float dt = engine::Time::deltaTime();
    input += isPressing ? dt * sensitivity : -dt * gravity;
    input = engine::Mathf::Clamp01(input);
}

void TORVA_UIController::Describe(engine::FieldVisitor& v) {
    Visit(v, "button", button);
    Visit(v, "sensitivity", sensitivity);
    Visit(v, "gravity", gravity);
}
