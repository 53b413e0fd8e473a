#pragma once
#include "platform/core/Reference.h"
#include "platform/ui/Button.h"
#include "platform/ui/PointerHandlers.h"
#include "vehicle/core/TORVA_UIComponent.h"

// An on-screen pedal: while a pointer holds it, its value rises towards 1 at
// `sensitivity` per second; released, it falls to 0 at `gravity` per second.
class TORVA_UIController : public TORVA_UIComponent,
                           public engine::IPointerDownHandler,
                           public engine::IPointerUpHandler {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_UIController"; }

    engine::ObjectRef<engine::Button> button; // optional; not interactable: reads 0
    float input = 0.0f;       // 0..1
    float sensitivity = 5.0f; // per second while pressed
    float gravity = 5.0f;     // per second when released
    bool isPressing = false;

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Describe(engine::FieldVisitor& v) override;
};
