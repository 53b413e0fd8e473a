/*
 * Names the five on-screen control classes in one explicit list, so a further control has to be
 * added here before this function makes it known to scene files and templates.
 */
#include "vehicle/input/VehicleMobileTypes.h"

#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"
#include "vehicle/input/TORVA_MobileInputs.h"
#include "vehicle/input/TORVA_UIController.h"
#include "vehicle/input/TORVA_UI_Joystick.h"
#include "vehicle/input/TORVA_UI_MobileDrag.h"
#include "vehicle/input/TORVA_UI_SteeringWheelController.h"

void RegisterVehicleMobileTypes() {
    engine::ComponentTypes::Of<TORVA_UIController>();
    engine::ComponentTypes::Of<TORVA_UI_Joystick>();
    engine::ComponentTypes::Of<TORVA_UI_MobileDrag>();
    engine::ComponentTypes::Of<TORVA_UI_SteeringWheelController>();
    engine::ComponentTypes::Of<TORVA_MobileInputs>();
}
