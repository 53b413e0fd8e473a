/*
 * Registers the camera rig and the showroom camera with the engine's component types, one call for
 * each.
 */
#include "vehicle/camera/VehicleCameraTypes.h"

#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"
#include "vehicle/camera/TORVA_Camera.h"
#include "vehicle/camera/TORVA_ShowroomCamera.h"

void RegisterVehicleCameraTypes() {
    engine::ComponentTypes::Of<TORVA_Camera>();
    engine::ComponentTypes::Of<TORVA_ShowroomCamera>();
}
