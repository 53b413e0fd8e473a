/*
 * Makes one registration call for each component class and data asset class of the vehicle core,
 * all from a single function. Components go through engine::ComponentTypes::Of and data assets
 * through engine::AssetTypes::Register; the results are not used, so the calls are made for their
 * effect alone. No state is kept here and no call takes anything from the one before it. A new
 * class needs its header included above and its own line in the function, because nothing here
 * finds classes by itself.
 */
#include "vehicle/core/VehicleCoreTypes.h"

#include "platform/core/Asset.h"
#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"
#include "vehicle/audio/TORVA_Audio.h"
#include "vehicle/core/TORVA_AI.h"
#include "vehicle/core/TORVA_AeroDynamics.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_Axles.h"
#include "vehicle/core/TORVA_BodyTilt.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Clutch.h"
#include "vehicle/core/TORVA_Customizer.h"
#include "vehicle/core/TORVA_Damage.h"
#include "vehicle/core/TORVA_Differential.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Exhausts.h"
#include "vehicle/core/TORVA_Exterior_Cameras.h"
#include "vehicle/core/TORVA_FuelTank.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_GroundMaterials.h"
#include "vehicle/core/TORVA_Input.h"
#include "vehicle/core/TORVA_Light.h"
#include "vehicle/core/TORVA_Lights.h"
#include "vehicle/core/TORVA_Limiter.h"
#include "vehicle/core/TORVA_Lod.h"
#include "vehicle/core/TORVA_Nos.h"
#include "vehicle/core/TORVA_OtherAddons.h"
#include "vehicle/core/TORVA_Particles.h"
#include "vehicle/core/TORVA_Recorder.h"
#include "vehicle/core/TORVA_SceneManager.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/core/TORVA_Stability.h"
#include "vehicle/core/TORVA_TrailerAttacher.h"
#include "vehicle/core/TORVA_UpgradeComponent.h"
#include "vehicle/core/TORVA_Visual_Dashboard.h"
#include "vehicle/core/TORVA_WheelBlur.h"
#include "vehicle/core/TORVA_WheelCollider.h"

void RegisterVehicleCoreTypes() {
    // The class is a template argument, fixed at compile time, so it cannot come from a loop over
    // names: each component needs its own written call. A class left out still compiles and simply
    // gets no call from here.
    engine::ComponentTypes::Of<TORVA_AI>();
    engine::ComponentTypes::Of<TORVA_AeroDynamics>();
    engine::ComponentTypes::Of<TORVA_Audio>();
    engine::ComponentTypes::Of<TORVA_Axle>();
    engine::ComponentTypes::Of<TORVA_Axles>();
    engine::ComponentTypes::Of<TORVA_BodyTilt>();
    engine::ComponentTypes::Of<TORVA_CarController>();
    engine::ComponentTypes::Of<TORVA_Clutch>();
    engine::ComponentTypes::Of<TORVA_Customizer>();
    engine::ComponentTypes::Of<TORVA_Damage>();
    engine::ComponentTypes::Of<TORVA_Differential>();
    engine::ComponentTypes::Of<TORVA_Engine>();
    engine::ComponentTypes::Of<TORVA_Exhausts>();
    engine::ComponentTypes::Of<TORVA_Exterior_Cameras>();
    engine::ComponentTypes::Of<TORVA_FuelTank>();
    engine::ComponentTypes::Of<TORVA_Gearbox>();
    engine::ComponentTypes::Of<TORVA_Input>();
    engine::ComponentTypes::Of<TORVA_Light>();
    engine::ComponentTypes::Of<TORVA_Lights>();
    engine::ComponentTypes::Of<TORVA_Limiter>();
    engine::ComponentTypes::Of<TORVA_Lod>();
    engine::ComponentTypes::Of<TORVA_Nos>();
    engine::ComponentTypes::Of<TORVA_OtherAddons>();
    engine::ComponentTypes::Of<TORVA_Particles>();
    engine::ComponentTypes::Of<TORVA_Recorder>();
    engine::ComponentTypes::Of<TORVA_SceneManager>();
    engine::ComponentTypes::Of<TORVA_Stability>();
    engine::ComponentTypes::Of<TORVA_TrailerAttacher>();
    engine::ComponentTypes::Of<TORVA_UpgradeComponent>();
    engine::ComponentTypes::Of<TORVA_Visual_Dashboard>();
    engine::ComponentTypes::Of<TORVA_WheelBlur>();
    engine::ComponentTypes::Of<TORVA_WheelCollider>();
    // These two are data assets, not components on a scene object, so they go to the asset
    // registry. A new settings-like asset belongs in this group, a new component in the one above.
    engine::AssetTypes::Register<TORVA_Settings>();
    engine::AssetTypes::Register<TORVA_GroundMaterials>();
}
