#pragma once
#include "platform/core/FetchAhead.h"
#include "platform/core/Reference.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Vector3.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/WheelFrictionCurve.h"
#include "vehicle/core/TORVA_Component.h"
#include "vehicle/core/TORVA_GroundMaterials.h"

#include <cstddef>
#include <cstdint>

namespace engine {
class AudioClip;
class AudioSource;
class Terrain;
} // namespace engine

class TORVA_Axle;
class TORVA_SceneManager;

// One wheel of the vehicle and the only writer of the physics wheel beside it.
// Each physics step it hands over the torques the axle and the driving aids
// left (after traction and brake cuts), finds the ground under the tyre (a
// terrain's texture layer included), shapes the friction from that ground,
// the handbrake, a flat tyre and drift, and lays skidmarks and plays the skid
// sound. Each frame it puts the visual model where the physics wheel is.
class TORVA_WheelCollider : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_WheelCollider"; }

    engine::ObjectRef<TORVA_Axle> connectedAxle; // set by the axle every physics step; none until then
    engine::WheelHit wheelHit;   // last ground contact
    bool alignWheels = true;     // move the visual model every frame
    bool isGrounded = false;     // touched ground in the last physics step
    bool isSkidding = false;     // totalSlip reached the ground's slip
    int groundIndex = 0;         // entry of the ground materials' frictions under the wheel
    float motorTorque = 0.0f;    // N*m accumulated during this step
    float brakeTorque = 0.0f;    // N*m accumulated during this step (brake and handbrake)
    float steerInput = 0.0f;     // kept for data; nothing reads it
    float handbrakeInput = 0.0f; // accumulated during this step; every 1000 N*m of a call counts 1
    // The visual wheel (authored); after start-up the pivot made for it, so it
    // spins about its drawn centre wherever the model's own origin is.
    engine::ObjectRef<engine::SceneObject> wheelModel;
    float width = 0.25f;         // m, tyre width for skidmarks
    float wheelRotation = 0.0f;  // degrees, accumulated visual spin
    float camber = 0.0f;         // degrees, visual
    float caster = 0.0f;         // degrees, visual
    float offset = 0.0f;         // m, visual sideways offset of the model (inwards)
    float totalSlip = 0.0f;      // smoothed mean of |forward| and |sideways| slip
    float wheelSlipAmountSideways = 0.0f; // smoothed
    float wheelSlipAmountForward = 0.0f;  // smoothed
    float bumpForce = 0.0f;      // N, change of the contact force since the last step
    float oldForce = 0.0f;       // N, contact force of the last step
    bool drawSkid = true;
    int lastSkidmark = -1;       // last skidmark section, -1 while not marking
    engine::WheelFrictionCurve forwardFrictionCurve;  // current curves, given to the physics wheel
    engine::WheelFrictionCurve sidewaysFrictionCurve;
    engine::WheelFrictionCurve forwardFrictionCurve_Def;  // reference curves (presets, drift)
    engine::WheelFrictionCurve sidewaysFrictionCurve_Def;
    engine::Ref<engine::AudioSource> skidAudioSource; // made at start-up on the vehicle root
    engine::Ref<engine::AudioClip> skidClip;          // clip of the current ground
    float skidVolume = 0.0f;
    float cutTractionESP = 0.0f; // requested for this step only
    float cutTractionTCS = 0.0f;
    float cutBrakeABS = 0.0f;
    bool deflated = false;
    float deflatedRadiusMultiplier = 0.8f;
    float deflatedStiffnessMultiplier = 0.5f;
    float defRadius = -1.0f;     // m, the tyre's full radius; -1 until first needed
    bool driftMode = false;      // adapt the curves to the vehicle's sideways speed
    float minForwardStiffnessForDrift = 0.75f;
    float maxForwardStiffnessForDrift = 1.25f;
    float minSidewaysStiffnessForDrift = 0.45f;
    float maxSidewaysStiffnessForDrift = 1.0f;
    float sqrVel = 0.0f;         // smoothed drift measure

    // The physics wheel on the same object.
    engine::WheelCollider* WheelCollider() const {
        // Read a dozen times a step by the wheel, its axle and the differential:
        // the remembered wheel comes back without the search's register saving.
        if (engine::WheelCollider* known = _wheelCollider.Get()) return known;
        return FindWheelCollider();
    }

    // Accumulate for this step; ignored while the physics wheel is disabled.
    void AddMotorTorque(float torque) {
        if (const engine::WheelCollider* physical = WheelCollider(); physical && physical->enabled()) motorTorque += torque;
    }
    void AddBrakeTorque(float torque) {
        if (const engine::WheelCollider* physical = WheelCollider(); physical && physical->enabled()) brakeTorque += torque;
    }
    void AddHandbrakeTorque(float torque);
    // Steer angle from the axle (degrees), shared out by fixed Ackermann factors.
    void ApplySteering(float steering);
    // Cuts for the current step (0 none); ignored while the physics wheel is disabled.
    void CutTractionESP(float amount);
    void CutTractionTCS(float amount);
    void CutBrakeABS(float amount);
    // Both store the curve as current and reference; the ground sets the stiffness.
    void SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue);
    void SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue);
    // Flat tyre on and off.
    void Deflate();
    void Inflate();
    // A new tyre of `radius` m (a wheel swap): it becomes the full radius, and
    // a flat tyre stays flat on it.
    void FitRadius(float radius);
    // Position in the terrain's splat-map grid (x and z; y is 0). Not clamped.
    static engine::Vector3 ConvertToSplatMapCoordinate(const engine::Terrain& terrain, const engine::Vector3& position);
    // The visual wheel's pose relative to `modelParent` (the world when null),
    // for a wheel object `wheel` whose physics wheel centre is `centre`: moved
    // `offset` inwards along the wheel's right axis, turned by the wheel's
    // rotation, then by `spin` about its axle and `steer` about its up axis, then
    // by camber about the wheel's forward axis and caster about its right axis
    // (both mirrored on the left-hand side, local x < 0). Angles in degrees.
    static engine::Pose VisualWheelPose(const engine::Transform& wheel, const engine::Transform* modelParent,
                                        const engine::Vector3& centre, float spin, float steer, float camber,
                                        float caster, float offset);
    void Reload() override;

    // Where the last skidmark point was placed: the contact moved ahead by one
    // physics step of the body's motion.
    const engine::Vector3& lastSkidPoint() const { return lastSkidPoint_; }

    // Notes in `slot` .. `slot + 4` of another part's fetch list what reading
    // this wheel's rotation reads: the wheel's and its object's flags, the
    // physics wheel, its handle and the handle's record.
    template <std::size_t N>
    void NoteLinesForRpm(engine::FetchList<N>& list, std::size_t slot) const {
        list.Note(slot, this, 128);
        list.Note(slot + 1, &sceneObject(), 128);
        const engine::WheelCollider* physical = WheelCollider();
        list.Note(slot + 2, physical, 128);
        list.Note(slot + 3, _wheelCollider.LifeToken().get(), sizeof(engine::ObjectLife));
        list.Note(slot + 4, &_wheelCollider, sizeof(_wheelCollider));
    }

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    // Asks for the skid sound's source, which the physics step reads, and the
    // wheel's own last line, past what the walk asks for of a component.
    void FetchForFixedUpdate() const;
    // Asks for the wheel model's lines its alignment reads.
    void FetchForUpdate() const;
    void Describe(engine::FieldVisitor& v) override;

private:
    using Ground = TORVA_GroundMaterials::GroundMaterialFrictions;

    // The parts of the physics step, in their order. Each runs once a step
    // from FixedUpdate and is built into it, so the step's values stay in
    // registers from one part to the next.
    [[gnu::always_inline]] void Torque(engine::WheelCollider& physical);
    [[gnu::always_inline]] void Brake(engine::WheelCollider& physical);
    // Returns the ground materials when it read them (null when the wheel is
    // off the ground or the asset is missing), for CurrentGround to reuse.
    [[gnu::always_inline]] const TORVA_GroundMaterials* GroundLookup(const engine::WheelCollider& physical);
    // Entry `groundIndex` of the frictions, or a neutral ground when the list
    // cannot serve it (an authoring error, reported once). `known` is the
    // asset the ground look-up of this step already read, if any.
    [[gnu::always_inline]] const Ground& CurrentGround(const TORVA_GroundMaterials* known);
    [[gnu::always_inline]] void Friction(engine::WheelCollider& physical, const Ground& ground);
    [[gnu::always_inline]] engine::Vector3 BodyVelocity();
    // `velocity` is the body's, read only while the wheel skids (zero otherwise
    // and without a body).
    [[gnu::always_inline]] void Skidmarks(const Ground& ground, const engine::Vector3& velocity);
    [[gnu::always_inline]] void SkidSound(const Ground& ground, const engine::Vector3& velocity);

    // Rarer work of the step, kept out of its own code.
    void TerrainLookup(const TORVA_GroundMaterials& materials, const engine::PhysicMaterial* material);
    void Drift();
    [[gnu::noinline, gnu::cold]] void ReportNoGrounds();
    [[gnu::noinline, gnu::cold]] void ReportBadIndex();
    // The scene's skidmark builder takes a point from here; -1 while the scene has none.
    int AddSkidMark(const engine::Vector3& point, const engine::Vector3& normal, float intensity, float markWidth,
                    int lastIndex, int ground);

    void AlignWheel(engine::WheelCollider& physical);
    // Writes the model's pose for the physics wheel centre `centre`.
    void PlaceModel(engine::SceneObject& model, const engine::Vector3& centre, const engine::WheelCollider& physical);
    // The model's lines the frame reads: its flags, its transform's parent and
    // stamp, and its local pose.
    static constexpr std::size_t kModelFetchBytes = 192;
    void CreatePivot();
    TORVA_SceneManager* SceneManager();

    [[gnu::noinline]] engine::WheelCollider* FindWheelCollider() const;

    mutable engine::Ref<engine::WheelCollider> _wheelCollider;
    // The model aligned last frame, for the frame walk to ask for ahead of
    // this wheel's turn: only ever fetched, never read, so one that is gone
    // or replaced meanwhile costs a useless request.
    const engine::SceneObject* alignedModel_ = nullptr;
    // The skid sound's source and its clip's handle record.
    engine::FetchList<2> fetchAhead_;
    engine::Ref<TORVA_SceneManager> sceneManager_;
    engine::Vector3 lastSkidPoint_;
    bool reportedNoGrounds_ = false;
    bool reportedBadIndex_ = false;
    bool reportedShortSplatmap_ = false;
};
