// The sound component's other routines and event sounds on hand-built
// vehicles: gear shifts, reversing whine, wind, brake squeal on real wheels,
// flat tyres, nitrous, crashes on real collisions and the tyre one-shots.
#include "AudioFixture.h"

#include "platform/physics/Collision.h"
#include "vehicle/core/TORVA_Nos.h"
#include "vehicle/core/TORVA_OtherAddons.h"

#include <array>

namespace {

// Checks on small hand-built cars when a sound is made, how loud it gets and when it goes again.
// BuildSoundCar stores the component and holds the drivetrain still; a test then hands over plain
// tones as clips, changes one input such as gear, speed, pedal or tyre, steps frames and reads the
// source or the mix. Loops keep one source that follows the input, so a pointer to it can be held
// across frames. One-shots remove themselves, so they are read right after the event or noted by
// OneShotCounter while they live.
class VehicleSounds : public AudioFixture {
protected:
    // The usual car with its sound component on a child of the root.
    Car BuildSoundCar(CarOptions options) {
        Car car = BuildCar(options);
        sound = AddChild<TORVA_Audio>(car.root, "Audio");
        // Held still: the drivetrain neither revs nor drives unless a test says so.
        car.engine->overrideEngineRPM = true;
        car.engine->OverrideRPM(900.0f);
        // With a manual gearbox the gear changes only when a test shifts or writes it.
        car.gearbox->transmissionType = TORVA_Gearbox::TransmissionType::Manual;
        return car;
    }
    // One-shots of a record made so far, noticed through the record's latest
    // source (a live handle: a new sound may reuse a gone one's memory) and
    // described while they live, since they remove themselves.
    struct OneShotCounter {
        // Copied out while the source exists, because nothing can be read from it once it has
        // removed itself. The clip pointer is only compared.
        struct Made {
            const engine::AudioClip* clip;
            float minDistance, maxDistance;
        };
        engine::Ref<engine::AudioSource> last;
        std::vector<Made> made;
        // Adds at most one entry per call, so it has to be called after every frame in which a
        // sound may start; two sounds between calls would count as one.
        void Note(const engine::ObjectRef<engine::AudioSource>& latest) {
            // An empty handle means that no sound was made or that the latest is gone. Neither
            // adds an entry, and last keeps what it had.
            if (!latest || last == latest.Get()) return;
            last.Reset(latest.Get());
            made.push_back({latest->Clip(), latest->MinDistance(), latest->MaxDistance()});
        }
    };

    // Belongs to the car built last: a test that builds several cars overwrites it each time.
    TORVA_Audio* sound = nullptr;
};

} // namespace

TEST_F(VehicleSounds, AnUpShiftPlaysOneShiftClipAndHoldingAGearPlaysNone) {
    Car car = BuildSoundCar({.body = false, .wheels = false, .input = false});
    engine::AudioClip* clunk = Tone(600.0f, "Clunk", 0.15f);
    // With a single clip in the list there is no choice to make, so the clip can be checked
    // exactly.
    sound->gearboxSound.audioClips = {clunk};
    OneShotCounter shifts;
    Frame(5);
    shifts.Note(sound->gearboxSound.audioSource);
    EXPECT_TRUE(shifts.made.empty()) << "first gear from the start: nothing changed";

    car.gearbox->ShiftUp();
    // The 25 frames are 0.5 s, enough for the 0.2 s in neutral and the 0.15 s clip to be over by
    // the end. Each frame's slice of sound is joined on here, so the clunk is in the mix wherever
    // it falls.
    std::vector<float> mix;
    for (int i = 0; i < 25; ++i) { // the shift takes 0.2 s in neutral
        Frame();
        shifts.Note(sound->gearboxSound.audioSource);
        const std::vector<float> part = Listen(kStep);
        mix.insert(mix.end(), part.begin(), part.end());
    }
    ASSERT_EQ(car.gearbox->currentGear, 1);
    ASSERT_EQ(shifts.made.size(), 1u);
    // Measured at the tone's own 600 Hz, so that other sounds of the car do not count as the
    // clunk.
    EXPECT_GT(Level(mix, 600.0f), 0.01f) << "heard";
    EXPECT_EQ(shifts.made[0].clip, clunk);
    EXPECT_EQ(shifts.made[0].minDistance, 1.0f);
    EXPECT_EQ(shifts.made[0].maxDistance, 10.0f);
    EXPECT_FALSE(sound->gearboxSound.audioSource) << "a one-shot: gone after its 0.15 s";

    Frame(20);
    shifts.Note(sound->gearboxSound.audioSource);
    EXPECT_EQ(shifts.made.size(), 1u) << "holding the gear";
}

TEST_F(VehicleSounds, EveryChangeOfGearPlaysOneSoundIncludingTheFirstFrame) {
    Car car = BuildSoundCar({.body = false, .wheels = false, .input = false});
    // The override lets the test write currentGear directly, with no time in neutral between two
    // gears.
    car.gearbox->overrideGear = true;
    car.gearbox->currentGear = 2; // the first gear seen is not 0
    // Half a second is far longer than the three frames of this test, so all three sounds are
    // still alive to be counted at the end.
    sound->gearboxSound.audioClips = {Tone(600.0f, "Clunk A", 0.5f), Tone(650.0f, "Clunk B", 0.5f)};
    OneShotCounter shifts;
    Frame();
    shifts.Note(sound->gearboxSound.audioSource);
    EXPECT_EQ(shifts.made.size(), 1u);

    car.gearbox->currentGear = 1;
    Frame();
    shifts.Note(sound->gearboxSound.audioSource);
    car.gearbox->currentGear = 2;
    Frame();
    shifts.Note(sound->gearboxSound.audioSource);
    EXPECT_EQ(shifts.made.size(), 3u) << "1 to 2 and back within two frames: two more";
    // Which of the two clips a shift plays is not fixed, so either is accepted.
    for (const OneShotCounter::Made& m : shifts.made)
        EXPECT_TRUE(m.clip == sound->gearboxSound.audioClips[0].Get() || m.clip == sound->gearboxSound.audioClips[1].Get());
    EXPECT_EQ(Sounds(sound->sceneObject()).size(), 3u) << "earlier one-shots play on to their end";
}

TEST_F(VehicleSounds, TheReversingWhineAndTheWindFollowTheRoadSpeed) {
    Car car = BuildSoundCar({.body = false, .wheels = false, .input = false}); // speed is set by hand
    sound->reverseSound.audioClips = Tone(1200.0f, "Whine");
    sound->windSound.audioClips = Tone(150.0f, "Wind");
    Frame();
    engine::AudioSource* whine = sound->reverseSound.audioSource.Get();
    engine::AudioSource* wind = sound->windSound.audioSource.Get();
    ASSERT_TRUE(whine && wind);
    EXPECT_TRUE(whine->IsPlaying() && whine->Loop() && whine->Volume() == 0.0f);
    EXPECT_TRUE(wind->IsPlaying() && wind->Loop() && wind->Volume() == 0.0f);

    // The whine's share is -speed / 40, held between 0 and 1. It is the volume and also lifts the
    // pitch from 0.8 to 1.0: at -20 the share is 0.5 and the pitch 0.9. The wind at -20 is 0.1 x
    // 0.1 x 0.2 = 0.002.
    struct Case {
        float speed, whineVolume, whinePitch, windVolume;
    };
    // Wind: min(|speed| / 200, 1) x maxVolume (0.1) x 0.2.
    const Case cases[] = {
        {-20.0f, 0.5f, 0.9f, 0.002f}, {-40.0f, 1.0f, 1.0f, 0.004f}, {-80.0f, 1.0f, 1.0f, 0.008f},
        {0.0f, 0.0f, 0.8f, 0.0f},     {100.0f, 0.0f, 0.8f, 0.01f},  {-100.0f, 1.0f, 1.0f, 0.01f},
        {300.0f, 0.0f, 0.8f, 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        car.controller->speed = c.speed;
        // A single frame is enough even from -100 to 300: both sounds take up the new speed at
        // once, with no fading.
        Frame();
        EXPECT_NEAR(whine->Volume(), c.whineVolume, 1e-5f);
        EXPECT_NEAR(whine->Pitch(), c.whinePitch, 1e-5f);
        EXPECT_NEAR(wind->Volume(), c.windVolume, 1e-5f);
    }
    EXPECT_FALSE(car.gearbox->reverseGearEngaged) << "backward speed alone, whatever the gear";
}

TEST_F(VehicleSounds, FullBrakingOnRollingFrontWheelsSquealsAtFullVolume) {
    Floor();
    Car car = BuildSoundCar({.body = true, .wheels = true, .input = false});
    sound->brakeSound.audioClips = Tone(3000.0f, "Squeal");
    // Brakes the tyres can hold without locking, on the front axle alone.
    car.front->maxBrakeTorque = 600.0f;
    // With the rear axle out of it, only the front wheels slow the car, and theirs is the speed
    // the squeal follows.
    car.rear->isBrake = false;
    car.rear->isHandbrake = false;
    car.engine->fuelInput = 0.0f;
    Frame(60); // settled on its wheels
    engine::AudioSource* squeal = sound->brakeSound.audioSource.Get();
    ASSERT_NE(squeal, nullptr);
    EXPECT_TRUE(squeal->IsPlaying() && squeal->Loop());

    struct Case {
        const char* name;
        float speed;  // m/s along the car, negative backwards
        float brake;  // pedal
        float volume; // share of maxVolume; < 0: follows the wheels' speed below 50 rpm
    };
    const Case cases[] = {
        {"full brake, rolling", 12.0f, 1.0f, 1.0f},
        {"half brake, rolling", 12.0f, 0.5f, 0.5f},
        {"no brake", 12.0f, 0.0f, 0.0f},
        {"rolling backwards", -6.0f, 1.0f, 0.0f},
        {"creeping", 0.6f, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pedal is released first, otherwise the brakes of the case before would keep the
        // wheels from reaching the new road speed.
        car.controller->brakeInput_P = 0.0f;
        car.body->SetVelocity({0.0f, 0.0f, c.speed});
        Frame(15); // the tyres take up the road speed
        car.controller->brakeInput_P = c.brake;
        Frame(3);  // the pedal reaches the wheels a frame after the controller reads it
        const float rpm = 0.5f * (car.physicalWheels[0]->rpm() + car.physicalWheels[1]->rpm());
        // Full volume is due only from 50 rpm up, so a locked or slow wheel would make the
        // expected value of the rolling cases wrong.
        if (c.speed > 1.0f) {
            ASSERT_GT(rpm, 50.0f) << "still rolling, not locked";
        }
        // For the creeping case the share is worked out from the measured wheels: 20 rpm would
        // give 20 / 50 = 0.4, and 0.25 x 0.4 = 0.1 as volume.
        const float expected = c.volume >= 0.0f ? c.volume : c.brake * std::clamp(rpm / 50.0f, 0.0f, 1.0f);
        EXPECT_NEAR(squeal->Volume(), 0.25f * expected, 0.005f);
    }
    car.controller->brakeInput_P = 0.0f;
    // The last case left the car creeping, so it is brought back to 12 m/s before the squeal is
    // listened for.
    car.body->SetVelocity({0.0f, 0.0f, 12.0f});
    Frame(15);
    car.controller->brakeInput_P = 1.0f;
    Frame(3);
    EXPECT_GT(Rms(Hear(0.1f)), 0.01f) << "heard (pulled by doppler off its 3 kHz, as the car drives away)";
}

TEST_F(VehicleSounds, WithoutBothFrontWheelsTheSquealKeepsItsLastVolume) {
    Car car = BuildSoundCar({.body = false, .wheels = true, .input = false});
    sound->brakeSound.audioClips = Tone(3000.0f, "Squeal");
    Frame();
    ASSERT_TRUE(sound->brakeSound.audioSource);
    // A marker value: the wheels stand still, so the routine would write 0 if it ran. Finding 0.2
    // later shows that it left the volume alone.
    sound->brakeSound.audioSource->SetVolume(0.2f);
    car.front->rightWheelCollider = nullptr;
    car.controller->brakeInput_P = 1.0f;
    Frame(3);
    EXPECT_FLOAT_EQ(sound->brakeSound.audioSource->Volume(), 0.2f);
    // Puts the same wheel back, and the routine picks it up without any restart of the component.
    car.front->rightWheelCollider = car.wheels[1];
    Frame(3);
    EXPECT_EQ(sound->brakeSound.audioSource->Volume(), 0.0f) << "standing wheels do not squeal";
}

TEST_F(VehicleSounds, AFlatTyreRumblesUntilEveryTyreIsInflatedAgain) {
    Floor();
    Car car = BuildSoundCar({.body = true, .wheels = true, .input = false});
    sound->wheelFlatSound.audioClips = Tone(90.0f, "Rumble");
    Frame(30);
    EXPECT_FALSE(sound->wheelFlatSound.audioSource) << "no flat tyre, no rumble";

    // Only the flag is set, with no deflation event: the rumble comes from watching the wheels,
    // frame by frame.
    car.wheels[2]->deflated = true;
    Frame();
    engine::AudioSource* s = sound->wheelFlatSound.audioSource.Get();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->IsPlaying()) << "made silent, driven from the next frame";
    EXPECT_EQ(s->MinDistance(), 1.0f);
    EXPECT_EQ(s->MaxDistance(), 15.0f);
    Frame();
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->Volume(), 0.0f) << "standing: the driven wheels impose nothing";

    // Without gravity the car stays up where it is put, so it is still off the ground when the
    // volume is read.
    car.body->SetUseGravity(false);
    car.root->transform().SetPosition({0.0f, 5.0f, 0.0f}); // airborne
    Frame(3);
    EXPECT_FALSE(car.controller->IsGrounded());
    EXPECT_EQ(s->Volume(), 0.0f);

    // The rumble is stopped and not removed, which is why s can still be read after the next
    // frame.
    car.wheels[2]->deflated = false;
    Frame();
    EXPECT_FALSE(s->IsPlaying()) << "re-inflating every tyre stops the rumble";
}

TEST_F(VehicleSounds, TheNitrousHissFollowsTheBottleAndNeedsTheAddOnManager) {
    Car car = BuildSoundCar({.body = false, .wheels = false, .input = false});
    sound->nosSound.audioClips = Tone(2500.0f, "Hiss");
    Frame(2);
    EXPECT_FALSE(sound->nosSound.audioSource) << "no add-on manager";

    auto* addons = AddChild<TORVA_OtherAddons>(car.root, "Addons");
    Frame(2);
    EXPECT_FALSE(sound->nosSound.audioSource) << "no nitrous";

    // Manager and nitrous both arrive after the component has been running, and the source appears
    // a frame later, so the component keeps looking for them.
    auto* nos = AddChild<TORVA_Nos>(&addons->sceneObject(), "Nos");
    Frame();
    engine::AudioSource* hiss = sound->nosSound.audioSource.Get();
    ASSERT_NE(hiss, nullptr);
    EXPECT_TRUE(hiss->IsPlaying() && hiss->Loop());
    nos->nosInUse = true;
    Frame();
    EXPECT_EQ(hiss->Volume(), 1.0f);
    EXPECT_GT(Level(Hear(0.1f), 2500.0f), 0.05f);
    nos->nosInUse = false;
    Frame();
    EXPECT_EQ(hiss->Volume(), 0.0f);
}

TEST_F(VehicleSounds, ACrashIsAsLoudAsTheImpulseUpToTwentyThousandAndSoundsWhereTheBodiesMet) {
    Car car = BuildSoundCar({.body = false, .wheels = false, .input = false});
    sound->crashSound.audioClips = {Tone(800.0f, "Crash A", 0.5f), Tone(820.0f, "Crash B", 0.5f)};
    engine::ContactPoint contact;
    contact.point = {2.0f, 0.5f, 3.0f};
    struct Case {
        float impulse, volume;
    };
    // The volume is impulse / 20000, capped at 1, so 10000 gives 0.5 and 30000 no more than 20000.
    // An impulse of 0 still makes a source, with volume 0.
    for (const Case c : {Case{10000.0f, 0.5f}, Case{20000.0f, 1.0f}, Case{30000.0f, 1.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.impulse);
        engine::Collision hit;
        // The direction has length 1 (0.36 + 0.64), so the impulse's size is exactly c.impulse.
        // Using one axis alone would give 0.6 or 0.8 of it.
        hit.impulse = engine::Vector3(0.6f, 0.0f, 0.8f) * c.impulse;
        // The span only points at contact, which therefore has to outlive hit.
        hit.contacts = std::span<const engine::ContactPoint>(&contact, 1);
        car.controller->OnCollisionEnter(hit); // the root's hand-over
        engine::AudioSource* crash = sound->crashSound.audioSource.Get();
        ASSERT_NE(crash, nullptr);
        EXPECT_NEAR(crash->Volume(), c.volume, 1e-5f);
        EXPECT_TRUE(crash->IsPlaying());
        EXPECT_FALSE(crash->Loop());
        EXPECT_EQ(crash->transform().position(), contact.point);
    }
    // The record's maxVolume scales the result: 10000 / 20000 x 0.5 = 0.25.
    sound->crashSound.maxVolume = 0.5f;
    engine::Collision hit;
    hit.impulse = {0.0f, 0.0f, 10000.0f};
    sound->OnImpact(hit); // no contact points: it stays at the component
    EXPECT_NEAR(sound->crashSound.audioSource->Volume(), 0.25f, 1e-5f);
    // Thirty frames are 0.6 s, longer than the 0.5 s clips, so all five crashes have ended.
    Frame(30);
    EXPECT_TRUE(Sounds(sound->sceneObject()).empty()) << "every crash removes itself";
}

TEST_F(VehicleSounds, AHarderCollisionOfTheBodyIsALouderCrash) {
    // The wall is 1 m thick and centred at z = 6, so the car meets its face at 5.5.
    engine::SceneObject* wall = Child(nullptr, "Wall", {0.0f, 0.0f, 6.0f});
    wall->AddComponent<engine::BoxCollider>()->SetSize({20.0f, 5.0f, 1.0f});
    std::vector<float> volumes;
    for (const float speed : {2.0f, 6.0f}) {
        SCOPED_TRACE(speed);
        Car car = BuildSoundCar({.body = true, .wheels = false, .input = false});
        car.body->SetUseGravity(false);
        car.root->transform().SetPosition({0.0f, 0.0f, 0.0f});
        // A clip of one second keeps the source alive well past the frame in which its volume is
        // read.
        sound->crashSound.audioClips = {Tone(800.0f, "Crash", 1.0f)};
        car.body->SetVelocity({0.0f, 0.0f, speed});
        // Below zero stands for no crash yet, because 0 is a volume a crash can have.
        float heard = -1.0f;
        // At 2 m/s even the full 5.5 m take 2.75 s, and 150 frames are 3 s. The loop ends at the
        // first crash, so later bounces are not measured.
        for (int i = 0; i < 150 && heard < 0.0f; ++i) {
            Frame();
            if (sound->crashSound.audioSource) heard = sound->crashSound.audioSource->Volume();
        }
        ASSERT_GE(heard, 0.0f) << "the body reached the wall";
        volumes.push_back(heard);
        // The first car is cleared away before the next one starts from the same place.
        engine::Destroy(car.root);
        Frame();
    }
    EXPECT_GT(volumes[0], 0.0f);
    // Three times the speed should give roughly three times the impulse; asking for twice leaves
    // room for how the contact is solved.
    EXPECT_GT(volumes[1], 2.0f * volumes[0]);
}

TEST_F(VehicleSounds, TyresGoingFlatOrBeingInflatedPlayTheirOneShots) {
    Car car = BuildSoundCar({.body = false, .wheels = false, .input = false});
    car.controller->OnWheelDeflated(); // no clips: nothing
    car.controller->OnWheelInflated();
    EXPECT_TRUE(Sounds(sound->sceneObject()).empty());

    sound->wheelDeflateSound.audioClips = Tone(700.0f, "Hiss out", 0.2f);
    sound->wheelInflateSound.audioClips = Tone(900.0f, "Pop in", 0.2f);
    sound->wheelDeflateSound.minDistance = 30.0f; // not used: the tyre one-shots are fixed
    // Both values differ from what is expected below, so a one-shot that read its record would
    // show it.
    sound->wheelDeflateSound.maxVolume = 0.1f;
    car.controller->OnWheelDeflated();
    car.controller->OnWheelInflated();
    for (engine::AudioSource* s : {sound->wheelDeflateSound.audioSource.Get(), sound->wheelInflateSound.audioSource.Get()}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->MinDistance(), 5.0f);
        EXPECT_EQ(s->MaxDistance(), 50.0f);
        EXPECT_EQ(s->Volume(), 1.0f);
        EXPECT_TRUE(s->IsPlaying());
        EXPECT_FALSE(s->Loop());
    }
    EXPECT_EQ(sound->wheelDeflateSound.audioSource->transform().localPosition(), engine::Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(sound->wheelInflateSound.audioSource->transform().localPosition(), engine::Vector3());
    // Fifteen frames are 0.3 s, longer than the 0.2 s clips.
    Frame(15);
    EXPECT_TRUE(Sounds(sound->sceneObject()).empty());
}
