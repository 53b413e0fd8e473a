#pragma once
#include "platform/core/Component.h"
#include "platform/core/FetchAhead.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <vector>

namespace engine {
class Rigidbody;
}

class TORVA_AeroDynamics;
class TORVA_Audio;
class TORVA_Axle;
class TORVA_Axles;
class TORVA_CarController;
class TORVA_Clutch;
class TORVA_Component;
class TORVA_Customizer;
class TORVA_Damage;
class TORVA_Differential;
class TORVA_Engine;
class TORVA_Gearbox;
class TORVA_GroundMaterials;
class TORVA_Input;
class TORVA_Lights;
class TORVA_Lod;
class TORVA_OtherAddons;
class TORVA_Particles;
class TORVA_Settings;
class TORVA_Stability;
class TORVA_UpgradeComponent;
class TORVA_WheelCollider;

// Base of the vehicle root: lazily found, cached references to every
// sub-component, collected and initialised at start-up. A getter that finds
// nothing returns null and leaves its cache empty, so a later read finds a
// part added since (the search itself is skipped while nothing anywhere has
// gained or lost a component or a child). Sub-components are searched on the
// root's direct children only.
class TORVA_MainComponent : public engine::Component {
public:
    TORVA_Settings* TORVASettings();
    TORVA_GroundMaterials* TORVAGroundMaterials();

    TORVA_CarController* CarController();
    void CarController(TORVA_CarController* value);
    engine::Rigidbody* Rigid();

    TORVA_Engine* Engine();
    void Engine(TORVA_Engine* value);
    TORVA_Clutch* Clutch();
    void Clutch(TORVA_Clutch* value);
    TORVA_Gearbox* Gearbox();
    void Gearbox(TORVA_Gearbox* value);
    TORVA_Differential* Differential();
    void Differential(TORVA_Differential* value);
    TORVA_Axles* AxleManager();
    void AxleManager(TORVA_Axles* value);
    TORVA_AeroDynamics* AeroDynamics();
    void AeroDynamics(TORVA_AeroDynamics* value);
    TORVA_Input* Inputs();
    void Inputs(TORVA_Input* value);
    TORVA_Audio* Audio();
    void Audio(TORVA_Audio* value);
    TORVA_Lights* Lights();
    void Lights(TORVA_Lights* value);
    TORVA_Stability* Stability();
    void Stability(TORVA_Stability* value);
    TORVA_Damage* Damage();
    void Damage(TORVA_Damage* value);
    TORVA_Particles* Particles();
    void Particles(TORVA_Particles* value);
    TORVA_Customizer* Customizer();
    void Customizer(TORVA_Customizer* value);
    TORVA_Lod* LOD();
    void LOD(TORVA_Lod* value);
    TORVA_OtherAddons* OtherAddonsManager();
    void OtherAddonsManager(TORVA_OtherAddons* value);

    // Every wheel of the whole subtree, inactive ones included, in hierarchy
    // order; searched again while the cache is empty.
    const std::vector<engine::Ref<TORVA_WheelCollider>>& AllWheelColliders();
    void AllWheelColliders(std::vector<engine::Ref<TORVA_WheelCollider>> value);

    // Recomputed on every read from the axles' left wheel positions; null with
    // fewer than two axles.
    TORVA_Axle* FrontAxle();
    TORVA_Axle* RearAxle();

    // Refilled on every read; the same list object each time. Valid until the
    // next read of the same list.
    const std::vector<TORVA_Axle*>& PoweredAxles();
    const std::vector<TORVA_Axle*>& BrakedAxles();
    const std::vector<TORVA_Axle*>& SteeredAxles();
    const std::vector<TORVA_Axle*>& HandbrakedAxles();

    // Fills every cache and initialises every sub-component; runs at start-up.
    void GetAllComponents();
    // Zeroes the root's simulation state (not its control flags or engine limits).
    void ResetVehicle();

    // Every sub-component under the root at start-up, inactive ones included.
    std::vector<engine::Ref<TORVA_Component>> components;
    // Every customization manager under the root at start-up.
    std::vector<engine::Ref<TORVA_UpgradeComponent>> upgradeComponents;

protected:
    // Where the root's frame step reads beyond itself (the parts' fields it
    // gathers), asked for a few entries ahead by the frame's walk. First, so
    // that it lies on the lines the walk asks for of the root before it asks
    // for these. Its size moves every field after it: the groupings noted
    // below and in the controller hold with 11 entries of one word each.
    static constexpr std::size_t kPartLineSlots = 11;
    engine::FetchList<kPartLineSlots> _partLines;
    engine::Ref<TORVA_Settings> _TORVASettings;
    engine::Ref<TORVA_GroundMaterials> _TORVAGroundMaterials;
    engine::Ref<TORVA_CarController> _carController;
    // The two handles the parts' physics steps read (the wheels the body, the
    // axles the gearbox), side by side on one line.
    engine::Ref<engine::Rigidbody> _rigid;
    engine::Ref<TORVA_Gearbox> _gearbox;
    engine::Ref<TORVA_Input> _inputs;
    engine::Ref<TORVA_Engine> _engine;
    engine::Ref<TORVA_Clutch> _clutch;
    engine::Ref<TORVA_Differential> _differential;
    engine::Ref<TORVA_Axles> _axles;
    engine::Ref<TORVA_Axle> _axleFront; // last computed
    engine::Ref<TORVA_Axle> _axleRear;  // last computed
    std::vector<TORVA_Axle*> _poweredAxles;
    std::vector<TORVA_Axle*> _brakedAxles;
    std::vector<TORVA_Axle*> _steeredAxles;
    std::vector<TORVA_Axle*> _handbrakedAxles;
    engine::Ref<TORVA_AeroDynamics> _aero;
    engine::Ref<TORVA_Audio> _audio;
    engine::Ref<TORVA_Lights> _lights;
    engine::Ref<TORVA_Stability> _stability;
    engine::Ref<TORVA_Damage> _damage;
    engine::Ref<TORVA_Particles> _particles;
    engine::Ref<TORVA_OtherAddons> _otherAddons;
    std::vector<engine::Ref<TORVA_WheelCollider>> _allWheelColliders;
    engine::Ref<TORVA_Customizer> _customizer;
    engine::Ref<TORVA_Lod> _LOD;

private:
    enum class Part { Engine, Clutch, Gearbox, Differential, Axles, Aero, Inputs, Audio, Lights, Stability, Damage,
                      Particles, Customizer, Lod, OtherAddons, Count };
    template <class T>
    T* Cached(engine::Ref<T>& cache, Part part);
    // The structure version at each part's last search that found nothing.
    std::uint64_t _missedAt[static_cast<std::size_t>(Part::Count)] = {};

    [[gnu::noinline]] engine::Rigidbody* FindRigid();
    TORVA_Axle* FindEndAxle(bool front);
    template <class Flag>
    std::vector<TORVA_Axle*>& RefillAxles(std::vector<TORVA_Axle*>& list, Flag flag);
};
