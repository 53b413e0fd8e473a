/*
 * Turns drags into a stick vector measured from the base's centre, which Start must have stored
 * first. Release, enabling and disabling all put vector and knob back to zero, so no old
 * deflection lingers.
 */
#include "vehicle/input/TORVA_UI_Joystick.h"

#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/PointerEventData.h"

// Taken once, so drags are measured from where the base stood at this moment.
void TORVA_UI_Joystick::Start() {
    if (!backgroundSprite) return;
    const engine::Vector3 world = backgroundSprite->transform().position();
    if (_refCam) {
        const engine::Vector3 screen = _refCam->WorldToScreenPoint(world);
        joystickPosition = {screen.x, screen.y};
    } else {
        joystickPosition = {world.x, world.y};
    }
}

void TORVA_UI_Joystick::Recentre() {
    inputVector = {0.0f, 0.0f};
    if (handleSprite) handleSprite->SetAnchoredPosition({0.0f, 0.0f});
}

void TORVA_UI_Joystick::OnEnable() { Recentre(); }
void TORVA_UI_Joystick::OnDisable() { Recentre(); }
void TORVA_UI_Joystick::OnPointerUp(engine::PointerEventData&) { Recentre(); }
void TORVA_UI_Joystick::OnPointerDown(engine::PointerEventData&) {}

void TORVA_UI_Joystick::OnDrag(engine::PointerEventData& eventData) {
    if (!backgroundSprite) return;
    const float width = backgroundSprite->size().x;
    const float h = width * 0.5f;
    engine::Vector2 d = eventData.position - joystickPosition;
    const float length = d.Magnitude();
    // Beyond half the base's width only the direction counts; inside it the throw is proportional.
    // With width 200, a 50 pixel drag right gives 0.5 and moves the knob 50; a 300 pixel drag
    // gives 1 and stops it at 100.
    if (length > h) d = d.Normalized();           // (0, 0) when practically 0
    else d = h > 0.0f ? d / h : engine::Vector2{}; // a base without width has no throw
    inputVector = d;
    if (handleSprite) handleSprite->SetAnchoredPosition(d * width * 0.5f);
}

void TORVA_UI_Joystick::Describe(engine::FieldVisitor& v) {
    Visit(v, "backgroundSprite", backgroundSprite);
    Visit(v, "handleSprite", handleSprite);
    Visit(v, "_refCam", _refCam);
}
