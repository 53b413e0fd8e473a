// The sound component as a whole: silenced and restored with the component,
// the settings' sound set, data, steady frames, and a scripted drive written
// to a WAV file through the loopback device.
#include "AudioFixture.h"

#include "platform/core/SceneSerializer.h"
#include "support/AllocationCounter.h"
#include "vehicle/core/TORVA_Nos.h"
#include "vehicle/core/TORVA_OtherAddons.h"

#include <algorithm>
#include <filesystem>

namespace {

// Runs a fully fitted car's sound component through being disabled, enabled, reset, built from
// data, copied and recorded. BuildFullCar stores the component and the nitrous in the fixture, so
// it has to run before Collected or anything else that reads them; the reset test sets the
// component itself. The component gathers its sources into allAudioSources only after 0.1 s, so
// tests step past that point when they need the list and stop short of it when they want it empty.
// Results are read from the sources' flags, from the mix, from counted allocations or from the
// recorded WAV file.
class SoundLifecycle : public AudioFixture {
protected:
    // A car with wheels, nitrous and the settings' whole sound set, revving.
    Car BuildFullCar() {
        Car car = BuildCar({.body = false, .wheels = true, .input = false});
        auto* addons = AddChild<TORVA_OtherAddons>(car.root, "Addons");
        // The nitrous hangs under the add-on manager, not under the root: the hiss needs both
        // before it gets a source.
        nos = AddChild<TORVA_Nos>(&addons->sceneObject(), "Nos");
        sound = AddChild<TORVA_Audio>(car.root, "Audio");
        // A component added in code starts without clips. Reset has to fill them in before the
        // first frame, when the looping sources are made from them.
        sound->Reset();
        // The override holds the revs where a test puts them, so later OverrideRPM calls alone
        // decide which engine layers sound.
        car.engine->overrideEngineRPM = true;
        car.engine->OverrideRPM(3000.0f);
        car.engine->fuelInput = 0.5f;
        car.engine->turboCharged = true;
        car.gearbox->transmissionType = TORVA_Gearbox::TransmissionType::Manual;
        car.controller->speed = -30.0f; // wind and the reversing whine
        return car;
    }
    // Every source of the collected list, as live pointers.
    std::vector<engine::AudioSource*> Collected() const {
        std::vector<engine::AudioSource*> out;
        // The list keeps a slot for a source that has been destroyed, and its handle then reads as
        // null. Skipping those means the result can be shorter than the list.
        for (const auto& s : sound->allAudioSources)
            if (s) out.push_back(s.Get());
        return out;
    }

    // Both are null until a test builds its car; nos stays null where only the sound component is
    // added.
    TORVA_Audio* sound = nullptr;
    TORVA_Nos* nos = nullptr;
};

} // namespace

TEST_F(SoundLifecycle, DisablingSilencesEverySourceAndEnablingRestoresThem) {
    BuildFullCar();
    Frame(10); // past the 0.1 s collection
    const std::vector<engine::AudioSource*> sources = Collected();
    // Four layer pairs, start, turbo, blow-off, reversing, brake, nitrous, wind.
    ASSERT_EQ(sources.size(), 15u);
    EXPECT_GT(Rms(Hear(0.1f)), 0.01f);
    // This gives one false among fifteen remembered flags. Without it, an enable that simply
    // switched everything on would pass as well.
    engine::AudioSource* wind = sound->windSound.audioSource.Get();
    wind->sceneObject().SetActive(false); // switched off before, stays off after

    sound->SetEnabled(false);
    // Read before the next frame: the objects must be inactive as soon as SetEnabled returns.
    for (engine::AudioSource* s : sources) EXPECT_FALSE(s->sceneObject().activeSelf()) << s->sceneObject().name();
    Frame(3);
    EXPECT_LT(Rms(Hear(0.1f)), 1e-5f) << "silent";

    sound->SetEnabled(true);
    Frame();
    for (engine::AudioSource* s : sources) {
        SCOPED_TRACE(s->sceneObject().name());
        EXPECT_EQ(s->sceneObject().activeSelf(), s != wind);
    }
    // An active object does not prove a running loop, so the playing state of both halves of every
    // layer is checked as well.
    for (const TORVA_Audio::EngineSound& layer : sound->engineSounds) {
        EXPECT_TRUE(layer.audioSourceOn->IsPlaying());
        EXPECT_TRUE(layer.audioSourceOff->IsPlaying());
    }
    EXPECT_TRUE(sound->turboSound.audioSource->IsPlaying()) << "loops made playing play again on enable";
    EXPECT_TRUE(sound->brakeSound.audioSource->IsPlaying());
    EXPECT_FALSE(wind->IsPlaying());
    EXPECT_GT(Rms(Hear(0.1f)), 0.01f);
}

TEST_F(SoundLifecycle, DisablingBeforeTheCollectionRestoresNothingLater) {
    BuildFullCar();
    // Two frames are 0.04 s, short of the 0.1 s at which the sources are collected, so there is
    // nothing yet to remember or switch off.
    Frame(2);
    sound->SetEnabled(false);
    EXPECT_TRUE(sound->audioStatesBeforeDisabling.empty());
    EXPECT_TRUE(sound->windSound.audioSource->sceneObject().activeSelf()) << "nothing collected yet, nothing switched off";
    Frame(10);
    ASSERT_FALSE(sound->allAudioSources.empty()) << "the collection runs on while the component is off";
    engine::AudioSource* wind = sound->windSound.audioSource.Get();
    // By now the list is filled while the remembered flags are still empty, so enabling has no
    // entry to apply to any source. Wind staying off and turbo staying on show that neither flag
    // is touched.
    wind->sceneObject().SetActive(false);
    sound->SetEnabled(true);
    EXPECT_FALSE(wind->sceneObject().activeSelf()) << "the sources keep their own flags";
    EXPECT_TRUE(sound->turboSound.audioSource->sceneObject().activeSelf());
}

TEST_F(SoundLifecycle, SourcesThatAreGoneAreSkippedWhenDisablingAndEnabling) {
    BuildFullCar();
    Frame(10);
    const std::size_t count = sound->allAudioSources.size();
    engine::Destroy(&sound->windSound.audioSource->sceneObject());
    Frame();
    sound->SetEnabled(false);
    // The source that is gone still has an entry, which keeps the flags in step with the list.
    // With fifteen sources that makes fifteen flags, fourteen of them true.
    ASSERT_EQ(sound->audioStatesBeforeDisabling.size(), count);
    EXPECT_EQ(std::count(sound->audioStatesBeforeDisabling.begin(), sound->audioStatesBeforeDisabling.end(), true),
              static_cast<long>(count - 1));
    sound->SetEnabled(true);
    EXPECT_TRUE(sound->turboSound.audioSource->sceneObject().activeSelf());
    // One more frame lets the component's routines run with the wind source missing.
    Frame();
}

TEST_F(SoundLifecycle, ResetGivesEveryCarTheSettingsSoundSet) {
    Car car = BuildCar({.body = false, .wheels = false, .input = false});
    sound = AddChild<TORVA_Audio>(car.root, "Audio");
    // Added in code: the bare records, no clips.
    ASSERT_EQ(sound->engineSounds.size(), 4u);
    EXPECT_FALSE(sound->engineSounds[0].audioClipOn);
    // The bare default is 0.1 and the settings' value is 0.85, so the checks after Reset cannot
    // pass on leftover defaults.
    EXPECT_EQ(sound->engineSounds[0].minPitch, 0.1f);
    EXPECT_FALSE(sound->engineStart.audioClips);

    sound->Reset();
    struct Layer {
        float minRPM, maxRPM, maxVolume;
        const char *on, *off;
    };
    // Low and medium overlap from 2000 to 3000 rpm, high begins where medium ends at 6000, and
    // idle comes last in the list although it covers the lowest revs.
    const Layer layers[4] = {{0.0f, 3000.0f, 0.55f, "EngineLowOn", "EngineLowOff"},
                             {2000.0f, 6000.0f, 0.65f, "EngineMedOn", "EngineMedOff"},
                             {6000.0f, 8000.0f, 0.75f, "EngineHighOn", "EngineHighOff"},
                             {0.0f, 800.0f, 0.75f, "EngineIdleOn", "EngineIdleOff"}};
    ASSERT_EQ(sound->engineSounds.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(layers[i].on);
        const TORVA_Audio::EngineSound& l = sound->engineSounds[i];
        EXPECT_EQ(l.minRPM, layers[i].minRPM);
        EXPECT_EQ(l.maxRPM, layers[i].maxRPM);
        EXPECT_EQ(l.maxVolume, layers[i].maxVolume);
        EXPECT_EQ(l.minPitch, 0.85f);
        EXPECT_EQ(l.maxPitch, 1.65f);
        EXPECT_EQ(l.minDistance, 10.0f);
        EXPECT_EQ(l.maxDistance, 200.0f);
        // Fatal on failure, since the names are read through these handles next.
        ASSERT_TRUE(l.audioClipOn && l.audioClipOff);
        EXPECT_EQ(l.audioClipOn->name(), layers[i].on);
        EXPECT_EQ(l.audioClipOff->name(), layers[i].off);
    }
    struct One {
        const engine::ObjectRef<engine::AudioClip>& clip;
        const char* name;
    };
    for (const One o : {One{sound->engineStart.audioClips, "EngineStart"}, One{sound->reverseSound.audioClips, "Reversing"},
                        One{sound->windSound.audioClips, "Wind"}, One{sound->brakeSound.audioClips, "Brake"},
                        One{sound->nosSound.audioClips, "NOS"}, One{sound->turboSound.audioClips, "Turbo"},
                        One{sound->wheelDeflateSound.audioClips, "WheelDeflate"},
                        One{sound->wheelInflateSound.audioClips, "WheelInflate"},
                        One{sound->wheelFlatSound.audioClips, "WheelFlat"}}) {
        SCOPED_TRACE(o.name);
        ASSERT_TRUE(o.clip);
        EXPECT_EQ(o.clip->name(), o.name);
    }
    // These records hold a list of clips instead of a single one; only the length of each list is
    // checked.
    EXPECT_EQ(sound->gearboxSound.audioClips.size(), 3u);
    EXPECT_EQ(sound->crashSound.audioClips.size(), 4u);
    EXPECT_EQ(sound->blowSound.audioClips.size(), 1u);
    EXPECT_EQ(sound->exhaustFlameSound.audioClips.size(), 3u);
    // The records themselves are new, with their own defaults.
    EXPECT_EQ(sound->blowSound.localPosition, engine::Vector3(0.0f, 0.0f, -1.5f));
    EXPECT_EQ(sound->blowSound.maxDistance, 20.0f);
    EXPECT_EQ(sound->windSound.maxVolume, 0.1f);
    EXPECT_EQ(sound->brakeSound.maxVolume, 0.25f);
    EXPECT_EQ(sound->exhaustFlameSound.localPosition, engine::Vector3(0.0f, -0.5f, -2.0f));
    EXPECT_EQ(sound->reverseSound.minPitch, 0.8f);
}

TEST_F(SoundLifecycle, BuiltFromDataTheComponentTakesTheSoundSetUnderItsAuthoredFields) {
    // The wind authors nothing but its volume and the second engine layer nothing at all, so
    // whatever else is found on them must have come from the settings' sound set.
    const nlohmann::ordered_json entry = nlohmann::ordered_json::parse(R"({
        "name": "Car", "components": [{"type": "TORVA_CarController"}],
        "children": [
          {"name": "Engine", "components": [{"type": "TORVA_Engine"}]},
          {"name": "Audio", "components": [{"type": "TORVA_Audio",
             "windSound": {"maxVolume": 0.3},
             "engineSounds": [{"maxVolume": 0.5}, {}]}]}]})");
    engine::SceneObject* root = engine::SceneSerializer::BuildTree(engineHolder->scene(), entry, "test car");
    ASSERT_NE(root, nullptr);
    auto* built = root->GetComponentInChildren<TORVA_Audio>();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->windSound.maxVolume, 0.3f);
    ASSERT_TRUE(built->windSound.audioClips);
    EXPECT_EQ(built->windSound.audioClips->name(), "Wind");
    ASSERT_EQ(built->engineSounds.size(), 2u) << "the authored list";
    // The authored 0.5 replaces the set's 0.55, while the 3000 rpm and the clip come from the
    // set's first layer.
    EXPECT_EQ(built->engineSounds[0].maxVolume, 0.5f);
    EXPECT_EQ(built->engineSounds[0].maxRPM, 3000.0f);
    ASSERT_TRUE(built->engineSounds[0].audioClipOn);
    EXPECT_EQ(built->engineSounds[0].audioClipOn->name(), "EngineLowOn");
    // An empty authored entry is filled by its position in the list: the second one gets the
    // medium layer's 2000 rpm.
    EXPECT_EQ(built->engineSounds[1].minRPM, 2000.0f);

    // A copy of the live car keeps what was tuned on it, and its sources.
    Frame(10);
    // 0.4 differs from the authored 0.3 and from the default 0.1, so a copy rebuilt from either
    // would be caught. The same goes for 2500 against 3000.
    built->windSound.maxVolume = 0.4f;
    built->engineSounds[0].maxRPM = 2500.0f;
    engine::SceneObject* copy = engine::SceneSerializer::Copy(*root, engineHolder->scene());
    auto* copied = copy->GetComponentInChildren<TORVA_Audio>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->windSound.maxVolume, 0.4f);
    EXPECT_EQ(copied->engineSounds[0].maxRPM, 2500.0f);
    ASSERT_TRUE(copied->windSound.audioSource);
    // The copied record must point at the source inside the copied tree. If it still pointed at
    // the original's, both cars would drive the same source.
    EXPECT_NE(copied->windSound.audioSource.Get(), built->windSound.audioSource.Get());
    EXPECT_TRUE(copied->windSound.audioSource->transform().IsChildOf(copy->transform()));
}

TEST_F(SoundLifecycle, ASteadyFrameAllocatesNothing) {
    Car car = BuildFullCar();
    // Twenty frames are 0.4 s, past the collection, so one-time setup is over before counting
    // starts.
    Frame(20);
    float rpm = 3000.0f;
    testsupport::AllocationScope scope;
    // The revs climb from 3050 to 4500 rpm and the nitrous flips each frame, so volumes and
    // pitches really change while allocations are counted.
    for (int i = 0; i < 30; ++i) {
        rpm += 50.0f;
        car.engine->OverrideRPM(rpm);
        nos->nosInUse = (i % 2) == 0;
        Frame();
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

TEST_F(SoundLifecycle, ShiftingUpAndDownAllocatesNothingOnceWarm) {
    Car car = BuildFullCar();
    // Every shift plays a one-shot gear sound on an object of its own that goes after its clip.
    // Shifts alternately up and down; counts the gear sounds made and keeps the first one's handle.
    // Handles keep their records, so warming up and counting must hold the same ones.
    engine::Ref<engine::AudioSource> last;
    // last is shared by all calls, so the final sound of the warm-up is not counted again by the
    // measured run.
    auto shift = [&](int shifts, engine::Ref<engine::AudioSource>& first) {
        int made = 0;
        for (int s = 0; s < shifts; ++s) {
            // Both calls ask for an even number of shifts, so each ends in the gear it began with.
            if (s % 2 == 0) car.gearbox->ShiftUp();
            else car.gearbox->ShiftDown();
            for (int i = 0; i < 20; ++i) {
                Frame();
                engine::AudioSource* latest = sound->gearboxSound.audioSource.Get();
                // Null means that no gear sound is alive, and equal to last means that this one
                // has been counted already.
                if (!latest || latest == last.Get()) continue;
                if (made++ == 0) first.Reset(latest);
                last.Reset(latest);
            }
        }
        return made;
    };
    engine::Ref<engine::AudioSource> first;
    shift(4, first);
    // Lets go of the warm-up's handle, so that its record is free again when the measured run
    // fills first.
    first.Reset();

    testsupport::AllocationScope scope;
    const int made = shift(12, first);
    // Taken before the expectations, which may allocate memory themselves.
    const std::size_t allocations = scope.Allocations();

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(made, 12) << "a gear sound for every shift";
    EXPECT_FALSE(first) << "and they go again";
}

TEST_F(SoundLifecycle, AScriptedDriveIsWrittenToAWavFileAsTheListenerHearsIt) {
    Car car = BuildFullCar();
    // Wind and reversing whine follow the speed, so standing still keeps them out of the loudness
    // and pitch comparison.
    car.controller->speed = 0.0f;
    car.engine->turboCharged = false;
    // The process id keeps test runs going on at the same time from writing to one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("torva-drive-" + std::to_string(::getpid()) + ".wav")).string();
    ASSERT_TRUE(audio->StartCapture(path, engine::AudioSampleFormat::Float32));
    // Idle, a rev-up to 6000 rpm on full throttle, then the throttle closed.
    const int frames = 150;
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / frames;
        // The ramp runs from t = 0.3 to 0.7: at t = 0.5 it gives 800 + 0.2 / 0.4 x 5200 = 3400
        // rpm.
        car.engine->OverrideRPM(t < 0.3f ? 800.0f : 800.0f + (t - 0.3f) / 0.4f * 5200.0f);
        car.engine->fuelInput = t < 0.3f ? 0.2f : (t < 0.7f ? 1.0f : 0.0f);
        // Without this the ramp would carry on to almost 9900 rpm at the end; it holds 6000 while
        // the throttle is closed.
        if (t >= 0.7f) car.engine->OverrideRPM(6000.0f);
        Frame();
    }
    // Capture has to end before the file is read back. At 44100 samples per second a 0.02 s frame
    // is 882, so 150 frames should give 132300.
    audio->StopCapture();
    // 0.02 s is not exactly representable: a frame's share may round down once.
    EXPECT_NEAR(static_cast<double>(audio->CapturedFrames()), frames * 882.0, 1.0);

    std::unique_ptr<engine::AudioClip> wav = engine::AudioClip::Load(path);
    // Removed before the asserts, so a failed load leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_NE(wav, nullptr);
    ASSERT_EQ(wav->Channels(), 2);
    EXPECT_EQ(wav->Frames(), audio->CapturedFrames());
    // from and to are shares of the whole recording; the two channels are averaged into one.
    auto stretch = [&](float from, float to) {
        std::vector<float> x;
        for (int f = static_cast<int>(from * wav->Frames()); f < static_cast<int>(to * wav->Frames()); ++f)
            x.push_back(0.5f * (wav->Sample(f, 0) + wav->Sample(f, 1)));
        return x;
    };
    // Upward zero crossings per second: a rough measure of how high it sounds.
    auto brightness = [](const std::vector<float>& x) {
        // A plain tone crosses upwards once per period: 44 crossings in 4410 samples at 44100 per
        // second give 440. The stretch must not be empty, as its length is the divisor.
        int crossings = 0;
        for (std::size_t i = 1; i < x.size(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f) ++crossings;
        return static_cast<float>(crossings) * kRate / static_cast<float>(x.size());
    };
    // Idle skips the first 0.15 s, revved covers the ramp from 4700 to 6000 rpm, and closed starts
    // 0.15 s after the throttle shuts, which gives the loops time to change over.
    const std::vector<float> idle = stretch(0.05f, 0.3f), revved = stretch(0.6f, 0.7f), closed = stretch(0.75f, 1.0f);
    EXPECT_GT(Rms(idle), 0.005f);
    EXPECT_GT(Rms(revved), Rms(idle)) << "full throttle at high revs is louder than idling";
    EXPECT_GT(Rms(closed), 0.005f) << "the off-throttle loops carry on";
    EXPECT_GT(brightness(revved), 1.3f * brightness(idle)) << "and higher";
}
