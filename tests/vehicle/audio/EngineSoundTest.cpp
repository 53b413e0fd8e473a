// The engine routine of the sound component: layers, start sound, turbo whine
// and blow-off, on a real engine held at chosen speeds, heard through the
// loopback device.
#include "AudioFixture.h"

#include "platform/core/Log.h"

#include <array>
#include <cmath>

namespace {

// Base frequencies of the tone clips that stand in for each layer's loops
// (idle, low, medium, high; on and off), far enough apart to be told apart
// in the mix at every pitch.
struct LayerTones {
    float on, off;
};
// Indexed like engineSounds and kLayerNames, so the first row (440 and 550 Hz) is low and the last
// (220 and 330 Hz) is idle. Neighbours are 110 Hz apart and all scale by one pitch, so even at the
// lowest, 0.85, they keep 93 Hz between them, while a 0.1 s Hann window spreads a tone about 20 Hz
// to each side.
constexpr std::array<LayerTones, 4> kTones = {{{440.0f, 550.0f}, {660.0f, 770.0f}, {880.0f, 990.0f}, {220.0f, 330.0f}}};
// The reset layers are low, medium, high, idle.
constexpr const char* kLayerNames[4] = {"low", "medium", "high", "idle"};

// Holds one car whose engine speed and fuel are set directly. A test prepares clips and tuning,
// calls Hold, and runs a frame so that the sound component reacts; only then are sources read or
// the mix heard. Tests of source settings can use the clips that Reset supplies, while tests that
// separate layers in the mix need ToneLayers.
class EngineSound : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        car = BuildEngineCar();
    }
    // The reset layers with tone clips in place of the synthesised loops.
    void ToneLayers() {
        // Reset comes first because it fills in the layers whose clips are then replaced. Call
        // this before running a frame, so that the sources are made from the tones.
        car.sound->Reset();
        for (std::size_t i = 0; i < 4; ++i) {
            car.sound->engineSounds[i].audioClipOn = Tone(kTones[i].on, std::string(kLayerNames[i]) + " on");
            car.sound->engineSounds[i].audioClipOff = Tone(kTones[i].off, std::string(kLayerNames[i]) + " off");
        }
    }
    // The pitch expected of the reset layers: 0.85 at standstill, 1.25 at 4000 rpm, and 1.65 from
    // 8000 rpm up. The 8000 matches the maxEngineRPM set by BuildEngineCar.
    static float Pitch(float rpm) { return 0.85f + 0.8f * std::min(rpm / 8000.0f, 1.0f); }
    // Level of each layer's on and off loop in a stretch of the mix at `rpm`.
    struct Heard {
        std::array<float, 4> on{}, off{};
        float loudest = 0.0f;
    };
    // Looks for each loop at its base tone times the expected pitch, so a wrong pitch shows up as
    // a missing level. The caller must already have held this rpm and run a frame. Each call moves
    // the mix on by 0.15 s.
    Heard HearLayers(float rpm) {
        const std::vector<float> mix = Hear(0.1f);
        Heard h;
        for (std::size_t i = 0; i < 4; ++i) {
            h.on[i] = Level(mix, kTones[i].on * Pitch(rpm));
            h.off[i] = Level(mix, kTones[i].off * Pitch(rpm));
            h.loudest = std::max({h.loudest, h.on[i], h.off[i]});
        }
        return h;
    }

    EngineCar car;
};

} // namespace

TEST_F(EngineSound, TheResetLayersFollowTheWorkedExample) {
    car.sound->Reset();
    // The checks below dereference the sources made from these clips, so a sound set that failed
    // to load ends the test here.
    ASSERT_NE(car.sound->engineSounds[0].audioClipOn.Get(), nullptr) << "the settings' sound set";
    struct Case {
        float rpm;
        std::array<float, 4> volume; // low, medium, high, idle
        float pitch;
    };
    // The low layer rises over 0..3000 rpm to 0.55 and then falls over another 3000: at 4000 it is
    // 1000 past its top, so 0.55 * (1 - 1000/3000) = 0.367. Medium, over 2000..6000 up to 0.65, is
    // then halfway up at 0.325; at 7000 it is a quarter of its width past the top, at 0.4875.
    const Case cases[] = {
        {800.0f, {0.55f * 800.0f / 3000.0f, 0.0f, 0.0f, 0.75f}, 0.93f},
        {1200.0f, {0.22f, 0.0f, 0.0f, 0.375f}, 0.97f},
        {4000.0f, {0.55f * (1.0f - 1000.0f / 3000.0f), 0.325f, 0.0f, 0.0f}, 1.25f},
        {7000.0f, {0.0f, 0.65f * 0.75f, 0.375f, 0.0f}, 1.55f},
    };
    // The two ends of the throttle: at fuel 1 the on loops carry the whole layer volume, at fuel 0
    // the off loops do.
    for (const float fuel : {1.0f, 0.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.rpm << " rpm, fuel " << fuel);
            Hold(car, c.rpm, fuel);
            Frame();
            for (std::size_t i = 0; i < 4; ++i) {
                SCOPED_TRACE(kLayerNames[i]);
                const TORVA_Audio::EngineSound& layer = car.sound->engineSounds[i];
                ASSERT_TRUE(layer.audioSourceOn && layer.audioSourceOff);
                EXPECT_TRUE(layer.audioSourceOn->IsPlaying());
                EXPECT_TRUE(layer.audioSourceOff->IsPlaying());
                EXPECT_NEAR(layer.audioSourceOn->Volume(), c.volume[i] * fuel, 1e-3f);
                EXPECT_NEAR(layer.audioSourceOff->Volume(), c.volume[i] * (1.0f - fuel), 1e-3f);
                EXPECT_NEAR(layer.audioSourceOn->Pitch(), c.pitch, 1e-4f);
                // Compared exactly: both loops of a layer get the same pitch, or they would drift
                // out of tune while cross-fading.
                EXPECT_EQ(layer.audioSourceOff->Pitch(), layer.audioSourceOn->Pitch());
            }
        }
    }
}

TEST_F(EngineSound, AtIdleOnlyTheIdleLayerIsHeard) {
    // A set whose low layer starts where the idle layer is full. (With the reset
    // ranges the low layer already sounds at idle, as the worked example shows.)
    ToneLayers();
    // In layer order, with idle last. At 900 rpm idle is at the top of its range, low is right at
    // its minimum and so at zero, and medium and high have not begun.
    const float ranges[4][2] = {{900.0f, 3000.0f}, {3000.0f, 6000.0f}, {6000.0f, 8000.0f}, {0.0f, 900.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        car.sound->engineSounds[i].minRPM = ranges[i][0];
        car.sound->engineSounds[i].maxRPM = ranges[i][1];
    }
    // Partial fuel splits the idle layer into 0.3 on and 0.7 off, so both of its loops must be
    // audible.
    Hold(car, 900.0f, 0.3f); // idling: the idle control's fuel
    Frame(2);
    const Heard h = HearLayers(900.0f);
    EXPECT_GT(h.on[3], 0.01f);
    EXPECT_GT(h.off[3], 0.01f);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kLayerNames[i]);
        EXPECT_LT(h.on[i], 0.01f * h.loudest);
        EXPECT_LT(h.off[i], 0.01f * h.loudest);
    }
}

TEST_F(EngineSound, RisingRevsRaiseEveryLayersPitchAndCrossFadeTheLayersOverTheirRanges) {
    ToneLayers();
    struct Case {
        float rpm;
        std::array<float, 4> volume; // low, medium, high, idle
    };
    // The pitch needs no column here: HearLayers searches at the expected frequency, so a wrong
    // pitch fails the level check.
    const Case cases[] = {
        {800.0f, {0.55f * 800.0f / 3000.0f, 0.0f, 0.0f, 0.75f}},
        {1200.0f, {0.22f, 0.0f, 0.0f, 0.375f}},
        {4000.0f, {0.55f * (1.0f - 1000.0f / 3000.0f), 0.325f, 0.0f, 0.0f}},
        {7000.0f, {0.0f, 0.65f * 0.75f, 0.375f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rpm << " rpm");
        Hold(car, c.rpm, 1.0f);
        Frame(2);
        // Each loop is heard at its base tone times the engine-wide pitch, at
        // the layer's share of the loudest layer.
        const Heard h = HearLayers(c.rpm);
        const float loudest = *std::max_element(c.volume.begin(), c.volume.end());
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(kLayerNames[i]);
            // Dividing by the loudest on both sides removes the clip amplitude and the mixer's
            // gain. At 4000 rpm low is the loudest with 0.367, and medium is expected at 0.325 /
            // 0.367 = 0.886.
            EXPECT_NEAR(h.on[i] / h.loudest, c.volume[i] / loudest, 0.02f);
            EXPECT_LT(h.off[i], 0.01f * h.loudest) << "full throttle: the off loops are silent";
        }
    }
}

TEST_F(EngineSound, ClosingTheThrottleHandsEachLayerOverToItsOffLoop) {
    ToneLayers();
    // The speed stays at 4000 rpm in all three stretches, so the layer volumes and pitch hold
    // still and only the split between on and off changes.
    Hold(car, 4000.0f, 1.0f);
    Frame(2);
    const Heard open = HearLayers(4000.0f);
    Hold(car, 4000.0f, 0.25f);
    Frame();
    const Heard quarter = HearLayers(4000.0f);
    Hold(car, 4000.0f, 0.0f);
    Frame();
    const Heard closed = HearLayers(4000.0f);

    // The other layers are silent at this speed, and a ratio of their levels would only divide
    // noise by noise.
    for (std::size_t i : {0u, 1u}) { // the layers heard at 4000 rpm
        SCOPED_TRACE(kLayerNames[i]);
        // At fuel 0.25 the off loop gets 0.75 of the layer and the on loop 0.25, hence three to
        // one.
        EXPECT_NEAR(quarter.off[i] / quarter.on[i], 3.0f, 0.1f) << "a quarter on, three quarters off";
        EXPECT_NEAR(quarter.on[i] + quarter.off[i], open.on[i], 0.02f * open.on[i]) << "the layer keeps its level";
        EXPECT_NEAR(closed.off[i], open.on[i], 0.02f * open.on[i]);
        EXPECT_LT(closed.on[i], 0.01f * closed.loudest);
    }
}

TEST_F(EngineSound, ALayerFadesOutAboveItsRangeOverOneRangeWidthAndPitchStopsAtTheTop) {
    car.sound->Reset();
    const TORVA_Audio::EngineSound& medium = car.sound->engineSounds[1]; // 2000..6000, up to 0.65
    struct Case {
        float rpm, volume, pitch;
    };
    // The range is 4000 rpm wide, so at 8000 the layer is half a width past its top: 0.65 * (1 -
    // 2000/4000) = 0.325. It reaches zero at 10000, and 14000 checks that the volume does not go
    // negative. The pitch stops at 1.65 because the rev ratio is capped at 1.
    for (const Case c : {Case{6000.0f, 0.65f, 1.45f}, Case{8000.0f, 0.325f, 1.65f}, Case{10000.0f, 0.0f, 1.65f},
                         Case{14000.0f, 0.0f, 1.65f}}) {
        SCOPED_TRACE(c.rpm);
        Hold(car, c.rpm, 1.0f);
        Frame();
        EXPECT_NEAR(medium.audioSourceOn->Volume(), c.volume, 1e-4f);
        EXPECT_NEAR(medium.audioSourceOn->Pitch(), c.pitch, 1e-4f);
    }
}

TEST_F(EngineSound, ALayerWithOneClipPlaysButStaysSilent) {
    // Taken without a Reset, so this is the component's initial layer, and it is given only one of
    // its two clips.
    TORVA_Audio::EngineSound& layer = car.sound->engineSounds[0];
    layer.audioClipOn = Tone(440.0f, "Only on");
    Hold(car, 4000.0f, 1.0f);
    Frame(3);
    ASSERT_TRUE(layer.audioSourceOn);
    EXPECT_FALSE(layer.audioSourceOff);
    EXPECT_TRUE(layer.audioSourceOn->IsPlaying());
    // Even at 4000 rpm and full fuel the lone source stays at zero volume and unit pitch: the
    // cross-fade applies only to a layer that has both loops.
    EXPECT_EQ(layer.audioSourceOn->Volume(), 0.0f);
    EXPECT_EQ(layer.audioSourceOn->Pitch(), 1.0f);
    EXPECT_EQ(layer.audioSourceOn->sceneObject().name(), "Only on");
    EXPECT_EQ(layer.audioSourceOn->transform().localPosition(), engine::Vector3(0.0f, 0.0f, 1.5f));
    EXPECT_EQ(layer.audioSourceOn->MinDistance(), 10.0f);
    EXPECT_EQ(layer.audioSourceOn->MaxDistance(), 200.0f);
}

TEST_F(EngineSound, WithoutAnEngineNoEngineStartTurboOrBlowOffSoundIsMade) {
    // A second vehicle beside the fixture's own. Its engine pointer is null, so Hold must not be
    // called on it.
    EngineCar bare = BuildEngineCar(false);
    // Supplies the layers with clips, so that the absence of sources below comes from the missing
    // engine.
    bare.sound->Reset();
    Frame(5);
    for (const TORVA_Audio::EngineSound& layer : bare.sound->engineSounds) {
        EXPECT_FALSE(layer.audioSourceOn);
        EXPECT_FALSE(layer.audioSourceOff);
    }
    EXPECT_FALSE(bare.sound->engineStart.audioSource);
    EXPECT_FALSE(bare.sound->turboSound.audioSource);
    EXPECT_FALSE(bare.sound->blowSound.audioSource);
}

TEST_F(EngineSound, TheStartSoundPlaysWhileCrankingAndStartsAgainWhenCrankingOutlastsIt) {
    car.sound->engineStart.audioClips = Tone(300.0f, "Start", 0.3f);
    Frame();
    engine::AudioSource* start = car.sound->engineStart.audioSource.Get();
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->IsPlaying()) << "made at once, heard only when cranking";
    EXPECT_FALSE(start->Loop());
    EXPECT_EQ(start->Volume(), 1.0f);
    EXPECT_EQ(start->transform().localPosition(), engine::Vector3(0.0f, 0.0f, 1.5f));

    // Stopped first, so that StartEngine has a standing engine to crank.
    car.engine->engineRunning = false;
    car.engine->StartEngine(); // cranks for one second
    int starts = 0;
    bool was = false;
    // 60 frames are 1.2 s, enough for the one-second start and the end of the last clip. Starts
    // fall near 0, 0.3, 0.6 and 0.9 s, which makes four.
    for (int i = 0; i < 60; ++i) {
        Frame();
        Listen(kStep); // the clip runs with the mix
        // Sampled after the audio is drawn and before the next frame can restart the clip, so each
        // end is seen as a gap and each restart counts once.
        const bool now = start->IsPlaying();
        if (now && !was) ++starts;
        was = now;
    }
    EXPECT_EQ(starts, 4) << "a 0.3 s clip over a one-second start, then not again";
    EXPECT_FALSE(start->IsPlaying());
}

TEST_F(EngineSound, TheTurboWhineFollowsTheBoostAndTheBlowOffWaitsForItsSource) {
    car.engine->turboCharged = true;
    car.sound->turboSound.audioClips = Tone(2000.0f, "Turbo");
    // With two clips the one that plays is not fixed, so the check at the end accepts either.
    car.sound->blowSound.audioClips = {Tone(1500.0f, "Blow A", 0.2f), Tone(1700.0f, "Blow B", 0.2f)};
    // The boost falls in the very first step: the engine reports a blow-off.
    car.engine->turboChargePsi_Old = 10.0f;
    // Closed throttle leaves nothing to hold the boost up, so it drops from the preset 10 within
    // this frame.
    Hold(car, 6000.0f, 0.0f);
    Frame();
    ASSERT_TRUE(car.engine->turboBlowOut);
    engine::AudioSource* whine = car.sound->turboSound.audioSource.Get();
    engine::AudioSource* blow = car.sound->blowSound.audioSource.Get();
    ASSERT_NE(whine, nullptr);
    ASSERT_NE(blow, nullptr);
    EXPECT_TRUE(whine->IsPlaying());
    EXPECT_TRUE(whine->Loop());
    EXPECT_EQ(whine->Volume(), 0.0f);
    EXPECT_FALSE(blow->IsPlaying()) << "never in the frame its source is made";
    // The source is named after the first clip in the list, whichever one is played later.
    EXPECT_EQ(blow->sceneObject().name(), "Blow A");
    EXPECT_FLOAT_EQ(blow->Volume(), 0.2f);
    EXPECT_EQ(blow->transform().localPosition(), engine::Vector3(0.0f, 0.0f, -1.5f));

    // Half the rev range spools half the boost at full throttle.
    Hold(car, 6000.0f, 1.0f);
    Frame();
    EXPECT_NEAR(whine->Volume(), 0.5f, 1e-4f);
    Hold(car, 8000.0f, 1.0f);
    Frame();
    EXPECT_NEAR(whine->Volume(), 1.0f, 1e-4f);
    // At 8000 rpm the engine layers run at pitch 1.65, which would move this tone to 3300 Hz.
    // Finding it at 2000 Hz shows the whine is left out of that scaling.
    EXPECT_GT(Level(Hear(0.1f), 2000.0f), 0.05f) << "the whine keeps its pitch";

    Hold(car, 8000.0f, 0.0f); // throttle shut: the boost falls and blows off
    Frame();
    ASSERT_TRUE(car.engine->turboBlowOut);
    // The source has existed since the first frame, so this time the blow-off is played in the
    // frame that reports it.
    EXPECT_TRUE(blow->IsPlaying());
    EXPECT_TRUE(blow->Clip() == car.sound->blowSound.audioClips[0].Get() ||
                blow->Clip() == car.sound->blowSound.audioClips[1].Get());
    EXPECT_EQ(whine->Volume(), 0.0f);
}

TEST_F(EngineSound, RemovedEngineLayersAreGoneForGood) {
    car.sound->Reset();
    Hold(car, 3000.0f, 1.0f);
    Frame(2);
    // References are collected beforehand because DisableEngineSounds empties the list through
    // which the objects are reached. The frames above must have run, or there would be no sources
    // to dereference.
    std::vector<engine::Ref<engine::SceneObject>> layerObjects;
    for (const TORVA_Audio::EngineSound& layer : car.sound->engineSounds) {
        layerObjects.emplace_back(&layer.audioSourceOn->sceneObject());
        layerObjects.emplace_back(&layer.audioSourceOff->sceneObject());
    }
    const std::size_t before = Sounds(car.sound->sceneObject()).size();
    car.sound->DisableEngineSounds();
    // The list is empty as soon as the call returns, while the sound objects are checked only
    // after further frames have run.
    EXPECT_TRUE(car.sound->engineSounds.empty());
    Frame(3);
    for (const auto& o : layerObjects) EXPECT_FALSE(o);
    // Four layers with an on and an off loop each make eight sounds fewer.
    EXPECT_EQ(Sounds(car.sound->sceneObject()).size(), before - 8);
    EXPECT_TRUE(car.sound->engineStart.audioSource) << "the other engine sounds stay";
    car.sound->DisableEngineSounds(); // nothing left: nothing happens
}

TEST_F(EngineSound, DegenerateTuningStaysFiniteAndSilentWhereItHasNoMeaning) {
    ToneLayers();
    // A range of zero width, held at exactly its own rpm, would make a plain fade formula divide
    // zero by zero.
    car.sound->engineSounds[1].minRPM = car.sound->engineSounds[1].maxRPM = 4000.0f;
    car.engine->turboCharged = true;
    // A maximum boost of zero leaves the whine's volume without a scale; it has to come out as 0.
    car.engine->maxTurboChargePsi = 0.0f;
    car.sound->turboSound.audioClips = Tone(2000.0f, "Turbo");
    // Cleared so that the count below covers this test alone. Three frames follow, so a warning
    // repeated every frame would be counted more than once.
    engine::Log::ClearTail();
    Hold(car, 4000.0f, 1.0f);
    Frame(3);
    EXPECT_EQ(car.sound->engineSounds[1].audioSourceOn->Volume(), 0.0f) << "an empty range has nothing to fade";
    EXPECT_EQ(engine::Log::CountInTail("an engine layer's minRPM is not below its maxRPM"), 1u) << "said once";
    EXPECT_EQ(car.sound->turboSound.audioSource->Volume(), 0.0f);

    // The engine is still held at 4000 rpm, so the rev ratio has a zero divisor; it must read as
    // 1, which gives each layer its maxPitch.
    car.engine->maxEngineRPM = 0.0f; // no rev range: any speed reads as the top
    Frame();
    for (const TORVA_Audio::EngineSound& layer : car.sound->engineSounds) {
        EXPECT_TRUE(std::isfinite(layer.audioSourceOn->Volume()));
        EXPECT_FLOAT_EQ(layer.audioSourceOn->Pitch(), layer.maxPitch);
    }
}
