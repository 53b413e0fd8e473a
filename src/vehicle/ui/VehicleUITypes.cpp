/*
 * Registers TORVA_UIManager, the one component type listed for the vehicle UI.
 */
#include "vehicle/ui/VehicleUITypes.h"

#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"
#include "vehicle/ui/TORVA_UIManager.h"

void RegisterVehicleUITypes() { engine::ComponentTypes::Of<TORVA_UIManager>(); }
