#include "vehicle/camera/TORVA_Camera.h"

#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Events.h"

void TORVA_Camera::SetTarget(TORVA_CarController* player) {
    cameraTarget = CameraTarget{};
    cameraTarget.playerVehicle.Reset(player);
}

void TORVA_Camera::RemoveTarget() {
    transform().SetParent(nullptr);
    cameraTarget.playerVehicle.Reset();
}

void TORVA_Camera::ChangeCamera() {
    // The hood, wheel, fixed and cinematic cameras do not exist yet, so their
    // modes are never available; the chase camera always is, which ends the search.
    for (;;) {
        cameraSwitchCount = (cameraSwitchCount + 1) % 6;
        if (cameraSwitchCount == static_cast<int>(CameraMode::TPS)) break;
        if (cameraSwitchCount == static_cast<int>(CameraMode::TOP) && useTopCameraMode) break;
    }
    cameraMode = static_cast<CameraMode>(cameraSwitchCount);
}

void TORVA_Camera::ChangeCamera(CameraMode mode) { cameraMode = mode; }

void TORVA_Camera::OnEnable() { TORVA_Events::Event_OnTORVACameraSpawned(this); }

void TORVA_Camera::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "cameraMode", cameraMode);
    Visit(v, "useTopCameraMode", useTopCameraMode);
}
