#pragma once
#include "platform/core/Object.h"
#include "platform/ui/PointerHandlers.h"
#include "vehicle/core/TORVA_UIComponent.h"

class TORVA_ShowroomCamera;

// A screen area whose drags turn the showroom camera, so a finger can spin the
// displayed vehicle.
class TORVA_UI_MobileDrag : public TORVA_UIComponent, public engine::IDragHandler, public engine::IEndDragHandler {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_UI_MobileDrag"; }

    // The scene's first showroom camera when this widget was made, switched
    // off or not (a menu may show it later); none in other scenes.
    engine::Ref<TORVA_ShowroomCamera> showroomCamera;

    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    void Awake() override;
};
