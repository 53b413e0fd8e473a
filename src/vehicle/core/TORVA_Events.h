/*
 * Gives the vehicle code and its listeners a shared meeting point, so that neither has to know the
 * other. Listeners subscribe to the static events; whoever has news calls the matching Event_
 * function, which passes its arguments straight to Invoke. Nothing is stored or checked on the
 * way, so a null pointer reaches the handlers as it is.
 */
#pragma once
#include "platform/core/Event.h"

#include <string>

namespace engine {
// Declared only, since the events pass it by reference; a handler that reads the collision must
// include its definition.
struct Collision;
}

class TORVA_CarController;
class TORVA_Camera;
class TORVA_UIManager;

// The vehicle side's announcements. Subscribers live for the whole run, across
// scene loads: whoever subscribes when enabled unsubscribes when disabled.
// Raising calls the handlers in subscription order; a handler subscribed twice
// is called twice.
class TORVA_Events {
public:
    static engine::Event<TORVA_CarController*> OnTORVASpawned;
    static engine::Event<TORVA_CarController*> OnTORVADestroyed;
    static engine::Event<TORVA_CarController*> OnTORVAAISpawned;
    static engine::Event<TORVA_CarController*> OnTORVAAIDestroyed;
    // The collision comes by reference and belongs to the raiser, so a handler that needs it later
    // should copy what it uses.
    static engine::Event<TORVA_CarController*, const engine::Collision&> OnTORVACollision;
    static engine::Event<TORVA_Camera*> OnTORVACameraSpawned;
    static engine::Event<TORVA_UIManager*> OnTORVAUISpawned;
    static engine::Event<TORVA_UIManager*> OnTORVAUIDestroyed;
    static engine::Event<const std::string&> OnTORVAUIInformer;
    static engine::Event<> OnBehaviorChanged;
    // Carries no vehicle. It is independent of OnVehicleChangedToVehicle: raising one does not
    // raise the other, so code announcing a change to both kinds of listener must call both
    // functions.
    static engine::Event<> OnVehicleChanged;
    static engine::Event<TORVA_CarController*> OnVehicleChangedToVehicle;

    static void Event_OnTORVASpawned(TORVA_CarController* vehicle) { OnTORVASpawned.Invoke(vehicle); }
    static void Event_OnTORVADestroyed(TORVA_CarController* vehicle) { OnTORVADestroyed.Invoke(vehicle); }
    static void Event_OnTORVAAISpawned(TORVA_CarController* vehicle) { OnTORVAAISpawned.Invoke(vehicle); }
    static void Event_OnTORVAAIDestroyed(TORVA_CarController* vehicle) { OnTORVAAIDestroyed.Invoke(vehicle); }
    static void Event_OnTORVACollision(TORVA_CarController* vehicle, const engine::Collision& collision) {
        OnTORVACollision.Invoke(vehicle, collision);
    }
    static void Event_OnTORVACameraSpawned(TORVA_Camera* camera) { OnTORVACameraSpawned.Invoke(camera); }
    static void Event_OnTORVAUISpawned(TORVA_UIManager* canvas) { OnTORVAUISpawned.Invoke(canvas); }
    static void Event_OnTORVAUIDestroyed(TORVA_UIManager* canvas) { OnTORVAUIDestroyed.Invoke(canvas); }
    static void Event_OnTORVAUIInformer(const std::string& text) { OnTORVAUIInformer.Invoke(text); }
    static void Event_OnBehaviorChanged() { OnBehaviorChanged.Invoke(); }
    static void Event_OnVehicleChanged() { OnVehicleChanged.Invoke(); }
    static void Event_OnVehicleChangedToVehicle(TORVA_CarController* vehicle) {
        OnVehicleChangedToVehicle.Invoke(vehicle);
    }
};
