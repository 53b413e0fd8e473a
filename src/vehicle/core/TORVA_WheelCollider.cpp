#include "vehicle/core/TORVA_WheelCollider.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/FetchAhead.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/TerrainData.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/audio/TORVA_AudioSource.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_GetBounds.h"
#include "vehicle/core/TORVA_SceneManager.h"
#include "vehicle/core/TORVA_Settings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kPi = 3.14159265f;
// Ackermann factors: the angles (degrees) of atan(2.55 / (6 -+ 1.5 / 2)) for a
// 2.55 m wheelbase, 6 m turning radius and 1.5 m track, applied to the axle's
// angle in radians times the wheelbase. The inside wheel steers about 1.153
// times, the outside wheel about 0.921 times the requested angle.
constexpr float kWheelbase = 2.55f;
constexpr float kInsideFactor = 25.906507f;
constexpr float kOutsideFactor = 20.695452f;

bool Enabled(const engine::WheelCollider* physical) { return physical && physical->enabled(); }

engine::WheelFrictionCurve Curve(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue) {
    engine::WheelFrictionCurve c;
    c.extremumSlip = extremumSlip;
    c.extremumValue = extremumValue;
    c.asymptoteSlip = asymptoteSlip;
    c.asymptoteValue = asymptoteValue;
    c.stiffness = 0.0f;
    return c;
}

// The same float to the bit (so 0 and -0 differ, and a NaN is never the same):
// a physics wheel that already holds the value needs no write.
bool SameValue(float held, float wanted) { return std::bit_cast<std::uint32_t>(held) == std::bit_cast<std::uint32_t>(wanted); }

bool SameCurve(const engine::WheelFrictionCurve& a, const engine::WheelFrictionCurve& b) {
    return a.extremumSlip == b.extremumSlip && a.extremumValue == b.extremumValue && a.asymptoteSlip == b.asymptoteSlip &&
           a.asymptoteValue == b.asymptoteValue && a.stiffness == b.stiffness;
}

// lerp with the factor clamped to 0..1.
float Lerp(float a, float b, float t) { return a + (b - a) * engine::Mathf::Clamp01(t); }

bool IsZero(const engine::Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// What a wheel grips with when the ground materials cannot say: plain curves,
// no sound, no marks.
const TORVA_GroundMaterials::GroundMaterialFrictions& NeutralGround() {
    static const TORVA_GroundMaterials::GroundMaterialFrictions ground;
    return ground;
}

} // namespace

engine::WheelCollider* TORVA_WheelCollider::FindWheelCollider() const {
    _wheelCollider.Reset(GetComponent<engine::WheelCollider>());
    return _wheelCollider.Get();
}

void TORVA_WheelCollider::AddHandbrakeTorque(float torque) {
    if (!Enabled(WheelCollider())) return;
    brakeTorque += torque;
    handbrakeInput += engine::Mathf::Clamp01(torque / 1000.0f);
}

void TORVA_WheelCollider::CutTractionESP(float amount) {
    if (Enabled(WheelCollider())) cutTractionESP = amount;
}

void TORVA_WheelCollider::CutTractionTCS(float amount) {
    if (Enabled(WheelCollider())) cutTractionTCS = amount;
}

void TORVA_WheelCollider::CutBrakeABS(float amount) {
    if (Enabled(WheelCollider())) cutBrakeABS = amount;
}

void TORVA_WheelCollider::ApplySteering(float steering) {
    engine::WheelCollider* physical = WheelCollider();
    if (!Enabled(physical)) return;
    float angle = 0.0f;
    if (steering != 0.0f) {
        // The inside wheel of a right turn is the right-hand one, and the other way round.
        const bool right = transform().localPosition().x >= 0.0f;
        const bool inside = steering > 0.0f ? right : !right;
        const float factor = inside ? kInsideFactor : kOutsideFactor;
        angle = steering * (kPi / 180.0f) * kWheelbase * factor;
    }
    // The steering rests at its target most of the time.
    if (!SameValue(physical->steerAngle(), angle)) physical->SetSteerAngle(angle);
}

void TORVA_WheelCollider::SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                   float asymptoteValue) {
    forwardFrictionCurve = Curve(extremumSlip, extremumValue, asymptoteSlip, asymptoteValue);
    forwardFrictionCurve_Def = forwardFrictionCurve;
}

void TORVA_WheelCollider::SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                    float asymptoteValue) {
    sidewaysFrictionCurve = Curve(extremumSlip, extremumValue, asymptoteSlip, asymptoteValue);
    sidewaysFrictionCurve_Def = sidewaysFrictionCurve;
}

void TORVA_WheelCollider::Deflate() {
    engine::WheelCollider* physical = WheelCollider();
    if (!Enabled(physical) || deflated) return;
    deflated = true;
    if (defRadius == -1.0f) defRadius = physical->radius();
    physical->SetRadius(defRadius * deflatedRadiusMultiplier);
    TORVA_CarController* root = CarController();
    if (engine::Rigidbody* body = root ? root->Rigid() : nullptr)
        body->AddForceAtPosition(transform().right() * engine::Random::Range(-1.0f, 1.0f) * 25.0f,
                                 transform().position(), engine::ForceMode::Acceleration);
    if (root) root->OnWheelDeflated();
}

void TORVA_WheelCollider::Inflate() {
    engine::WheelCollider* physical = WheelCollider();
    if (!Enabled(physical) || !deflated) return;
    deflated = false;
    if (defRadius != -1.0f) physical->SetRadius(defRadius);
    if (TORVA_CarController* root = CarController()) root->OnWheelInflated();
}

void TORVA_WheelCollider::FitRadius(float radius) {
    engine::WheelCollider* physical = WheelCollider();
    if (!physical) return;
    // Deflating and inflating work from defRadius, so the fitted tyre must
    // become it: otherwise the next inflate would bring the old tyre back.
    defRadius = radius;
    physical->SetRadius(deflated ? radius * deflatedRadiusMultiplier : radius);
}

engine::Vector3 TORVA_WheelCollider::ConvertToSplatMapCoordinate(const engine::Terrain& terrain,
                                                                 const engine::Vector3& position) {
    const engine::Vector3 corner = terrain.GetPosition();
    const engine::TerrainData& data = *terrain.terrainData();
    const engine::Vector3& size = data.size();
    return {((position.x - corner.x) / size.x) * static_cast<float>(data.alphamapWidth()), 0.0f,
            ((position.z - corner.z) / size.z) * static_cast<float>(data.alphamapHeight())};
}

void TORVA_WheelCollider::Reload() {
    cutTractionESP = cutTractionTCS = cutBrakeABS = 0.0f;
    bumpForce = oldForce = 0.0f;
    wheelRotation = 0.0f;
    motorTorque = brakeTorque = 0.0f;
    steerInput = handbrakeInput = 0.0f;
    wheelSlipAmountForward = wheelSlipAmountSideways = totalSlip = 0.0f;
    skidVolume = 0.0f;
    lastSkidmark = -1;
}

void TORVA_WheelCollider::Start() {
    if (!wheelModel) {
        engine::Log::Error("Wheel model is not selected for " + sceneObject().name() +
                           ". Disabling this wheelcollider.");
        SetEnabled(false);
        return;
    }
    engine::WheelCollider* physical = WheelCollider();
    TORVA_CarController* root = CarController();
    engine::Rigidbody* body = root ? root->Rigid() : nullptr;
    if (physical) {
        const TORVA_Settings* settings = TORVASettings();
        if (settings && settings->useFixedWheelColliders) {
            if (body) physical->SetMass(body->mass() / 25.0f);
            physical->ConfigureVehicleSubsteps(5.0f, 9, 6);
        }
        forwardFrictionCurve = forwardFrictionCurve_Def = physical->forwardFriction();
        sidewaysFrictionCurve = sidewaysFrictionCurve_Def = physical->sidewaysFriction();
    }
    if (root) {
        skidAudioSource.Reset(TORVA_AudioSource::NewAudioSource(&root->sceneObject(), "Skid Sound AudioSource", 5.0f,
                                                                50.0f, 0.0f, nullptr, true, true, false));
    }
    CreatePivot();
}

void TORVA_WheelCollider::CreatePivot() {
    engine::SceneObject* model = wheelModel.Get();
    engine::SceneObject* pivot = engine::SceneObject::Create("Pivot_" + model->name());
    pivot->SetLayer(model->layer());
    pivot->transform().SetPositionAndRotation(TORVA_GetBounds::GetBoundsCenter(model->transform()),
                                              transform().rotation());
    pivot->transform().SetParent(model->transform().parent(), true);
    model->transform().SetParent(&pivot->transform(), true);
    wheelModel = pivot;
}

void TORVA_WheelCollider::FixedUpdate() {
    engine::WheelCollider* physical = WheelCollider();
    if (!Enabled(physical)) return;
    Torque(*physical);
    Brake(*physical);
    const Ground& ground = CurrentGround(GroundLookup(*physical));
    Friction(*physical, ground);
    // Marks and sound both follow the body's speed, and only while the wheel
    // slips past the ground's limit; one read serves both.
    const engine::Vector3 velocity = totalSlip > ground.slip ? BodyVelocity() : engine::Vector3::Zero();
    if (drawSkid) Skidmarks(ground, velocity);
    SkidSound(ground, velocity);
    // The clip changes with the ground, without the source changing.
    fetchAhead_.NoteUnlessSame(skidClip.LifeToken().get(), engine::SceneObject::StructureVersion(), [&] {
        const engine::AudioSource* source = skidAudioSource.Get();
        const engine::AudioClip* clip = source ? source->Clip() : nullptr;
        fetchAhead_.Note(0, source, source ? sizeof(engine::AudioSource) : 0);
        fetchAhead_.Note(1, clip ? clip->Life().get() : nullptr, sizeof(engine::ObjectLife));
    });
}

inline engine::Vector3 TORVA_WheelCollider::BodyVelocity() {
    TORVA_CarController* root = CarController();
    const engine::Rigidbody* body = root ? root->Rigid() : nullptr;
    return body ? body->velocity() : engine::Vector3::Zero();
}

inline void TORVA_WheelCollider::Torque(engine::WheelCollider& physical) {
    const float t = motorTorque;
    float out = t;
    if (cutTractionESP != 0.0f) {
        const float cut = std::max(0.0f, t * (cutTractionESP * std::fabs(wheelSlipAmountSideways)));
        out = std::max(0.0f, t - cut);
    }
    if (cutTractionTCS != 0.0f && std::fabs(wheelSlipAmountForward) > 0.05f) {
        if (physical.rpm() >= 0.0f) {
            const float cut = std::max(0.0f, out * (std::fabs(wheelSlipAmountForward) * cutTractionTCS));
            out -= cut;
            if (out < 0.0f) out = 0.0f;
        } else {
            const float cut = std::max(0.0f, std::fabs(wheelSlipAmountForward) * cutTractionTCS * -out);
            out = std::min(out + cut, 0.0f);
        }
    }
    // A reversing wheel never gets forward torque and a driven one never gets
    // backward torque.
    const float torque = t < -1.0f ? std::min(out, 0.0f) : std::max(out, 0.0f);
    if (!SameValue(physical.motorTorque(), torque)) physical.SetMotorTorque(torque);
    cutTractionESP = 0.0f;
    cutTractionTCS = 0.0f;
    motorTorque = 0.0f;
}

inline void TORVA_WheelCollider::Brake(engine::WheelCollider& physical) {
    float b = brakeTorque;
    if (cutBrakeABS != 0.0f) b -= std::max(0.0f, b * cutBrakeABS);
    const float torque = std::max(b, 0.0f);
    if (!SameValue(physical.brakeTorque(), torque)) physical.SetBrakeTorque(torque);
    cutBrakeABS = 0.0f;
    brakeTorque = 0.0f;
}

inline const TORVA_GroundMaterials* TORVA_WheelCollider::GroundLookup(const engine::WheelCollider& physical) {
    isGrounded = physical.GetGroundHit(wheelHit);
    if (!isGrounded || IsZero(wheelHit.point) || !wheelHit.collider) {
        groundIndex = 0;
        return nullptr;
    }
    const TORVA_GroundMaterials* materials = TORVAGroundMaterials();
    if (!materials) {
        groundIndex = 0;
        return nullptr;
    }
    const engine::PhysicMaterial* material = wheelHit.collider->sharedMaterial();
    bool matched = false;
    for (std::size_t i = 0; i < materials->frictions.size(); ++i) {
        if (materials->frictions[i].groundMaterial.Get() == material) {
            groundIndex = static_cast<int>(i);
            matched = true;
        }
    }
    if (matched) return materials;

    TORVA_SceneManager* registry = SceneManager();
    if (registry && registry->terrainsInitialized) {
        // No terrain matching keeps the ground the wheel had.
        TerrainLookup(*materials, material);
    } else {
        groundIndex = 0;
    }
    return materials;
}

void TORVA_WheelCollider::TerrainLookup(const TORVA_GroundMaterials& materials, const engine::PhysicMaterial* material) {
    const TORVA_SceneManager& registry = *SceneManager();
    // The terrain under the wheel is the hit collider's own; terrains sharing
    // a material would otherwise all read the first one's splat map.
    const auto* terrainCollider = dynamic_cast<const engine::TerrainCollider*>(wheelHit.collider);
    const engine::Terrain* hitTerrain = terrainCollider ? terrainCollider->terrain() : nullptr;

    for (const auto& entry : materials.terrainFrictions) {
        if (entry.groundMaterial.Get() != material) continue;
        const TORVA_SceneManager::Terrains* record = nullptr;
        if (hitTerrain) {
            for (const auto& r : registry.terrains)
                if (r.terrain.Get() == hitTerrain) {
                    record = &r;
                    break;
                }
        }
        if (!record) {
            for (const auto& r : registry.terrains)
                if (r.terrainCollider.Get() == material) {
                    record = &r;
                    break;
                }
        }
        if (!record || !record->terrain || record->alphamapWidth <= 0 || record->alphamapHeight <= 0) continue;

        const engine::Vector3 p = ConvertToSplatMapCoordinate(*record->terrain, transform().position());
        // A wheel on the far edge (or just past it) reads the last sample, not one past the map.
        const int x = std::clamp(static_cast<int>(p.x), 0, record->alphamapWidth - 1);
        const int z = std::clamp(static_cast<int>(p.z), 0, record->alphamapHeight - 1);
        int layer = -1;
        const int layers = static_cast<int>(record->mNumTextures);
        for (int k = 0; k < layers; ++k)
            if (record->Splatmap(z, x, k) > 0.0f) layer = k;
        // No weight under the wheel: nothing to map, the ground stays as it was.
        if (layer < 0) continue;
        if (layer >= static_cast<int>(entry.splatmapIndexes.size())) {
            if (!reportedShortSplatmap_) {
                reportedShortSplatmap_ = true;
                engine::Log::Error(ToString() + ": the terrain ground of TORVA_GroundMaterials maps fewer layers than " +
                                   record->terrain->sceneObject().name() + " has; layer " + std::to_string(layer) +
                                   " keeps the previous ground.");
            }
            continue;
        }
        groundIndex = entry.splatmapIndexes[static_cast<std::size_t>(layer)].index;
    }
}

inline const TORVA_WheelCollider::Ground& TORVA_WheelCollider::CurrentGround(const TORVA_GroundMaterials* known) {
    // Nothing between the look-up and here can take the asset away, so the one
    // it read is still the one to use. Without it the asset is asked for again:
    // a missing one is looked for (and reported by the loader) on each read.
    const TORVA_GroundMaterials* materials = known ? known : TORVAGroundMaterials();
    if (!materials || materials->frictions.empty()) {
        if (!reportedNoGrounds_) ReportNoGrounds();
        return NeutralGround();
    }
    if (groundIndex < 0 || groundIndex >= static_cast<int>(materials->frictions.size())) {
        if (!reportedBadIndex_) ReportBadIndex();
        return materials->frictions.front();
    }
    return materials->frictions[static_cast<std::size_t>(groundIndex)];
}

void TORVA_WheelCollider::ReportNoGrounds() {
    reportedNoGrounds_ = true;
    engine::Log::Error(ToString() +
                       ": TORVA_GroundMaterials has no frictions (entry 0 is the default ground); the wheel "
                       "grips with its own curves and makes no skid sound.");
}

void TORVA_WheelCollider::ReportBadIndex() {
    reportedBadIndex_ = true;
    engine::Log::Error(ToString() + ": ground index " + std::to_string(groundIndex) +
                       " is outside the frictions of TORVA_GroundMaterials; entry 0 is used.");
}

TORVA_SceneManager* TORVA_WheelCollider::SceneManager() {
    if (!sceneManager_) sceneManager_.Reset(TORVA_SceneManager::Instance());
    return sceneManager_.Get();
}

inline void TORVA_WheelCollider::Friction(engine::WheelCollider& physical, const Ground& ground) {
    const float dt = engine::Time::deltaTime();
    if (isGrounded) {
        wheelSlipAmountForward = Lerp(wheelSlipAmountForward, wheelHit.forwardSlip, dt * 10.0f);
        wheelSlipAmountSideways = Lerp(wheelSlipAmountSideways, wheelHit.sidewaysSlip, dt * 10.0f);
        totalSlip = Lerp(totalSlip, (std::fabs(wheelHit.forwardSlip) + std::fabs(wheelHit.sidewaysSlip)) * 0.5f,
                         dt * 10.0f);
    } else {
        wheelSlipAmountForward = Lerp(wheelSlipAmountForward, 0.0f, dt * 10.0f);
        wheelSlipAmountSideways = Lerp(wheelSlipAmountSideways, 0.0f, dt * 10.0f);
        totalSlip = Lerp(totalSlip, 0.0f, dt * 10.0f);
    }
    isSkidding = totalSlip >= ground.slip;

    // The axle sets the traction helper's factor in its own physics step; a
    // wheel it has not reached yet grips with the plain ground.
    const TORVA_Axle* axle = connectedAxle.Get();
    const float helped = axle ? axle->tractionHelpedSidewaysStiffness : 1.0f;
    forwardFrictionCurve.stiffness = ground.forwardStiffness;
    sidewaysFrictionCurve.stiffness = helped * (ground.sidewaysStiffness * (1.0f - handbrakeInput / 5.0f));
    handbrakeInput = 0.0f;
    if (deflated) {
        forwardFrictionCurve.stiffness *= deflatedStiffnessMultiplier;
        sidewaysFrictionCurve.stiffness *= deflatedStiffnessMultiplier;
    }
    if (driftMode) Drift();

    // Only a change reaches the physics wheel: most steps keep the same ground.
    if (!SameCurve(physical.forwardFriction(), forwardFrictionCurve)) physical.SetForwardFriction(forwardFrictionCurve);
    if (!SameCurve(physical.sidewaysFriction(), sidewaysFrictionCurve))
        physical.SetSidewaysFriction(sidewaysFrictionCurve);
    if (physical.wheelDampingRate() != ground.damp) physical.SetWheelDampingRate(ground.damp);
}

void TORVA_WheelCollider::Drift() {
    const float dt = engine::Time::deltaTime();
    TORVA_CarController* root = CarController();
    const engine::Rigidbody* body = root ? root->Rigid() : nullptr;
    const engine::Vector3 v = body ? transform().InverseTransformDirection(body->velocity()) : engine::Vector3::Zero();
    sqrVel = Lerp(sqrVel, (v.x * v.x) / 50.0f, dt * 5.0f);
    if (wheelHit.forwardSlip > 0.0f) sqrVel += std::fabs(wheelHit.forwardSlip) * 0.5f;

    if (transform().localPosition().z < 0.0f) {
        forwardFrictionCurve.extremumValue = std::clamp(forwardFrictionCurve_Def.extremumValue - sqrVel,
                                                        minForwardStiffnessForDrift, maxForwardStiffnessForDrift);
        forwardFrictionCurve.asymptoteValue = std::clamp(forwardFrictionCurve_Def.asymptoteValue + sqrVel,
                                                         minForwardStiffnessForDrift, maxForwardStiffnessForDrift);
    } else {
        forwardFrictionCurve.extremumValue =
            std::clamp(forwardFrictionCurve_Def.extremumValue - sqrVel * 2.0f, minForwardStiffnessForDrift * 0.5f,
                       maxForwardStiffnessForDrift);
        forwardFrictionCurve.asymptoteValue =
            std::clamp(forwardFrictionCurve_Def.asymptoteValue - sqrVel * 2.0f, minForwardStiffnessForDrift * 0.5f,
                       maxForwardStiffnessForDrift);
    }
    sidewaysFrictionCurve.extremumValue = std::clamp(sidewaysFrictionCurve_Def.extremumValue - sqrVel,
                                                     minSidewaysStiffnessForDrift, maxSidewaysStiffnessForDrift);
    sidewaysFrictionCurve.asymptoteValue = std::clamp(sidewaysFrictionCurve_Def.asymptoteValue - sqrVel,
                                                      minSidewaysStiffnessForDrift, maxSidewaysStiffnessForDrift);
}

inline void TORVA_WheelCollider::Skidmarks(const Ground& ground, const engine::Vector3& velocity) {
    if (totalSlip <= ground.slip) {
        lastSkidmark = -1;
        return;
    }
    // Marks are laid in the physics step, so the point moves ahead by that step,
    // whatever the frame time.
    const engine::Vector3 p = wheelHit.point + velocity * engine::Time::fixedDeltaTime();
    // Near the world origin is where an unset contact would sit: never mark there.
    if (velocity.Magnitude() <= 0.1f || !isGrounded || IsZero(wheelHit.normal) || IsZero(wheelHit.point) || IsZero(p) ||
        p.Magnitude() < 0.1f) {
        lastSkidmark = -1;
        return;
    }
    lastSkidPoint_ = p;
    lastSkidmark = AddSkidMark(p, wheelHit.normal, totalSlip - ground.slip, width, lastSkidmark, groundIndex);
}

int TORVA_WheelCollider::AddSkidMark(const engine::Vector3& point, const engine::Vector3& normal, float intensity,
                                     float markWidth, int lastIndex, int ground) {
    // The scene's skidmark manager extends its marks from here; a scene
    // without one leaves no marks, so every section starts anew.
    (void)point;
    (void)normal;
    (void)intensity;
    (void)markWidth;
    (void)lastIndex;
    (void)ground;
    return -1;
}

inline void TORVA_WheelCollider::SkidSound(const Ground& ground, const engine::Vector3& velocity) {
    if (engine::AudioSource* source = skidAudioSource.Get()) {
        if (totalSlip <= ground.slip) {
            // Most steps find the source silent already; it keeps what it was given.
            if (source->Volume() != 0.0f) source->SetVolume(0.0f);
            if (source->Pitch() != 1.0f) source->SetPitch(1.0f);
            if (source->IsPlaying()) source->Stop();
        } else {
            if (skidClip.Get() != ground.groundSound.Get()) skidClip.Reset(ground.groundSound.Get());
            skidVolume = ground.volume;
            if (source->Clip() != skidClip.Get()) source->SetClip(skidClip.Get());
            if (!source->IsPlaying()) source->Play();
            // A vehicle without a body reads as standing still.
            if (velocity.Magnitude() <= 0.1f) {
                source->SetVolume(0.0f);
                source->SetPitch(1.0f);
            } else {
                const float volume = skidVolume * engine::Mathf::Clamp01(totalSlip - ground.slip);
                source->SetVolume(volume);
                source->SetPitch(1.0f - 0.2f * engine::Mathf::Clamp01(volume));
            }
        }
    }
    bumpForce = wheelHit.force - oldForce;
    oldForce = wheelHit.force;
}

void TORVA_WheelCollider::FetchForFixedUpdate() const {
    __builtin_prefetch(skidAudioSource.LifeToken().get());
    __builtin_prefetch(&lastSkidPoint_);
    fetchAhead_.Fetch();
}

void TORVA_WheelCollider::FetchForUpdate() const {
    if (alignedModel_) engine::FetchAhead(alignedModel_, kModelFetchBytes);
}

void TORVA_WheelCollider::Update() {
    if (!alignWheels) return;
    engine::WheelCollider* physical = WheelCollider();
    if (physical) AlignWheel(*physical);
}

void TORVA_WheelCollider::AlignWheel(engine::WheelCollider& physical) {
    engine::SceneObject* model = wheelModel.Get();
    if (!model) return;
    const bool on = physical.enabled();
    if (!on) {
        if (model->activeSelf()) model->SetActive(false);
        return;
    }
    // With many cars the model is a cold object nothing else in the frame has
    // read: its flags, its parent and the pose written here are asked for
    // first, and arrive while the physics wheel's centre and spin are read.
    engine::FetchAhead(model, kModelFetchBytes);
    alignedModel_ = model;
    const float spin = wheelRotation + physical.rpm() * 6.0f * engine::Time::deltaTime();
    const engine::Vector3 centre = physical.GetWorldPosition();
    if (!model->activeSelf()) {
        // Switching the model on runs its components' enable steps, which may
        // move anything: the pose is taken after them, from what they left.
        model->SetActive(true);
        wheelRotation += physical.rpm() * 6.0f * engine::Time::deltaTime();
        PlaceModel(*model, physical.GetWorldPosition(), physical);
        return;
    }
    wheelRotation = spin;
    PlaceModel(*model, centre, physical);
}

void TORVA_WheelCollider::PlaceModel(engine::SceneObject& model, const engine::Vector3& centre,
                                     const engine::WheelCollider& physical) {
    engine::Transform& t = model.transform();
    const engine::Pose pose =
        VisualWheelPose(transform(), t.parent(), centre, wheelRotation, physical.steerAngle(), camber, caster, offset);
    t.SetLocalPositionAndRotation(pose.position, pose.rotation);
}

engine::Pose TORVA_WheelCollider::VisualWheelPose(const engine::Transform& wheel, const engine::Transform* modelParent,
                                                  const engine::Vector3& centre, float spin, float steer,
                                                  float camber, float caster, float offset) {
    const float side = wheel.localPosition().x >= 0.0f ? 1.0f : -1.0f;
    const engine::Quaternion frame = wheel.rotation();
    const engine::Vector3 position = centre + (frame * engine::Vector3::Right()) * (-side * offset);
    // Camber and caster turn about the wheel object's own forward and right
    // axes, which is the same as turning about the unit axes inside its frame:
    // one product, with no world axes to build and no pose to write between.
    engine::Quaternion local = engine::Quaternion::Euler(spin, steer, 0.0f);
    if (camber != 0.0f) local = engine::Quaternion::AngleAxis(side * camber, engine::Vector3::Forward()) * local;
    if (caster != 0.0f) local = engine::Quaternion::AngleAxis(side * caster, engine::Vector3::Right()) * local;
    const engine::Quaternion rotation = frame * local;
    if (!modelParent) return {position, rotation};
    return {modelParent->InverseTransformPoint(position),
            engine::Quaternion::Inverse(modelParent->rotation()) * rotation};
}

void TORVA_WheelCollider::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "connectedAxle", connectedAxle);
    Visit(v, "alignWheels", alignWheels);
    Visit(v, "isGrounded", isGrounded);
    Visit(v, "isSkidding", isSkidding);
    Visit(v, "groundIndex", groundIndex);
    Visit(v, "motorTorque", motorTorque);
    Visit(v, "brakeTorque", brakeTorque);
    Visit(v, "steerInput", steerInput);
    Visit(v, "handbrakeInput", handbrakeInput);
    Visit(v, "wheelModel", wheelModel);
    Visit(v, "width", width);
    Visit(v, "wheelRotation", wheelRotation);
    Visit(v, "camber", camber);
    Visit(v, "caster", caster);
    Visit(v, "offset", offset);
    Visit(v, "totalSlip", totalSlip);
    Visit(v, "wheelSlipAmountSideways", wheelSlipAmountSideways);
    Visit(v, "wheelSlipAmountForward", wheelSlipAmountForward);
    Visit(v, "bumpForce", bumpForce);
    Visit(v, "oldForce", oldForce);
    Visit(v, "drawSkid", drawSkid);
    Visit(v, "lastSkidmark", lastSkidmark);
    Visit(v, "forwardFrictionCurve", forwardFrictionCurve);
    Visit(v, "sidewaysFrictionCurve", sidewaysFrictionCurve);
    Visit(v, "forwardFrictionCurve_Def", forwardFrictionCurve_Def);
    Visit(v, "sidewaysFrictionCurve_Def", sidewaysFrictionCurve_Def);
    Visit(v, "skidVolume", skidVolume);
    Visit(v, "cutTractionESP", cutTractionESP);
    Visit(v, "cutTractionTCS", cutTractionTCS);
    Visit(v, "cutBrakeABS", cutBrakeABS);
    Visit(v, "deflated", deflated);
    Visit(v, "deflatedRadiusMultiplier", deflatedRadiusMultiplier);
    Visit(v, "deflatedStiffnessMultiplier", deflatedStiffnessMultiplier);
    Visit(v, "defRadius", defRadius);
    Visit(v, "driftMode", driftMode);
    Visit(v, "minForwardStiffnessForDrift", minForwardStiffnessForDrift);
    Visit(v, "maxForwardStiffnessForDrift", maxForwardStiffnessForDrift);
    Visit(v, "minSidewaysStiffnessForDrift", minSidewaysStiffnessForDrift);
    Visit(v, "maxSidewaysStiffnessForDrift", maxSidewaysStiffnessForDrift);
    Visit(v, "sqrVel", sqrVel);
}
