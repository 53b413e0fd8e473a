/*
 * Finds the vehicle's parts, remembers them in handles on the root and hands them out through
 * getters that search only while their handle is empty. The front and rear axle and the four axle
 * lists differ: they are worked out anew from the axle container on each read. GetAllComponents
 * fills all of this first and then calls Initialize on the collected parts with the root as
 * argument, so the caches are ready before a part can ask for them. ResetVehicle stands apart and
 * puts the root's running state back to rest.
 */
#include "vehicle/core/TORVA_MainComponent.h"

#include "platform/physics/Rigidbody.h"
#include "vehicle/audio/TORVA_Audio.h"
#include "vehicle/core/TORVA_AeroDynamics.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_Axles.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Clutch.h"
#include "vehicle/core/TORVA_Customizer.h"
#include "vehicle/core/TORVA_Damage.h"
#include "vehicle/core/TORVA_Differential.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_GroundMaterials.h"
#include "vehicle/core/TORVA_Input.h"
#include "vehicle/core/TORVA_Lights.h"
#include "vehicle/core/TORVA_Lod.h"
#include "vehicle/core/TORVA_OtherAddons.h"
#include "vehicle/core/TORVA_Particles.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/core/TORVA_Stability.h"
#include "vehicle/core/TORVA_TryGetComponentInChildren.h"
#include "vehicle/core/TORVA_UpgradeComponent.h"
#include "vehicle/core/TORVA_WheelCollider.h"

// Each part owns one slot in _missedAt, picked by its Part value, so a failed search for one part
// does not hold back the search for another. A new part needs its own enumerator before Count,
// which sizes the array.
template <class T>
T* TORVA_MainComponent::Cached(engine::Ref<T>& cache, Part part) {
    return TORVA_TryGetComponentInChildren::Cached(cache, _missedAt[static_cast<std::size_t>(part)], *this);
}

TORVA_Settings* TORVA_MainComponent::TORVASettings() {
    if (!_TORVASettings) _TORVASettings.Reset(TORVA_Settings::Instance());
    return _TORVASettings.Get();
}

TORVA_GroundMaterials* TORVA_MainComponent::TORVAGroundMaterials() {
    if (!_TORVAGroundMaterials) _TORVAGroundMaterials.Reset(TORVA_GroundMaterials::Instance());
    return _TORVAGroundMaterials.Get();
}

TORVA_CarController* TORVA_MainComponent::CarController() {
    if (!_carController) _carController.Reset(GetComponent<TORVA_CarController>());
    return _carController.Get();
}
void TORVA_MainComponent::CarController(TORVA_CarController* value) { _carController.Reset(value); }

// A filled handle is answered here and only a miss goes on to FindRigid. Unlike for the parts, no
// miss is recorded, so without a body every call repeats the lookup.
engine::Rigidbody* TORVA_MainComponent::Rigid() {
    if (engine::Rigidbody* known = _rigid.Get()) return known;
    return FindRigid();
}

engine::Rigidbody* TORVA_MainComponent::FindRigid() {
    _rigid.Reset(GetComponent<engine::Rigidbody>());
    return _rigid.Get();
}

TORVA_Engine* TORVA_MainComponent::Engine() { return Cached(_engine, Part::Engine); }
// Like the other part setters, this replaces the handle without a search; null empties it, which
// sends the getter back to looking for the part.
void TORVA_MainComponent::Engine(TORVA_Engine* value) { _engine.Reset(value); }
TORVA_Clutch* TORVA_MainComponent::Clutch() { return Cached(_clutch, Part::Clutch); }
void TORVA_MainComponent::Clutch(TORVA_Clutch* value) { _clutch.Reset(value); }
TORVA_Gearbox* TORVA_MainComponent::Gearbox() { return Cached(_gearbox, Part::Gearbox); }
void TORVA_MainComponent::Gearbox(TORVA_Gearbox* value) { _gearbox.Reset(value); }
TORVA_Differential* TORVA_MainComponent::Differential() { return Cached(_differential, Part::Differential); }
void TORVA_MainComponent::Differential(TORVA_Differential* value) { _differential.Reset(value); }
TORVA_Axles* TORVA_MainComponent::AxleManager() { return Cached(_axles, Part::Axles); }
void TORVA_MainComponent::AxleManager(TORVA_Axles* value) { _axles.Reset(value); }
TORVA_AeroDynamics* TORVA_MainComponent::AeroDynamics() { return Cached(_aero, Part::Aero); }
void TORVA_MainComponent::AeroDynamics(TORVA_AeroDynamics* value) { _aero.Reset(value); }
TORVA_Input* TORVA_MainComponent::Inputs() { return Cached(_inputs, Part::Inputs); }
void TORVA_MainComponent::Inputs(TORVA_Input* value) { _inputs.Reset(value); }
TORVA_Audio* TORVA_MainComponent::Audio() { return Cached(_audio, Part::Audio); }
void TORVA_MainComponent::Audio(TORVA_Audio* value) { _audio.Reset(value); }
TORVA_Lights* TORVA_MainComponent::Lights() { return Cached(_lights, Part::Lights); }
void TORVA_MainComponent::Lights(TORVA_Lights* value) { _lights.Reset(value); }
TORVA_Stability* TORVA_MainComponent::Stability() { return Cached(_stability, Part::Stability); }
void TORVA_MainComponent::Stability(TORVA_Stability* value) { _stability.Reset(value); }
TORVA_Damage* TORVA_MainComponent::Damage() { return Cached(_damage, Part::Damage); }
void TORVA_MainComponent::Damage(TORVA_Damage* value) { _damage.Reset(value); }
TORVA_Particles* TORVA_MainComponent::Particles() { return Cached(_particles, Part::Particles); }
void TORVA_MainComponent::Particles(TORVA_Particles* value) { _particles.Reset(value); }
TORVA_Customizer* TORVA_MainComponent::Customizer() { return Cached(_customizer, Part::Customizer); }
void TORVA_MainComponent::Customizer(TORVA_Customizer* value) { _customizer.Reset(value); }
TORVA_Lod* TORVA_MainComponent::LOD() { return Cached(_LOD, Part::Lod); }
void TORVA_MainComponent::LOD(TORVA_Lod* value) { _LOD.Reset(value); }
TORVA_OtherAddons* TORVA_MainComponent::OtherAddonsManager() { return Cached(_otherAddons, Part::OtherAddons); }
void TORVA_MainComponent::OtherAddonsManager(TORVA_OtherAddons* value) { _otherAddons.Reset(value); }

// Once a wheel is found the list is kept, so a wheel added later is not picked up until the list
// is emptied, for instance by passing an empty one to the setter. With no wheels, every call
// searches the subtree.
const std::vector<engine::Ref<TORVA_WheelCollider>>& TORVA_MainComponent::AllWheelColliders() {
    if (_allWheelColliders.empty()) {
        for (TORVA_WheelCollider* w : GetComponentsInChildren<TORVA_WheelCollider>(true))
            _allWheelColliders.emplace_back(w);
    }
    return _allWheelColliders;
}

void TORVA_MainComponent::AllWheelColliders(std::vector<engine::Ref<TORVA_WheelCollider>> value) {
    _allWheelColliders = std::move(value);
}

// Picks the axle whose left wheel has the largest local z for the front, or the smallest for the
// rear. With z of 1.4, -1.2 and -1.2 the front is the first axle and the rear the second. If just
// one of several axles has a left wheel, it is returned for both ends.
TORVA_Axle* TORVA_MainComponent::FindEndAxle(bool front) {
    TORVA_Axles* container = AxleManager();
    if (!container) return nullptr;
    const auto& axles = container->Axles();
    if (axles.size() < 2) return nullptr;
    TORVA_Axle* best = nullptr;
    // This zero is never compared: while best is null the first usable axle is taken whatever its
    // z, so axles that all lie below zero still yield a front.
    float bestZ = 0.0f;
    for (const auto& ref : axles) {
        TORVA_Axle* axle = ref.Get();
        if (!axle) continue;
        const TORVA_WheelCollider* left = axle->leftWheelCollider.Get();
        // An axle without a left wheel has no position to compare.
        if (!left) continue;
        const float z = left->transform().localPosition().z;
        // Strict comparisons: of equal positions the first in list order wins.
        if (!best || (front ? z > bestZ : z < bestZ)) {
            best = axle;
            bestZ = z;
        }
    }
    return best;
}

TORVA_Axle* TORVA_MainComponent::FrontAxle() {
    TORVA_Axle* axle = FindEndAxle(true);
    // A null result is stored too, so the handle does not keep an axle from an earlier read.
    _axleFront.Reset(axle);
    return axle;
}

TORVA_Axle* TORVA_MainComponent::RearAxle() {
    TORVA_Axle* axle = FindEndAxle(false);
    _axleRear.Reset(axle);
    return axle;
}

// Keeps the axles whose flag is set, in container order: with flags true, false, true the list
// holds the first and third. A missing or empty container returns the list as last filled.
template <class Flag>
std::vector<TORVA_Axle*>& TORVA_MainComponent::RefillAxles(std::vector<TORVA_Axle*>& list, Flag flag) {
    TORVA_Axles* container = AxleManager();
    if (!container) return list;
    const auto& axles = container->Axles();
    if (axles.empty()) return list;
    list.clear();
    for (const auto& ref : axles)
        if (TORVA_Axle* axle = ref.Get(); axle && axle->*flag) list.push_back(axle);
    return list;
}

const std::vector<TORVA_Axle*>& TORVA_MainComponent::PoweredAxles() { return RefillAxles(_poweredAxles, &TORVA_Axle::isPower); }
const std::vector<TORVA_Axle*>& TORVA_MainComponent::BrakedAxles() { return RefillAxles(_brakedAxles, &TORVA_Axle::isBrake); }
const std::vector<TORVA_Axle*>& TORVA_MainComponent::SteeredAxles() { return RefillAxles(_steeredAxles, &TORVA_Axle::isSteer); }
const std::vector<TORVA_Axle*>& TORVA_MainComponent::HandbrakedAxles() {
    return RefillAxles(_handbrakedAxles, &TORVA_Axle::isHandbrake);
}

void TORVA_MainComponent::GetAllComponents() {
    // Set first, so the getter call below finds the handle filled and does not search. The object
    // must really be a TORVA_CarController, since static_cast makes no check at run time.
    _carController.Reset(static_cast<TORVA_CarController*>(this));
    CarController();
    Rigid();
    Engine();
    Clutch();
    Gearbox();
    Differential();
    AxleManager();
    FrontAxle();
    RearAxle();
    AllWheelColliders();
    AeroDynamics();
    Inputs();
    Audio();
    Lights();
    Stability();
    Damage();
    Particles();
    Customizer();
    LOD();
    OtherAddonsManager();
    PoweredAxles();
    BrakedAxles();
    SteeredAxles();
    HandbrakedAxles();

    // Cleared before refilling, so a second run does not list a part twice. Both lists are
    // complete before the first Initialize call.
    components.clear();
    for (TORVA_Component* c : GetComponentsInChildren<TORVA_Component>(true)) components.emplace_back(c);
    upgradeComponents.clear();
    for (TORVA_UpgradeComponent* u : GetComponentsInChildren<TORVA_UpgradeComponent>(true))
        upgradeComponents.emplace_back(u);

    auto* root = static_cast<TORVA_CarController*>(this);
    // Indexing and rereading size() keep the loop valid even if an Initialize call adds to this
    // list and moves its storage, which would invalidate the iterators of a range loop. Each
    // handle is resolved just before use and skipped when empty.
    for (std::size_t i = 0; i < components.size(); ++i)
        if (TORVA_Component* c = components[i].Get()) c->Initialize(root);
    // Runs after the whole first list, so an upgrade component's Initialize through this interface
    // can count on the parts collected above having had theirs.
    for (std::size_t i = 0; i < upgradeComponents.size(); ++i)
        if (TORVA_UpgradeComponent* u = upgradeComponents[i].Get())
            static_cast<ITORVA_UpgradeComponent*>(u)->Initialize(root);

    // Sized for every axle now, so refilling them every frame never allocates.
    if (TORVA_Axles* container = AxleManager())
        for (auto* list : {&_poweredAxles, &_brakedAxles, &_steeredAxles, &_handbrakedAxles})
            list->reserve(container->Axles().size());
}

// Writes only the root's own fields; the parts keep their state. The cast needs the same real type
// as in GetAllComponents.
void TORVA_MainComponent::ResetVehicle() {
    TORVA_CarController* c = static_cast<TORVA_CarController*>(this);
    c->engineRPM = 0.0f;
    c->currentGear = 0;
    // Ratios rest at 1, not 0, so multiplying or dividing by one before it is next computed leaves
    // the value unchanged.
    c->currentGearRatio = 1.0f;
    c->lastGearRatio = 1.0f;
    c->differentialRatio = 1.0f;
    c->speed = 0.0f;
    c->wheelRPM2Speed = 0.0f;
    c->tractionWheelRPM2EngineRPM = 0.0f;
    c->targetWheelSpeedForCurrentGear = 0.0f;
    c->maximumSpeed = 0.0f;
    c->producedEngineTorque = 0.0f;
    c->producedGearboxTorque = 0.0f;
    c->producedDifferentialTorque = 0.0f;
    c->direction = 1;
    c->engineStarting = false;
    c->engineRunning = false;
    c->shiftingNow = false;
    c->reversingNow = false;
    c->steerAngle = 0.0f;
    c->fuelInput_V = 0.0f;
    c->throttleInput_V = 0.0f;
    c->brakeInput_V = 0.0f;
    c->steerInput_V = 0.0f;
    c->handbrakeInput_V = 0.0f;
    c->clutchInput_V = 0.0f;
    c->gearInput_V = 0.0f;
    c->nosInput_V = 0.0f;
    c->throttleInput_P = 0.0f;
    c->brakeInput_P = 0.0f;
    c->steerInput_P = 0.0f;
    c->handbrakeInput_P = 0.0f;
    c->clutchInput_P = 0.0f;
    c->nosInput_P = 0.0f;
    // Only the root's copies are cleared here; the switches in TORVA_Lights keep their values.
    c->lowBeamLights = false;
    c->highBeamLights = false;
    c->indicatorsLeftLights = false;
    c->indicatorsRightLights = false;
    c->indicatorsAllLights = false;
}
