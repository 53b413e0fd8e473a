/*
 * Loads the settings asset on first use, shares that one instance, and picks the behavior preset
 * in force. SelectedBehaviorType reads the override flag, the index and the preset list from the
 * same object that TORVA_SceneManager::SetBehavior writes to, so a new choice shows at the next
 * call. The two Describe methods give a field visitor the members by name, one for the asset and
 * one for a single preset.
 */
#include "vehicle/core/TORVA_Settings.h"

#include "platform/core/Assets.h"

// Starts empty and is filled by the first call to Instance that finds the asset.
engine::Ref<TORVA_Settings> TORVA_Settings::instance;

// A failed load leaves the reference empty, so this returns null and the next call tries the load
// again. Callers have to test the result.
TORVA_Settings* TORVA_Settings::Instance() {
    if (instance) return instance.Get();
    instance.Reset(engine::Assets::Load<TORVA_Settings>("TORVA_Settings"));
    return instance.Get();
}

// Null means that no preset applies, either because the override is off, even with a valid index,
// or because the index names no entry. With three presets, index 2 gives the third and index 3
// gives null. The pointer leads into the behaviorTypes vector: changes made through it alter the
// shared preset, and adding or removing presets can leave it dangling, so fetch it again instead
// of storing it.
TORVA_Settings::BehaviorType* TORVA_Settings::SelectedBehaviorType() {
    if (!overrideBehavior) return nullptr;
    // The index is set by widgets and by code; a stale one selects nothing.
    if (behaviorSelectedIndex < 0 || behaviorSelectedIndex >= static_cast<int>(behaviorTypes.size())) return nullptr;
    // The cast comes after the range test, so a negative index never turns into a huge unsigned
    // one.
    return &behaviorTypes[static_cast<std::size_t>(behaviorSelectedIndex)];
}

// Each string repeats its member's name exactly. A member added to the preset stays unknown to
// visitors until it gets a line here.
void TORVA_Settings::BehaviorType::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "behaviorName", behaviorName);
    Visit(v, "ABS", ABS);
    Visit(v, "ESP", ESP);
    Visit(v, "TCS", TCS);
    Visit(v, "steeringHelper", steeringHelper);
    Visit(v, "tractionHelper", tractionHelper);
    Visit(v, "turnHelper", turnHelper);
    Visit(v, "angularDragHelper", angularDragHelper);
    Visit(v, "driftMode", driftMode);
    Visit(v, "steeringCurve", steeringCurve);
    Visit(v, "steeringSensitivity", steeringSensitivity);
    Visit(v, "counterSteering", counterSteering);
    Visit(v, "limitSteering", limitSteering);
    Visit(v, "differentialType", differentialType);
    // The limits of a range are visited as separate values, and nothing here checks that a minimum
    // lies below its maximum.
    Visit(v, "counterSteeringMinimum", counterSteeringMinimum);
    Visit(v, "counterSteeringMaximum", counterSteeringMaximum);
    Visit(v, "steeringSpeedMinimum", steeringSpeedMinimum);
    Visit(v, "steeringSpeedMaximum", steeringSpeedMaximum);
    Visit(v, "steeringHelperStrengthMinimum", steeringHelperStrengthMinimum);
    Visit(v, "steeringHelperStrengthMaximum", steeringHelperStrengthMaximum);
    Visit(v, "tractionHelperStrengthMinimum", tractionHelperStrengthMinimum);
    Visit(v, "tractionHelperStrengthMaximum", tractionHelperStrengthMaximum);
    Visit(v, "turnHelperStrengthMinimum", turnHelperStrengthMinimum);
    Visit(v, "turnHelperStrengthMaximum", turnHelperStrengthMaximum);
    Visit(v, "angularDrag", angularDrag);
    Visit(v, "angularDragHelperMinimum", angularDragHelperMinimum);
    Visit(v, "angularDragHelperMaximum", angularDragHelperMaximum);
    Visit(v, "antiRollMinimum", antiRollMinimum);
    Visit(v, "gearShiftingThreshold", gearShiftingThreshold);
    Visit(v, "gearShiftingDelayMinimum", gearShiftingDelayMinimum);
    Visit(v, "gearShiftingDelayMaximum", gearShiftingDelayMaximum);
    // A friction curve is given by two points: the extremum, where grip peaks, and the asymptote,
    // the level it settles at for larger slip. Each point has a slip and a value, so a curve takes
    // four entries. Forward and sideways curves for both _F and _R make sixteen, and the suffix is
    // the only thing that tells the two sets apart.
    Visit(v, "forwardExtremumSlip_F", forwardExtremumSlip_F);
    Visit(v, "forwardExtremumValue_F", forwardExtremumValue_F);
    Visit(v, "forwardAsymptoteSlip_F", forwardAsymptoteSlip_F);
    Visit(v, "forwardAsymptoteValue_F", forwardAsymptoteValue_F);
    Visit(v, "forwardExtremumSlip_R", forwardExtremumSlip_R);
    Visit(v, "forwardExtremumValue_R", forwardExtremumValue_R);
    Visit(v, "forwardAsymptoteSlip_R", forwardAsymptoteSlip_R);
    Visit(v, "forwardAsymptoteValue_R", forwardAsymptoteValue_R);
    Visit(v, "sidewaysExtremumSlip_F", sidewaysExtremumSlip_F);
    Visit(v, "sidewaysExtremumValue_F", sidewaysExtremumValue_F);
    Visit(v, "sidewaysAsymptoteSlip_F", sidewaysAsymptoteSlip_F);
    Visit(v, "sidewaysAsymptoteValue_F", sidewaysAsymptoteValue_F);
    Visit(v, "sidewaysExtremumSlip_R", sidewaysExtremumSlip_R);
    Visit(v, "sidewaysExtremumValue_R", sidewaysExtremumValue_R);
    Visit(v, "sidewaysAsymptoteSlip_R", sidewaysAsymptoteSlip_R);
    Visit(v, "sidewaysAsymptoteValue_R", sidewaysAsymptoteValue_R);
}

// Values pass through unchecked, so range tests belong where a setting is used.
void TORVA_Settings::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    // When false, the scene manager skips its background-task test and reports multithreading as
    // unsupported.
    Visit(v, "multithreading", multithreading);
    // Visited before behaviorTypes, so a visitor that fills in values in this order sets the index
    // before the list it points into. SelectedBehaviorType therefore tests the range on each call.
    Visit(v, "behaviorSelectedIndex", behaviorSelectedIndex);
    // The override flags for frame rate, fixed step and transform sync decide whether the scene
    // manager uses the matching value. A maxFPS of 60 with overrideFPS false changes nothing. They
    // are read in its Awake, so a later edit has no effect on a manager that is already running.
    Visit(v, "overrideFPS", overrideFPS);
    Visit(v, "overrideFixedTimeStep", overrideFixedTimeStep);
    Visit(v, "fixedTimeStep", fixedTimeStep);
    Visit(v, "overrideAutoSyncTransforms", overrideAutoSyncTransforms);
    Visit(v, "autoSyncTransforms", autoSyncTransforms);
    Visit(v, "maxAngularVelocity", maxAngularVelocity);
    Visit(v, "maxFPS", maxFPS);
    // SetBehavior turns this on when it accepts an index.
    Visit(v, "overrideBehavior", overrideBehavior);
    // A preset is selected by its position, so inserting, removing or reordering entries changes
    // what a stored index means: after a removal at the front, index 2 selects what used to be
    // index 3.
    Visit(v, "behaviorTypes", behaviorTypes);
    Visit(v, "useFixedWheelColliders", useFixedWheelColliders);
    Visit(v, "autoReset", autoReset);
    Visit(v, "useTelemetry", useTelemetry);
    Visit(v, "useInputDebugger", useInputDebugger);
    Visit(v, "useNewInputSystem", useNewInputSystem);
    Visit(v, "mobileController", mobileController);
    Visit(v, "mobileControllerEnabled", mobileControllerEnabled);
    Visit(v, "gyroSensitivity", gyroSensitivity);
    Visit(v, "setLayers", setLayers);
    Visit(v, "TORVALayer", TORVALayer);
    Visit(v, "TORVAWheelColliderLayer", TORVAWheelColliderLayer);
    Visit(v, "TORVADetachablePartLayer", TORVADetachablePartLayer);
    Visit(v, "TORVAPropLayer", TORVAPropLayer);
    Visit(v, "useHeadLightsAsVertexLights", useHeadLightsAsVertexLights);
    Visit(v, "useBrakeLightsAsVertexLights", useBrakeLightsAsVertexLights);
    Visit(v, "useReverseLightsAsVertexLights", useReverseLightsAsVertexLights);
    Visit(v, "useIndicatorLightsAsVertexLights", useIndicatorLightsAsVertexLights);
    Visit(v, "useOtherLightsAsVertexLights", useOtherLightsAsVertexLights);
    Visit(v, "audioMixer", audioMixer);
    Visit(v, "engineLowClipOn", engineLowClipOn);
    Visit(v, "engineLowClipOff", engineLowClipOff);
    Visit(v, "engineMedClipOn", engineMedClipOn);
    Visit(v, "engineMedClipOff", engineMedClipOff);
    Visit(v, "engineHighClipOn", engineHighClipOn);
    Visit(v, "engineHighClipOff", engineHighClipOff);
    Visit(v, "engineIdleClipOn", engineIdleClipOn);
    Visit(v, "engineIdleClipOff", engineIdleClipOff);
    Visit(v, "engineStartClip", engineStartClip);
    Visit(v, "reversingClip", reversingClip);
    Visit(v, "windClip", windClip);
    Visit(v, "brakeClip", brakeClip);
    Visit(v, "wheelDeflateClip", wheelDeflateClip);
    Visit(v, "wheelInflateClip", wheelInflateClip);
    Visit(v, "wheelFlatClip", wheelFlatClip);
    Visit(v, "indicatorClip", indicatorClip);
    Visit(v, "bumpClip", bumpClip);
    Visit(v, "NOSClip", NOSClip);
    Visit(v, "turboClip", turboClip);
    Visit(v, "gearClips", gearClips);
    Visit(v, "crashClips", crashClips);
    Visit(v, "blowoutClip", blowoutClip);
    Visit(v, "exhaustFlameClips", exhaustFlameClips);
    // The fold flags go through the visitor like the other members, so a visitor that stores the
    // asset stores them too.
    Visit(v, "foldGeneralSettings", foldGeneralSettings);
    Visit(v, "foldBehaviorSettings", foldBehaviorSettings);
    Visit(v, "foldControllerSettings", foldControllerSettings);
    Visit(v, "foldUISettings", foldUISettings);
    Visit(v, "foldWheelPhysics", foldWheelPhysics);
    Visit(v, "foldOptimization", foldOptimization);
    Visit(v, "foldTagsAndLayers", foldTagsAndLayers);
    Visit(v, "foldExtensions", foldExtensions);
    Visit(v, "resourcesSettings", resourcesSettings);
}
