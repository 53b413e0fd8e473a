// The gearbox on a hand-built vehicle: commands, timed shifts, the automatic
// and selector rules, ratio presets and its torque output.
#include "VehicleFixture.h"

#include <vector>

namespace {

using Transmission = TORVA_Gearbox::TransmissionType;
using Selector = TORVA_Gearbox::SemiAutomaticDNRPGear;

// Commands are called straight on the gearbox, and Frame() then lets the timed work run. With the
// fixture's step of 0.02 s, the default shifting time of 0.2 s makes ten frames, and the frame
// counts in the tests rest on that. Gears are counted from zero: currentGear 0 is first gear, 5
// the last of the six default ratios. Reverse and neutral are flags beside that index, not gears
// of their own.
class GearboxTest : public VehicleFixture {
protected:
    // A root with only a gearbox: the snapshot values the gearbox reads are set
    // by hand (Drive), since nothing else writes them.
    void SetUp() override {
        // Must come first: it creates the engine that the scene objects and Frame() need.
        VehicleFixture::SetUp();
        root = Child(nullptr, "Car");
        car = root->AddComponent<TORVA_CarController>();
        gearbox = AddChild<TORVA_Gearbox>(root, "Gearbox");
        // Manual keeps the automatic rule from starting shifts of its own; tests of that rule
        // choose another type themselves.
        gearbox->transmissionType = Transmission::Manual;
        Frame();
    }
    // The gearbox reads the snapshot in its physics step, which runs before the
    // car controller's frame; so values set here are the ones it sees.
    void Drive(float rpm, float speed, int frames = 1, float maximumSpeed = 240.0f) {
        // The values are written again before each frame, so whatever a frame leaves in the
        // snapshot, the next physics step still starts from the given ones.
        for (int i = 0; i < frames; ++i) {
            car->engineRPM = rpm;
            car->speed = speed;
            car->wheelRPM2Speed = speed;
            car->maximumSpeed = maximumSpeed;
            Frame();
        }
    }
    // Frames until the running shift completes (at most `limit`).
    int FramesUntilShifted(int limit = 200) {
        // Counts from 1, so a shift ending in the first frame gives 1 and a fresh 0.2 s shift
        // gives 10. With no shift running it still spends one frame and returns 1.
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (!gearbox->shiftingNow) return i;
        }
        // Still shifting after `limit` frames; no real count can be negative.
        return -1;
    }

    engine::SceneObject* root = nullptr;
    TORVA_CarController* car = nullptr;
    TORVA_Gearbox* gearbox = nullptr;
};

} // namespace

TEST_F(GearboxTest, TimedShiftRunsInNeutralForShiftingTimeAndIgnoresRequests) {
    // The loop below depends on this default: 0.2 s / 0.02 s = 10 frames, nine still shifting and
    // the tenth completing.
    ASSERT_EQ(gearbox->shiftingTime, 0.2f);
    gearbox->ShiftUp();
    EXPECT_TRUE(gearbox->shiftingNow);
    EXPECT_TRUE(gearbox->neutralGearEngaged);
    // The index does not move when the shift starts; the target is taken over only on completion.
    EXPECT_EQ(gearbox->currentGear, 0);
    for (int i = 1; i < 10; ++i) {
        SCOPED_TRACE(i);
        Frame();
        gearbox->ShiftUp(); // ignored, not queued
        EXPECT_TRUE(gearbox->shiftingNow);
        EXPECT_EQ(gearbox->gearInput, 0.0f);
        EXPECT_TRUE(car->shiftingNow);
    }
    Frame(); // 0.2 s
    EXPECT_FALSE(gearbox->shiftingNow);
    EXPECT_FALSE(gearbox->neutralGearEngaged);
    // Nine more requests came in during the shift. Had one been queued, the gear would go past 1
    // here or in the 60 frames below.
    EXPECT_EQ(gearbox->currentGear, 1);
    // Not a time stamp: completion sets it to 1 s and it counts down from there.
    EXPECT_EQ(gearbox->lastTimeShifted, 1.0f);
    // 60 frames are 1.2 s, longer than the countdown, so this also shows that it stops at exactly
    // zero.
    Frame(60);
    EXPECT_EQ(gearbox->currentGear, 1);
    EXPECT_EQ(gearbox->gearInput, 1.0f);
    EXPECT_EQ(gearbox->lastTimeShifted, 0.0f);
}

// The speed limit for reverse is inclusive: 21 km/h is refused without starting a shift, 20 km/h
// is accepted.
TEST_F(GearboxTest, ShiftDownFromFirstGearEngagesReverseOnlyWhenSlow) {
    Drive(1000.0f, 21.0f);
    gearbox->ShiftDown();
    EXPECT_FALSE(gearbox->shiftingNow);
    EXPECT_FALSE(gearbox->reverseGearEngaged);

    Drive(1000.0f, 20.0f);
    gearbox->ShiftDown();
    EXPECT_TRUE(gearbox->shiftingNow);
    EXPECT_EQ(FramesUntilShifted(), 10);
    EXPECT_TRUE(gearbox->reverseGearEngaged);
    EXPECT_FALSE(gearbox->neutralGearEngaged);
    // Reverse keeps index 0 and is told from first gear by its flag alone.
    EXPECT_EQ(gearbox->currentGear, 0);
    Frame();
    EXPECT_EQ(car->direction, -1);
    EXPECT_TRUE(car->reversingNow);

    // Up from reverse goes to first gear, not to neutral.
    gearbox->ShiftUp();
    // The flag falls as soon as the shift begins, not when it completes.
    EXPECT_FALSE(gearbox->reverseGearEngaged);
    FramesUntilShifted();
    EXPECT_EQ(gearbox->currentGear, 0);
    EXPECT_FALSE(gearbox->reverseGearEngaged);
    EXPECT_FALSE(gearbox->neutralGearEngaged);
    // One more frame lets the car controller take over the new direction.
    Frame();
    EXPECT_EQ(car->direction, 1);
}

TEST_F(GearboxTest, ShiftUpInTheLastGearOnlyClearsReverseAndNeutral) {
    // OverrideGear sets index and reverse flag at once, without a timed shift. Index 5 is the last
    // gear, so only the reverse flag can make the next ShiftUp start a shift.
    gearbox->OverrideGear(5, true);
    gearbox->neutralGearEngaged = true;
    gearbox->ShiftUp(); // in reverse: towards first gear
    FramesUntilShifted();
    // Back to the last gear, this time without reverse, since the shift before led away from it.
    gearbox->OverrideGear(5, false);
    gearbox->neutralGearEngaged = true;
    gearbox->ShiftUp();
    // There is no higher gear to move to, so neutral is cleared at once and no timed shift starts.
    EXPECT_FALSE(gearbox->shiftingNow);
    EXPECT_FALSE(gearbox->neutralGearEngaged);
    EXPECT_EQ(gearbox->currentGear, 5);
}

TEST_F(GearboxTest, NeutralAndGearCommandsAndTheOverride) {
    gearbox->OverrideGear(3, false);
    // Neutral is immediate, unlike ShiftToGear and ShiftTo: the index drops from 3 to 0 with no
    // shift running.
    gearbox->ShiftToN();
    EXPECT_EQ(gearbox->currentGear, 0);
    EXPECT_TRUE(gearbox->neutralGearEngaged);
    EXPECT_FALSE(gearbox->shiftingNow);
    Frame();
    EXPECT_EQ(gearbox->gearInput, 0.0f);

    gearbox->ShiftToGear(4);
    EXPECT_TRUE(gearbox->neutralGearEngaged); // in neutral while it shifts
    FramesUntilShifted();
    EXPECT_EQ(gearbox->currentGear, 4);
    EXPECT_FALSE(gearbox->neutralGearEngaged);

    // The timed shift clamps its target into the ratios; -2 is neutral.
    gearbox->ShiftTo(17);
    FramesUntilShifted();
    EXPECT_EQ(gearbox->currentGear, 5);
    gearbox->ShiftTo(-2);
    FramesUntilShifted();
    EXPECT_EQ(gearbox->currentGear, 0);
    EXPECT_TRUE(gearbox->neutralGearEngaged);
    EXPECT_FALSE(gearbox->reverseGearEngaged);
}

TEST_F(GearboxTest, TargetSpeedsShareTheTopSpeedByGear) {
    car->maximumSpeed = 240.0f;
    // Each of the six gears adds an equal share: 240 / 6 = 40, times 0.8 gives 32, so the last
    // target is 192 and not the full 240.
    const std::vector<float> expected = {32, 64, 96, 128, 160, 192};
    const std::vector<float>& speeds = gearbox->FindTargetSpeed();
    ASSERT_EQ(speeds.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(speeds[i], expected[i], 1e-3f) << i;

    struct Case {
        float speed;
        int gear;
    };
    // A gear is eligible while the speed is below its target, so exactly 32 already belongs to
    // gear 1, and 100 lies between 96 and 128, giving gear 3. From 192 on no target is left and
    // the search falls back to 0.
    for (const Case c : {Case{-5.0f, 0}, Case{31.9f, 0}, Case{32.0f, 1}, Case{100.0f, 3}, Case{191.0f, 5},
                         Case{192.0f, 0}, Case{300.0f, 0}}) {
        SCOPED_TRACE(c.speed);
        car->speed = c.speed;
        EXPECT_EQ(gearbox->FindEligibleGear(), c.gear);
    }
}

TEST_F(GearboxTest, AutomaticShiftsUpAtTheThresholdOfSpeedAndEngineSpeed) {
    gearbox->transmissionType = Transmission::Automatic;
    gearbox->dontShiftTimer = false;
    // First gear may shift up at 32 km/h and 5500 rev/min.
    struct Case {
        const char* name;
        float rpm, speed;
        bool shifts;
    };
    // The order matters: the two refused cases leave the gearbox in first gear, so the last one
    // starts from the same state. Both limits are inclusive.
    const Case cases[] = {{"slow", 6000.0f, 31.9f, false},
                          {"low engine speed", 5499.0f, 40.0f, false},
                          {"at the threshold", 5500.0f, 32.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drive(c.rpm, c.speed);
        EXPECT_EQ(gearbox->shiftingNow, c.shifts);
    }
    FramesUntilShifted();
    EXPECT_EQ(gearbox->currentGear, 1);
}

TEST_F(GearboxTest, AutomaticShiftsDownToTheEligibleGearWhenTheEngineSlows) {
    gearbox->transmissionType = Transmission::Automatic;
    gearbox->dontShiftTimer = false;
    // Starts three gears above the eligible one: 50 km/h lies between 32 and 64, so the target is
    // gear 1 and the shift goes there directly, skipping 3 and 2.
    gearbox->OverrideGear(4, false);
    Drive(2800.0f, 50.0f);
    EXPECT_FALSE(gearbox->shiftingNow);
    Drive(2750.0f, 50.0f);
    ASSERT_TRUE(gearbox->shiftingNow);
    FramesUntilShifted();
    EXPECT_EQ(gearbox->currentGear, 1); // 50 km/h is below second gear's 64

    // Faster than every target: the eligible gear is first, but only a slow
    // engine asks for it.
    gearbox->OverrideGear(5, false);
    Drive(3000.0f, 300.0f, 5);
    EXPECT_EQ(gearbox->currentGear, 5);
    EXPECT_FALSE(gearbox->shiftingNow);
    Drive(2700.0f, 300.0f);
    EXPECT_TRUE(gearbox->shiftingNow);
    FramesUntilShifted();
    EXPECT_EQ(gearbox->currentGear, 0);
}

TEST_F(GearboxTest, ThePostShiftTimerHoldsTheNextAutomaticShift) {
    gearbox->transmissionType = Transmission::Automatic;
    for (bool timer : {false, true}) {
        SCOPED_TRACE(timer);
        gearbox->dontShiftTimer = timer;
        // The first round ends as its second shift starts. That shift has to finish here, or it
        // would overwrite the gear set below.
        if (gearbox->shiftingNow) FramesUntilShifted();
        // Clears what the last shift left on the countdown, so the first shift of the round is not
        // held.
        gearbox->lastTimeShifted = 0.0f;
        gearbox->OverrideGear(0, false);
        // Fast enough for every gear's up-shift, engine at the up-shift speed.
        Drive(6000.0f, 230.0f);
        ASSERT_TRUE(gearbox->shiftingNow);
        int frames = 0;
        while (gearbox->shiftingNow) {
            Drive(6000.0f, 230.0f);
            ++frames;
        }
        ASSERT_EQ(frames, 10);
        int waited = 0;
        while (!gearbox->shiftingNow && waited < 200) {
            Drive(6000.0f, 230.0f);
            ++waited;
        }
        // Completed shifts count down from 1 s; the rule waits until 0.02 s are left.
        const float seconds = static_cast<float>(waited - 1) * kStep;
        if (timer) {
            // 1 s down to 0.02 s is 49 steps, or 0.98 s. The last frame waited is the one that
            // starts the shift, hence the minus one above; the tolerance allows one step either
            // way.
            EXPECT_NEAR(seconds, 0.98f, 0.021f);
        } else {
            // Without the timer the very next frame after completion shifts again.
            EXPECT_EQ(waited, 1);
        }
    }
}

TEST_F(GearboxTest, OverriddenGearIsNotShiftedByTheAutomatic) {
    gearbox->transmissionType = Transmission::Automatic;
    gearbox->overrideGear = true;
    // Speed and engine speed are both past first gear's up-shift limits of 32 and 5500, so only
    // the override flag holds the gear.
    Drive(7000.0f, 200.0f, 10);
    EXPECT_FALSE(gearbox->shiftingNow);
    EXPECT_EQ(gearbox->currentGear, 0);
}

TEST_F(GearboxTest, SelectorPositionsSetTheGearStates) {
    gearbox->transmissionType = Transmission::Automatic_DNRP;
    struct Case {
        Selector selector;
        bool reverse, neutral, park, drive;
        float gearInput, torqueSign;
    };
    // In R the gear input is +1 just as in D; the sign shows only in the torque. P is neutral with
    // the park flag added.
    const Case cases[] = {
        {Selector::D, false, false, false, true, 1.0f, 1.0f},
        {Selector::N, false, true, false, false, 0.0f, 0.0f},
        {Selector::R, true, false, false, true, 1.0f, -1.0f},
        {Selector::P, false, true, true, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.selector));
        gearbox->automaticGearSelector = c.selector;
        gearbox->ReceiveOutput(TORVA_Output{100.0f});
        // Standing still at 1000 rev/min keeps D in first gear, so its ratio of 4.35 applies: 100
        // Nm becomes 435 in D, -435 in R and 0 in N and P.
        Drive(1000.0f, 0.0f, 2);
        EXPECT_EQ(gearbox->reverseGearEngaged, c.reverse);
        EXPECT_EQ(gearbox->neutralGearEngaged, c.neutral);
        EXPECT_EQ(gearbox->parkGearEngaged, c.park);
        EXPECT_EQ(gearbox->driveGearEngaged, c.drive);
        EXPECT_EQ(gearbox->gearInput, c.gearInput);
        EXPECT_FLOAT_EQ(gearbox->producedTorqueAsNM, c.torqueSign * 100.0f * 4.35f);
    }
    // In R the automatic never shifts, whatever the engine does.
    gearbox->automaticGearSelector = Selector::R;
    Drive(7000.0f, 100.0f, 5);
    EXPECT_FALSE(gearbox->shiftingNow);
}

TEST_F(GearboxTest, SelectorModeTakesCommandsOnlyInTheMatchingPosition) {
    gearbox->transmissionType = Transmission::Automatic_DNRP;
    gearbox->dontShiftTimer = true;
    gearbox->lastTimeShifted = 10.0f; // keep the automatic out of the way
    gearbox->automaticGearSelector = Selector::N;
    // No frame passes between setting the selector and the command, so the command has to go by
    // the selector itself, not by flags from an earlier step.
    gearbox->ShiftUp();
    EXPECT_FALSE(gearbox->shiftingNow);
    gearbox->automaticGearSelector = Selector::D;
    gearbox->ShiftReverse();
    EXPECT_FALSE(gearbox->shiftingNow);
    gearbox->ShiftDown(); // first gear in D: reverse is refused too
    EXPECT_FALSE(gearbox->shiftingNow);
    gearbox->ShiftUp();
    EXPECT_TRUE(gearbox->shiftingNow);
    FramesUntilShifted();
    EXPECT_EQ(gearbox->currentGear, 1);
    gearbox->automaticGearSelector = Selector::R;
    gearbox->ShiftReverse();
    EXPECT_TRUE(gearbox->shiftingNow);
}

TEST_F(GearboxTest, RatioPresetsByNumberOfGears) {
    const std::vector<std::vector<float>> presets = {
        {1.0f},
        {2.0f, 1.0f},
        {2.0f, 1.5f, 1.0f},
        {2.86f, 1.62f, 1.0f, 0.72f},
        {4.23f, 2.52f, 1.66f, 1.22f, 1.0f},
        {4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f},
        {4.5f, 2.5f, 1.66f, 1.23f, 1.0f, 0.9f, 0.8f},
        {4.6f, 2.5f, 1.86f, 1.43f, 1.23f, 1.05f, 0.9f, 0.72f},
    };
    for (int gears = 1; gears <= 8; ++gears) {
        SCOPED_TRACE(gears);
        gearbox->InitGears(gears);
        EXPECT_EQ(gearbox->gearRatios, presets[static_cast<std::size_t>(gears - 1)]);
    }
    gearbox->InitGears(9);
    // There is no preset for nine gears: the list gets the right length but only zeros, and the
    // torque below comes out as 0.
    EXPECT_EQ(gearbox->gearRatios, std::vector<float>(9, 0.0f));
    gearbox->ReceiveOutput(TORVA_Output{300.0f});
    Frame();
    EXPECT_EQ(gearbox->producedTorqueAsNM, 0.0f);
}

TEST_F(GearboxTest, OutputIsSharedAmongReceiversAndSignedByDirection) {
    auto* first = AddChild<TORVA_Differential>(root, "Front Differential");
    auto* second = AddChild<TORVA_Differential>(root, "Rear Differential");
    gearbox->outputEvent.AddReceiver(first, "ReceiveOutput");
    gearbox->outputEvent.AddReceiver(second, "ReceiveOutput");
    gearbox->OverrideGear(1, false);
    gearbox->ReceiveOutput(TORVA_Output{100.0f});
    // 100 Nm times second gear's 2.5 is 250, halved between the two receivers.
    Frame();
    EXPECT_FLOAT_EQ(gearbox->producedTorqueAsNM, 250.0f);
    EXPECT_FLOAT_EQ(first->receivedTorqueAsNM, 125.0f);
    EXPECT_FLOAT_EQ(second->receivedTorqueAsNM, 125.0f);
    gearbox->OverrideGear(1, true);
    // The input torque is not sent again: the step reuses the last 100 Nm and only the sign
    // changes.
    Frame();
    EXPECT_FLOAT_EQ(second->receivedTorqueAsNM, -125.0f);
}

TEST_F(GearboxTest, WithoutReceiversTheOutputRecordStaysFinite) {
    gearbox->ReceiveOutput(TORVA_Output{100.0f});
    Frame();
    // The full 100 * 4.35; dividing by a receiver count of zero would give infinity.
    EXPECT_FLOAT_EQ(gearbox->output.NM, 435.0f);
}

TEST_F(GearboxTest, ReloadReturnsToFirstGearAndAWaitingShiftStillCompletes) {
    gearbox->OverrideGear(2, false);
    gearbox->ShiftUp();
    Frame(3);
    gearbox->SetEnabled(false);
    // Disabling resets the visible state at once, but the shift towards gear 3 stays pending with
    // seven of its ten frames to go.
    EXPECT_FALSE(gearbox->shiftingNow);
    EXPECT_EQ(gearbox->currentGear, 0);
    EXPECT_EQ(gearbox->gearInput, 0.0f);
    EXPECT_FALSE(gearbox->neutralGearEngaged);
    Frame(10); // the shift started before completes while the component is off
    EXPECT_EQ(gearbox->currentGear, 3);
    // Three frames have passed since completion, yet the value is still 1: the countdown stands
    // still while the component is off.
    EXPECT_EQ(gearbox->lastTimeShifted, 1.0f);
}

TEST_F(GearboxTest, SwitchingTheObjectOffDropsAWaitingShift) {
    gearbox->ShiftUp();
    Frame(3);
    gearbox->sceneObject().SetActive(false);
    // Longer than a whole shift, as are the 20 frames after switching on, so a shift merely paused
    // or delayed would show up in gear 1.
    Frame(20);
    gearbox->sceneObject().SetActive(true);
    Frame(20);
    EXPECT_EQ(gearbox->currentGear, 0);
    EXPECT_FALSE(gearbox->shiftingNow);
    // And shifting works again afterwards.
    gearbox->ShiftUp();
    EXPECT_EQ(FramesUntilShifted(), 10);
    EXPECT_EQ(gearbox->currentGear, 1);
}

TEST_F(GearboxTest, GearSpeedsAtTheEnginesLimit) {
    const std::vector<float>& none = gearbox->GearRPMs();
    // Checked before the engine is added, because the call hands out a reference to the gearbox's
    // own list, which the next call refills.
    EXPECT_EQ(none, std::vector<float>(6, 0.0f)); // no engine yet
    auto* e = AddChild<TORVA_Engine>(root, "Engine");
    e->maxEngineRPM = 6000.0f;
    const std::vector<float>& rpms = gearbox->GearRPMs();
    ASSERT_EQ(rpms.size(), 6u);
    // The engine's limit divided by the ratio: about 1379 rev/min in first gear and 7059 in sixth.
    EXPECT_FLOAT_EQ(rpms[0], 6000.0f / 4.35f);
    EXPECT_FLOAT_EQ(rpms[5], 6000.0f / 0.85f);
    EXPECT_EQ(&rpms, &gearbox->gearRPMs);
}
