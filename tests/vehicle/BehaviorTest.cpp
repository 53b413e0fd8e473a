// The settings asset, its authored presets and how a preset is applied.
#include "VehicleFixture.h"

#include "platform/core/JsonWriter.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_SceneManager.h"
#include "vehicle/core/TORVA_Stability.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <string>

namespace {

using Behavior = TORVA_Settings::BehaviorType;
using Differential = TORVA_Differential::DifferentialType;

// Checks the shared settings object, the behaviour presets stored in it, and the path a preset
// takes into a vehicle. The first tests compare the loaded presets with their JSON source and pin
// down which selections count as none. SetBehavior then stores an index and raises an event, and
// the last tests step whole frames to see the chosen preset arrive in the stability, differential,
// gearbox, axle, input and wheel components. The tests write to the one settings instance, so a
// preset must be edited and selected before the physics step that is meant to apply it.
std::set<std::string> KeysOf(const nlohmann::ordered_json& object) {
    std::set<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.insert(it.key());
    return keys;
}

// A steering curve a player can use: a multiplier of the input that starts at
// 1 and falls (or stays) with speed, never above 1 nor below 0.
void ExpectSteeringMultiplier(const engine::AnimationCurve& curve) {
    // The value at standstill doubles as the first baseline, so the first pass of the loop
    // compares the curve with itself. Steps of 2.5 are exact in binary, so the loop does reach 300
    // and takes 121 samples.
    float previous = curve.Evaluate(0.0f);
    EXPECT_FLOAT_EQ(previous, 1.0f);
    for (float kmh = 0.0f; kmh <= 300.0f; kmh += 2.5f) {
        const float v = curve.Evaluate(kmh);
        // The small slack lets a flat stretch pass despite rounding. Starting at 1 and not rising
        // also keeps the curve from exceeding 1, which is why no upper bound is tested.
        EXPECT_LE(v, previous + 1e-6f) << kmh << " km/h";
        // Strictly positive: a curve that reaches 0 at high speed would leave the player no
        // steering at all.
        EXPECT_GT(v, 0.0f) << kmh << " km/h";
        previous = v;
    }
}

} // namespace

TEST_F(VehicleFixture, SettingsAssetIsLoadedOnceAndShared) {
    TORVA_Settings* settings = TORVA_Settings::Instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings, engine::Assets::Load<TORVA_Settings>("TORVA_Settings"));
    EXPECT_EQ(settings, TORVA_Settings::Instance());
    EXPECT_FLOAT_EQ(settings->fixedTimeStep, 0.02f);
    EXPECT_EQ(settings->TORVALayer, "TORVA_Vehicle");
    engine::Assets::UnloadAll(); // the cache notices the asset is gone and loads it again
    TORVA_Settings* again = TORVA_Settings::Instance();
    ASSERT_NE(again, nullptr);
    // The new object is asked whether it is alive instead of being compared with the old pointer,
    // because a fresh object could be given the same address.
    EXPECT_TRUE(again->IsAlive());
}

TEST_F(VehicleFixture, AuthoredPresetsAreCompleteAndPlayable) {
    // The source JSON is read directly because the loaded object cannot show whether a value was
    // authored or came from a default.
    std::ifstream file(std::string(TORVA_SOURCE_ASSETS_DIR) + "/TORVA_Settings.json");
    ASSERT_TRUE(file);
    const auto json = nlohmann::ordered_json::parse(file);
    Behavior fresh;
    engine::JsonWriter writer;
    fresh.Describe(writer);
    // The reference key set comes from a default preset describing itself. A field added to that
    // description therefore fails this test until each authored preset has it too, and a stray key
    // in the JSON fails the set comparison as well.
    const std::set<std::string> every = KeysOf(writer.Result());

    const TORVA_Settings* settings = TORVA_Settings::Instance();
    ASSERT_NE(settings, nullptr);
    // Must be fatal: the loop below uses one index for both the JSON array and the loaded presets.
    ASSERT_EQ(json["behaviorTypes"].size(), settings->behaviorTypes.size());
    std::set<std::string> names;
    for (std::size_t i = 0; i < settings->behaviorTypes.size(); ++i) {
        const Behavior& b = settings->behaviorTypes[i];
        SCOPED_TRACE(b.behaviorName);
        names.insert(b.behaviorName);
        EXPECT_EQ(KeysOf(json["behaviorTypes"][i]), every); // nothing left to a default
        ExpectSteeringMultiplier(b.steeringCurve);
        // An enum can hold a number that matches none of its enumerators, so the range is checked
        // on the integer.
        EXPECT_GE(static_cast<int>(b.differentialType), 0);
        EXPECT_LE(static_cast<int>(b.differentialType), 3);
        // Pairs of lower and upper bounds. Only the first is spelled std::pair, which fixes the
        // element type for the rest. Since the lower bound must be positive and not above the
        // upper one, the upper one is positive too; equal bounds are allowed and pin the value.
        for (auto [lo, hi] : {std::pair{b.counterSteeringMinimum, b.counterSteeringMaximum},
                              {b.steeringSpeedMinimum, b.steeringSpeedMaximum},
                              {b.steeringHelperStrengthMinimum, b.steeringHelperStrengthMaximum},
                              {b.tractionHelperStrengthMinimum, b.tractionHelperStrengthMaximum},
                              {b.turnHelperStrengthMinimum, b.turnHelperStrengthMaximum},
                              {b.angularDragHelperMinimum, b.angularDragHelperMaximum},
                              {b.gearShiftingDelayMinimum, b.gearShiftingDelayMaximum}}) {
            EXPECT_GT(lo, 0.0f);
            EXPECT_LE(lo, hi);
        }
        for (float slip : {b.forwardExtremumSlip_F, b.forwardExtremumSlip_R, b.sidewaysExtremumSlip_F,
                           b.sidewaysExtremumSlip_R})
            EXPECT_GT(slip, 0.0f);
        // On a friction curve the peak grip must come at a smaller slip than the sliding tail, so
        // equal slips are refused as well.
        EXPECT_LT(b.forwardExtremumSlip_F, b.forwardAsymptoteSlip_F);
        EXPECT_LT(b.forwardExtremumSlip_R, b.forwardAsymptoteSlip_R);
        EXPECT_LT(b.sidewaysExtremumSlip_F, b.sidewaysAsymptoteSlip_F);
        EXPECT_LT(b.sidewaysExtremumSlip_R, b.sidewaysAsymptoteSlip_R);
        EXPECT_GT(b.gearShiftingThreshold, 0.0f);
        EXPECT_LE(b.gearShiftingThreshold, 1.0f);
    }
    // A set counts a name as 0 or 1, so this tests presence only and further presets may be added.
    // It also ensures that the loop below really meets a Drift preset.
    for (const char* wanted : {"Realistic", "Sporty", "Arcade", "Drift"}) EXPECT_EQ(names.count(wanted), 1u) << wanted;
    for (const Behavior& b : settings->behaviorTypes) {
        if (b.behaviorName == "Drift") {
            EXPECT_TRUE(b.driftMode);
        }
    }
    // The shipped asset selects one of its presets.
    EXPECT_TRUE(json["overrideBehavior"].get<bool>());
    // Taken from the file, not from the loaded settings, whose index other tests overwrite.
    EXPECT_LT(json["behaviorSelectedIndex"].get<int>(), static_cast<int>(settings->behaviorTypes.size()));
    EXPECT_GE(json["behaviorSelectedIndex"].get<int>(), 0);
    // A preset added at run time starts as a usable multiplier too.
    ExpectSteeringMultiplier(fresh.steeringCurve);
}

TEST_F(VehicleFixture, SelectedPresetIsNoneWhenNotOverriddenOrOutOfRange) {
    TORVA_Settings* settings = TORVA_Settings::Instance();
    ASSERT_GE(settings->behaviorTypes.size(), 2u);
    const int count = static_cast<int>(settings->behaviorTypes.size());
    settings->overrideBehavior = true;
    settings->behaviorSelectedIndex = 1;
    // Comparing addresses shows that the caller gets the stored preset itself, not a copy, so
    // edits through the pointer reach the settings.
    EXPECT_EQ(settings->SelectedBehaviorType(), &settings->behaviorTypes[1]);
    // Covers both sides of the range; count is the first index past the end. With four presets the
    // refused values are -1, 4 and 9.
    for (int bad : {-1, count, count + 5}) {
        SCOPED_TRACE(bad);
        settings->behaviorSelectedIndex = bad;
        EXPECT_EQ(settings->SelectedBehaviorType(), nullptr);
    }
    // Back to a valid index, so that the cleared override alone explains the null result.
    settings->behaviorSelectedIndex = 1;
    settings->overrideBehavior = false;
    EXPECT_EQ(settings->SelectedBehaviorType(), nullptr);
}

TEST_F(VehicleFixture, SetBehaviorSelectsAPresetAndRefusesAnIndexOutsideThem) {
    TORVA_Settings* settings = TORVA_Settings::Instance();
    int raised = 0;
    // The handler captures a local counter by reference, so it has to be unsubscribed before the
    // test returns.
    const auto id = TORVA_Events::OnBehaviorChanged.Subscribe([&] { ++raised; });
    TORVA_SceneManager* registry = TORVA_SceneManager::Instance();
    registry->SetBehavior(2);
    EXPECT_TRUE(settings->overrideBehavior);
    EXPECT_EQ(settings->behaviorSelectedIndex, 2);
    EXPECT_EQ(raised, 1);

    const int count = static_cast<int>(settings->behaviorTypes.size());
    for (int bad : {-1, count}) {
        SCOPED_TRACE(bad);
        // Cleared on each pass so that the single expected error belongs to this index alone.
        engine::Log::ClearTail();
        registry->SetBehavior(bad);
        // A refused index leaves the earlier selection of 2 in place and raises no event, so
        // vehicles are not retuned for nothing.
        EXPECT_EQ(settings->behaviorSelectedIndex, 2);
        EXPECT_EQ(raised, 1);
        EXPECT_EQ(engine::Log::ErrorCount(), 1u);
    }
    TORVA_Events::OnBehaviorChanged.Unsubscribe(id);
}

namespace {

// Selects preset 0 before any car exists, because a vehicle takes up the current selection when it
// is enabled. The preset pointer refers into the settings' own vector: writes through it change
// the shared settings, and growing the vector could leave it dangling.
class BehaviorApplication : public VehicleFixture {
protected:
    void SetUp() override {
        VehicleFixture::SetUp();
        settings = TORVA_Settings::Instance();
        ASSERT_NE(settings, nullptr);
        settings->overrideBehavior = true;
        settings->behaviorSelectedIndex = 0;
        preset = &settings->behaviorTypes[0];
    }
    // A vehicle with every part a preset touches.
    Car BuildTunableCar() {
        // Each call overwrites the stability member, so with two cars it refers to the one built
        // last.
        Car car = BuildCar();
        stability = AddChild<TORVA_Stability>(car.root, "Stability");
        return car;
    }
    TORVA_Settings* settings = nullptr;
    Behavior* preset = nullptr;
    TORVA_Stability* stability = nullptr;
};

} // namespace

// Switches, types and curves replace the vehicle's value, while a minimum or maximum only bounds
// it. The values are chosen to differ from what the vehicle starts with, so a field that is not
// applied shows up.
TEST_F(BehaviorApplication, PresetIsAppliedAfterThePhysicsStepAndClampsTheVehiclesOwnValues) {
    *preset = Behavior{};
    preset->ABS = false;
    preset->turnHelper = false;
    preset->driftMode = true;
    preset->differentialType = Differential::FullLocked;
    preset->steeringHelperStrengthMinimum = 0.3f; // raises the default 0.1
    preset->tractionHelperStrengthMaximum = 0.05f; // below its minimum 0.1: ends at the maximum
    preset->angularDrag = 0.42f;
    preset->antiRollMinimum = 1000.0f;
    preset->steeringSpeedMinimum = 1.5f;
    preset->steeringSpeedMaximum = 2.0f;
    preset->gearShiftingThreshold = 0.7f;
    preset->gearShiftingDelayMinimum = 0.3f;
    preset->counterSteeringMaximum = 0.4f;
    preset->limitSteering = false;
    preset->steeringCurve = engine::AnimationCurve::FromPoints({{0.0f, 1.0f}, {100.0f, 0.5f}});
    // Front and rear get different numbers so that a mix-up of the axles cannot pass.
    preset->forwardExtremumValue_F = 1.11f;
    preset->forwardExtremumValue_R = 0.77f;
    preset->sidewaysAsymptoteValue_F = 0.66f;
    preset->sidewaysAsymptoteValue_R = 0.55f;

    Car car = BuildTunableCar();
    car.rear->antirollForce = 3000.0f; // already above the preset's minimum
    // Above the maximum that the default preset carries, so it must come down to 1, even though
    // the helper itself is switched off.
    stability->turnHelperStrength = 5.0f;
    car.input->throttleInput = 0.8f;
    FrameWithoutPhysics();
    EXPECT_TRUE(stability->ABS); // nothing yet: the preset waits for a physics step
    EXPECT_EQ(car.differential->differentialType, Differential::Limited);

    Frame();
    EXPECT_FALSE(stability->ABS);
    EXPECT_FALSE(stability->turnHelper);
    EXPECT_FLOAT_EQ(stability->steerHelperStrength, 0.3f);
    EXPECT_FLOAT_EQ(stability->tractionHelperStrength, 0.05f);
    EXPECT_FLOAT_EQ(stability->turnHelperStrength, 1.0f);
    EXPECT_FLOAT_EQ(stability->angularDragHelperStrength, 0.1f);
    EXPECT_FLOAT_EQ(car.body->angularDrag(), 0.42f);
    EXPECT_EQ(car.differential->differentialType, Differential::FullLocked);
    EXPECT_FLOAT_EQ(car.gearbox->shiftThreshold, 0.7f);
    EXPECT_FLOAT_EQ(car.gearbox->shiftingTime, 0.3f);
    // The minimum of 1000 lifts the front bar but does not pull the rear one down from 3000.
    EXPECT_FLOAT_EQ(car.front->antirollForce, 1000.0f);
    EXPECT_FLOAT_EQ(car.rear->antirollForce, 3000.0f);
    EXPECT_FLOAT_EQ(car.front->steerSpeed, 1.5f);
    EXPECT_FALSE(car.input->steeringLimiter);
    EXPECT_FLOAT_EQ(car.input->counterSteerFactor, 0.4f); // 0.5 is not below 0.5, but above 0.4
    EXPECT_FLOAT_EQ(car.input->steeringCurve.Evaluate(100.0f), 0.5f);
    EXPECT_EQ(car.input->throttleInput, 0.0f); // the input component starts over
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TORVA_WheelCollider* w = car.wheels[i];
        EXPECT_TRUE(w->driftMode);
        // Wheels 0 and 1 belong to the front axle, 2 and 3 to the rear.
        const bool front = i < 2;
        EXPECT_FLOAT_EQ(w->forwardFrictionCurve_Def.extremumValue, front ? 1.11f : 0.77f);
        EXPECT_FLOAT_EQ(w->sidewaysFrictionCurve_Def.asymptoteValue, front ? 0.66f : 0.55f);
        EXPECT_FLOAT_EQ(w->forwardFrictionCurve.extremumValue, w->forwardFrictionCurve_Def.extremumValue);
    }
}

TEST_F(BehaviorApplication, ChangingThePresetRetunesEveryVehicleExceptIneffectiveOnes) {
    ASSERT_GE(settings->behaviorTypes.size(), 2u);
    // Preset 1 gets Direct and preset 0 gets Open, which leaves Limited free as a marker for a
    // differential no preset has touched.
    settings->behaviorTypes[1].differentialType = Differential::Direct;
    settings->behaviorTypes[1].gearShiftingThreshold = 0.6f;
    preset->differentialType = Differential::Open;
    Car tuned = BuildTunableCar();
    Car own = BuildTunableCar();
    own.controller->ineffectiveBehavior = true; // set after its enable step: the first preset still lands
    Frame();
    EXPECT_EQ(tuned.differential->differentialType, Differential::Open);
    // Written only after the first preset has landed, which would otherwise overwrite it. Neither
    // value matches preset 1, so their survival shows that the change skipped this car.
    own.differential->differentialType = Differential::Limited;
    own.gearbox->shiftThreshold = 0.95f;

    TORVA_SceneManager::Instance()->SetBehavior(1);
    Frame();
    EXPECT_EQ(tuned.differential->differentialType, Differential::Direct);
    EXPECT_FLOAT_EQ(tuned.gearbox->shiftThreshold, 0.6f);
    EXPECT_EQ(own.differential->differentialType, Differential::Limited);
    EXPECT_FLOAT_EQ(own.gearbox->shiftThreshold, 0.95f);

    // A switched-off vehicle no longer listens.
    tuned.controller->SetEnabled(false);
    // Preset 0 would turn this into Open, so Limited surviving the frame proves that the event had
    // no effect.
    tuned.differential->differentialType = Differential::Limited;
    TORVA_SceneManager::Instance()->SetBehavior(0);
    Frame();
    EXPECT_EQ(tuned.differential->differentialType, Differential::Limited);
}
