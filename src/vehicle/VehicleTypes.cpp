/*
 * Calls the type registration of each vehicle area whose build flag is defined, in the order core,
 * camera, mobile, UI; with no flag defined it does nothing.
 */
#include "vehicle/VehicleTypes.h"

#ifdef HAS_TORVA_VEHICLE_CORE
#include "vehicle/core/VehicleCoreTypes.h"
#endif
#ifdef HAS_TORVA_VEHICLE_CAMERA
#include "vehicle/camera/VehicleCameraTypes.h"
#endif
#ifdef HAS_TORVA_VEHICLE_MOBILE
#include "vehicle/input/VehicleMobileTypes.h"
#endif
#ifdef HAS_TORVA_VEHICLE_UI
#include "vehicle/ui/VehicleUITypes.h"
#endif

// Areas join the build one at a time; each registers its own types.
void RegisterVehicleTypes() {
#ifdef HAS_TORVA_VEHICLE_CORE
    RegisterVehicleCoreTypes();
#endif
#ifdef HAS_TORVA_VEHICLE_CAMERA
    RegisterVehicleCameraTypes();
#endif
#ifdef HAS_TORVA_VEHICLE_MOBILE
    RegisterVehicleMobileTypes();
#endif
#ifdef HAS_TORVA_VEHICLE_UI
    RegisterVehicleUITypes();
#endif
}
