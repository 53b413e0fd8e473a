/*
 * Passes drag events on this area straight to a showroom camera found once in Awake; without one,
 * drags do nothing, and ending a drag needs no work.
 */
#include "vehicle/input/TORVA_UI_MobileDrag.h"

#include "platform/core/Scene.h"
#include "vehicle/camera/TORVA_ShowroomCamera.h"

void TORVA_UI_MobileDrag::Awake() {
    const auto cameras = engine::Scene::Current().FindAll<TORVA_ShowroomCamera>(true);
    showroomCamera.Reset(cameras.empty() ? nullptr : cameras.front());
}

void TORVA_UI_MobileDrag::OnDrag(engine::PointerEventData& eventData) {
    if (TORVA_ShowroomCamera* camera = showroomCamera.Get()) camera->OnDrag(eventData);
}

void TORVA_UI_MobileDrag::OnEndDrag(engine::PointerEventData&) {}
