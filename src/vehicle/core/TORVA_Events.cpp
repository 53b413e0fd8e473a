/*
 * Provides the one definition of each static event that TORVA_Events declares, so the whole
 * program shares the same subscriber lists. A new event needs a line here with the same argument
 * types as in the header, or linking fails once it is used.
 */
#include "vehicle/core/TORVA_Events.h"

engine::Event<TORVA_CarController*> TORVA_Events::OnTORVASpawned;
engine::Event<TORVA_CarController*> TORVA_Events::OnTORVADestroyed;
engine::Event<TORVA_CarController*> TORVA_Events::OnTORVAAISpawned;
engine::Event<TORVA_CarController*> TORVA_Events::OnTORVAAIDestroyed;
engine::Event<TORVA_CarController*, const engine::Collision&> TORVA_Events::OnTORVACollision;
engine::Event<TORVA_Camera*> TORVA_Events::OnTORVACameraSpawned;
engine::Event<TORVA_UIManager*> TORVA_Events::OnTORVAUISpawned;
engine::Event<TORVA_UIManager*> TORVA_Events::OnTORVAUIDestroyed;
engine::Event<const std::string&> TORVA_Events::OnTORVAUIInformer;
engine::Event<> TORVA_Events::OnBehaviorChanged;
engine::Event<> TORVA_Events::OnVehicleChanged;
engine::Event<TORVA_CarController*> TORVA_Events::OnVehicleChangedToVehicle;
