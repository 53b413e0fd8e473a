#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/core/Asset.h"
#include "platform/core/Object.h"
#include "platform/core/Reference.h"
#include "platform/math/AnimationCurve.h"
#include "vehicle/core/TORVA_Differential.h"

#include <string>
#include <vector>

// The global settings asset "TORVA_Settings": engine-wide overrides, the driving
// behaviour presets, controller and layer choices. Loaded once by name and shared;
// run-time changes (the settings widgets) live in memory only.
class TORVA_Settings : public engine::Asset {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Settings"; }
    const char* TypeName() const override { return TypeNameStatic(); }

    enum class MobileController { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

    // One driving behaviour preset, applied by the car controller to the
    // vehicle's stability, input, axles, wheels, gearbox and differential.
    struct BehaviorType {
        std::string behaviorName = "New Behavior";
        bool ABS = true;
        bool ESP = true;
        bool TCS = true;
        bool steeringHelper = true;
        bool tractionHelper = true;
        bool turnHelper = true;
        bool angularDragHelper = false;
        bool driftMode = false;
        // Multiplier of the steering input over speed (km/h): at most 1 and
        // falling, since nothing downstream of the curve limits the product.
        engine::AnimationCurve steeringCurve = engine::AnimationCurve::FromPoints(
            {{0.0f, 1.0f}, {50.0f, 0.5f}, {100.0f, 0.275f}, {150.0f, 0.15f}, {200.0f, 0.125f}});
        float steeringSensitivity = 1.0f; // kept for data; nothing reads it
        bool counterSteering = true;
        bool limitSteering = true;
        TORVA_Differential::DifferentialType differentialType = TORVA_Differential::DifferentialType::Open;
        float counterSteeringMinimum = 0.5f;
        float counterSteeringMaximum = 1.0f;
        float steeringSpeedMinimum = 0.5f;
        float steeringSpeedMaximum = 1.0f;
        float steeringHelperStrengthMinimum = 0.1f;
        float steeringHelperStrengthMaximum = 1.0f;
        float tractionHelperStrengthMinimum = 0.1f;
        float tractionHelperStrengthMaximum = 1.0f;
        float turnHelperStrengthMinimum = 0.1f;
        float turnHelperStrengthMaximum = 1.0f;
        float angularDrag = 0.1f;
        float angularDragHelperMinimum = 0.1f;
        float angularDragHelperMaximum = 1.0f;
        float antiRollMinimum = 1000.0f;
        float gearShiftingThreshold = 0.8f;
        float gearShiftingDelayMinimum = 0.15f; // s
        float gearShiftingDelayMaximum = 0.5f;  // s
        float forwardExtremumSlip_F = 0.4f;
        float forwardExtremumValue_F = 1.0f;
        float forwardAsymptoteSlip_F = 0.8f;
        float forwardAsymptoteValue_F = 0.5f;
        float forwardExtremumSlip_R = 0.4f;
        float forwardExtremumValue_R = 0.95f;
        float forwardAsymptoteSlip_R = 0.75f;
        float forwardAsymptoteValue_R = 0.5f;
        float sidewaysExtremumSlip_F = 0.4f;
        float sidewaysExtremumValue_F = 1.0f;
        float sidewaysAsymptoteSlip_F = 0.5f;
        float sidewaysAsymptoteValue_F = 0.75f;
        float sidewaysExtremumSlip_R = 0.4f;
        float sidewaysExtremumValue_R = 1.05f;
        float sidewaysAsymptoteSlip_R = 0.5f;
        float sidewaysAsymptoteValue_R = 0.8f;

        void Describe(engine::FieldVisitor& v);
    };

    // The shared asset, loaded on first use; null when it is missing.
    static TORVA_Settings* Instance();
    // The preset in use: null when presets are not overridden or the selected
    // index is outside the list. Valid until behaviorTypes changes size.
    BehaviorType* SelectedBehaviorType();

    bool multithreading = true;
    int behaviorSelectedIndex = 0;
    bool overrideFPS = true;
    bool overrideFixedTimeStep = true;
    float fixedTimeStep = 0.02f; // s
    bool overrideAutoSyncTransforms = true;
    bool autoSyncTransforms = true;
    float maxAngularVelocity = 6.0f; // kept for data; nothing reads it
    int maxFPS = 60;
    bool overrideBehavior = true;
    std::vector<BehaviorType> behaviorTypes;
    bool useFixedWheelColliders = true;
    bool autoReset = true; // kept for data; nothing reads it
    bool useTelemetry = false;
    bool useInputDebugger = false;
    bool useNewInputSystem = true;
    MobileController mobileController = MobileController::TouchScreen;
    bool mobileControllerEnabled = false;
    float gyroSensitivity = 2.5f;
    bool setLayers = true;
    std::string TORVALayer = "TORVA_Vehicle";
    std::string TORVAWheelColliderLayer = "TORVA_WheelCollider";
    std::string TORVADetachablePartLayer = "TORVA_DetachablePart";
    std::string TORVAPropLayer = "TORVA_Prop";
    bool useHeadLightsAsVertexLights = false;
    bool useBrakeLightsAsVertexLights = true;
    bool useReverseLightsAsVertexLights = true;
    bool useIndicatorLightsAsVertexLights = true;
    bool useOtherLightsAsVertexLights = true;
    // The default sound set that a vehicle's sound component takes when it is
    // reset ({"asset": "audio/EngineIdleOn"} in data); any may be missing.
    engine::ObjectRef<engine::AudioMixerGroup> audioMixer;
    engine::ObjectRef<engine::AudioClip> engineLowClipOn;
    engine::ObjectRef<engine::AudioClip> engineLowClipOff;
    engine::ObjectRef<engine::AudioClip> engineMedClipOn;
    engine::ObjectRef<engine::AudioClip> engineMedClipOff;
    engine::ObjectRef<engine::AudioClip> engineHighClipOn;
    engine::ObjectRef<engine::AudioClip> engineHighClipOff;
    engine::ObjectRef<engine::AudioClip> engineIdleClipOn;
    engine::ObjectRef<engine::AudioClip> engineIdleClipOff;
    engine::ObjectRef<engine::AudioClip> engineStartClip;
    engine::ObjectRef<engine::AudioClip> reversingClip;
    engine::ObjectRef<engine::AudioClip> windClip;
    engine::ObjectRef<engine::AudioClip> brakeClip;
    engine::ObjectRef<engine::AudioClip> wheelDeflateClip;
    engine::ObjectRef<engine::AudioClip> wheelInflateClip;
    engine::ObjectRef<engine::AudioClip> wheelFlatClip;
    engine::ObjectRef<engine::AudioClip> indicatorClip;
    engine::ObjectRef<engine::AudioClip> bumpClip;
    engine::ObjectRef<engine::AudioClip> NOSClip;
    engine::ObjectRef<engine::AudioClip> turboClip;
    std::vector<engine::ObjectRef<engine::AudioClip>> gearClips;
    std::vector<engine::ObjectRef<engine::AudioClip>> crashClips;
    std::vector<engine::ObjectRef<engine::AudioClip>> blowoutClip;
    std::vector<engine::ObjectRef<engine::AudioClip>> exhaustFlameClips;
    // Authoring tool state only.
    bool foldGeneralSettings = false;
    bool foldBehaviorSettings = false;
    bool foldControllerSettings = false;
    bool foldUISettings = false;
    bool foldWheelPhysics = false;
    bool foldOptimization = false;
    bool foldTagsAndLayers = false;
    bool foldExtensions = false;
    bool resourcesSettings = false;

    void Describe(engine::FieldVisitor& v) override;

private:
    static engine::Ref<TORVA_Settings> instance;
};
