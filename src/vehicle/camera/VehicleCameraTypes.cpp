#include "vehicle/camera/VehicleCameraTypes.h"

#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"
#include "vehicle/camera/TORVA_Camera.h"

void RegisterVehicleCameraTypes() { engine::ComponentTypes::Of<TORVA_Camera>(); }
