// The audio service heard through the OpenAL Soft loopback device.
#include "AudioTestUtil.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEmitter.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/AudioService.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;
using namespace audiotest;

namespace {

// Mixer ramps and resampler start-up settle within this many frames.
constexpr std::size_t Settle = 4096;

// Gives a test a service of its own on the loopback device, where sound advances only when the
// test renders. The limiter is off so that levels stay in proportion, and the pool of 32 voices is
// the number the counts of free voices start from.
class Loopback : public ::testing::Test {
protected:
    Loopback() {
        AudioServiceSettings s;
        s.backend = AudioBackend::Loopback;
        s.outputLimiter = false;
        s.voiceCount = 32;
        service = std::make_unique<AudioService>(s);
    }
    // Renders and returns one channel (0 left, 1 right) without the settling frames.
    std::vector<float> Ear(int channel, float seconds = 0.25f) {
        // Renders the settling frames on top of the asked time, so the result still covers the
        // full length: 0.25 s is 11025 frames kept out of 15121 rendered. Playback moves on by the
        // larger figure, which matters to a test that also reads the clock.
        auto mix = service->Render(static_cast<int>(seconds * Rate) + static_cast<int>(Settle));
        std::vector<float> ch;
        ch.reserve(mix.size() / 2 - Settle);
        for (std::size_t i = Settle; i < mix.size() / 2; ++i) ch.push_back(mix[2 * i + channel]);
        return ch;
    }
    // Renders exactly the asked time and keeps the start-up frames, both ears interleaved. Tests
    // that check playback time use this one, since it moves the clock by no more than they ask.
    std::vector<float> Stereo(float seconds = 0.25f) { return service->Render(static_cast<int>(seconds * Rate)); }
    // Level of one source configured by `setup`, heard in the left ear.
    template <class F> float LevelOf(F&& setup, float hz = 440.0f) {
        // A fresh emitter for each measurement, set up before Play so that it starts with its
        // final settings. It is stopped at the end, or its tone would add to the next level
        // measured at the same pitch.
        AudioEmitter e(service.get());
        e.SetClip(Sine(hz, 1.0f));
        e.SetLoop(true);
        setup(e);
        e.Play();
        const float level = ToneLevel(Ear(0), hz);
        e.Stop();
        service->Render(1024); // let the stop ramp out before the next measurement
        return level;
    }

    std::unique_ptr<AudioService> service;
};

TEST_F(Loopback, OpensWithVoicesAndFilters) {
    ASSERT_EQ(service->Backend(), AudioBackend::Loopback);
    EXPECT_EQ(service->VoiceCount(), 32);
    EXPECT_EQ(service->FreeVoices(), 32);
    // The low-pass and high-pass tests further down depend on this support, so without it they
    // would fail for a reason that is not their own.
    EXPECT_TRUE(service->HasFilters());
    EXPECT_EQ(service->SampleRate(), Rate);
}

TEST_F(Loopback, PitchScalesTheHeardFrequency) {
    struct Case { float pitch, expectedHz; };
    for (Case c : {Case{1.0f, 440.0f}, Case{1.5f, 660.0f}, Case{0.5f, 220.0f}, Case{2.0f, 880.0f}}) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch));
        AudioEmitter e(service.get());
        e.SetClip(Sine(440.0f, 2.0f));
        e.SetLoop(true);
        e.SetPitch(c.pitch);
        e.Play();
        // The tolerance is 1 percent of the expected pitch, 4.4 Hz at 440, so it stays equally
        // strict for the slow and the fast cases.
        EXPECT_NEAR(ZeroCrossingHz(Ear(0, 0.5f)), c.expectedHz, c.expectedHz * 0.01f);
    }
}

TEST_F(Loopback, PitchAndVolumeReadBackClamped) {
    AudioEmitter e(service.get());
    e.SetVolume(1.7f);
    EXPECT_EQ(e.Volume(), 1.0f);
    e.SetVolume(-0.3f);
    EXPECT_EQ(e.Volume(), 0.0f);
    e.SetPitch(50.0f);
    EXPECT_EQ(e.Pitch(), AudioEmitter::MaxPitch);
    e.SetPitch(0.0f);
    EXPECT_EQ(e.Pitch(), AudioEmitter::MinPitch);
    // NaN compares false with both limits and would slip through a plain clamp, so it has a rule
    // of its own: the pitch goes back to 1.
    e.SetPitch(std::nanf(""));
    EXPECT_EQ(e.Pitch(), 1.0f);
    // With the minimum at 20, a maximum of 5 would turn the range inside out, so it reads back as
    // 20.
    e.SetMinDistance(20.0f);
    e.SetMaxDistance(5.0f);
    EXPECT_EQ(e.MaxDistance(), 20.0f) << "the maximum distance never falls below the minimum";
}

TEST_F(Loopback, VolumeScalesTheLevel) {
    const float full = LevelOf([](AudioEmitter& e) { e.SetVolume(1.0f); });
    ASSERT_GT(full, 0.1f);
    for (float v : {0.5f, 0.25f, 0.0f}) {
        SCOPED_TRACE("volume " + std::to_string(v));
        // Dividing by the full level takes out the clip's own amplitude and the gain of the mix,
        // which leaves the volume itself as the expected value.
        EXPECT_NEAR(LevelOf([&](AudioEmitter& e) { e.SetVolume(v); }) / full, v, 0.02f);
    }
}

// The expected gain is the minimum distance divided by the distance, which is first held between
// minimum and maximum. Minimum 5 at 10 m gives 5 / 10 = 0.5, and a maximum of 5 at 10 m stops the
// fall at 1 / 5 = 0.2.
TEST_F(Loopback, LogarithmicRolloffIsInverseDistanceClamped) {
    auto at = [&](float distance, float minD, float maxD) {
        return LevelOf([&](AudioEmitter& e) {
            e.SetSpatialBlend(1.0f);
            e.SetMinDistance(minD);
            e.SetMaxDistance(maxD);
            e.SetPosition(Vector3(0.0f, 0.0f, distance)); // straight ahead: both ears alike
        });
    };
    // Half a metre is inside the minimum of 1 m, so this is the level without any loss, and the
    // others are measured against it.
    const float reference = at(0.5f, 1.0f, 500.0f);
    ASSERT_GT(reference, 0.05f);
    struct Case { const char* name; float distance, minD, maxD, expected; };
    for (Case c : {Case{"inside the minimum", 0.9f, 1.0f, 500.0f, 1.0f}, Case{"2 m", 2.0f, 1.0f, 500.0f, 0.5f},
                   Case{"10 m", 10.0f, 1.0f, 500.0f, 0.1f}, Case{"min 5 at 10 m", 10.0f, 5.0f, 500.0f, 0.5f},
                   Case{"held at the maximum", 10.0f, 1.0f, 5.0f, 0.2f}}) {
        SCOPED_TRACE(c.name);
        // A tenth of the expected value plus a small fixed part: at 10 m, where 0.1 is expected,
        // the level may be off by 0.015.
        EXPECT_NEAR(at(c.distance, c.minD, c.maxD) / reference, c.expected, 0.1f * c.expected + 0.005f);
    }
}

// The gain falls in a straight line from the minimum of 1 m to the maximum of 11 m. At 6 m it is
// (11 - 6) / (11 - 1) = 0.5, and at 12 m, past the end, nothing is left.
TEST_F(Loopback, LinearRolloffReachesSilenceAtTheMaximum) {
    auto at = [&](float distance) {
        return LevelOf([&](AudioEmitter& e) {
            e.SetSpatialBlend(1.0f);
            e.SetRolloffMode(AudioRolloffMode::Linear);
            e.SetMinDistance(1.0f);
            e.SetMaxDistance(11.0f);
            e.SetPosition(Vector3(0.0f, 0.0f, distance));
        });
    };
    const float reference = at(0.5f);
    EXPECT_NEAR(at(6.0f) / reference, 0.5f, 0.05f);
    EXPECT_LT(at(12.0f) / reference, 0.01f);
}

TEST_F(Loopback, SpatialBlendZeroIsEqualInBothEars) {
    AudioEmitter e(service.get());
    e.SetClip(Sine(440.0f, 1.0f));
    e.SetLoop(true);
    e.SetSpatialBlend(0.0f);
    e.SetPosition(Vector3(30.0f, 0.0f, 0.0f)); // far to the right: must not matter in 2D
    e.Play();
    auto mix = Stereo(0.3f);
    const float left = ToneLevel(Channel(mix, 0), 440.0f), right = ToneLevel(Channel(mix, 1), 440.0f);
    ASSERT_GT(left, 0.1f);
    EXPECT_NEAR(left / right, 1.0f, 0.01f);
}

TEST_F(Loopback, A3DSourceIsLouderInTheNearEar) {
    // The last field is the channel that must be louder, 0 for left and 1 for right. It also
    // serves as an index below, where one minus it picks the other ear.
    struct Case { const char* name; Vector3 position; int louder; };
    for (Case c : {Case{"right", Vector3(3.0f, 0.0f, 0.0f), 1}, Case{"left", Vector3(-3.0f, 0.0f, 0.0f), 0}}) {
        SCOPED_TRACE(c.name);
        AudioEmitter e(service.get());
        e.SetClip(Sine(440.0f, 1.0f));
        e.SetLoop(true);
        e.SetSpatialBlend(1.0f);
        e.SetPosition(c.position);
        e.Play();
        auto mix = Stereo(0.3f);
        const float ear[2] = {ToneLevel(Channel(mix, 0), 440.0f), ToneLevel(Channel(mix, 1), 440.0f)};
        EXPECT_GT(ear[c.louder], 2.0f * ear[1 - c.louder]);
    }
}

TEST_F(Loopback, TheListenerTurnsWithItsRotation) {
    // Turned 90 degrees to the right, a source straight ahead in the world is on the listener's left.
    service->SetListenerPose(Vector3::Zero(), Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // An update of zero seconds passes the new pose on without moving time, so the listener has
    // already turned when the source starts.
    service->Update(0.0f);
    AudioEmitter e(service.get());
    e.SetClip(Sine(440.0f, 1.0f));
    e.SetLoop(true);
    e.SetSpatialBlend(1.0f);
    e.SetPosition(Vector3(0.0f, 0.0f, 3.0f));
    e.Play();
    auto mix = Stereo(0.3f);
    EXPECT_GT(ToneLevel(Channel(mix, 0), 440.0f), 2.0f * ToneLevel(Channel(mix, 1), 440.0f));
}

// A part-3D source is placed relative to the listener, so it must be placed
// again whenever the listener moves or turns, and when it moves itself, but
// each frame in which nothing moved leaves it where it is.
TEST_F(Loopback, APartlySpatialSourceIsPlacedAgainWhenTheListenerOrItMoves) {
    AudioEmitter e(service.get());
    e.SetClip(Sine(440.0f, 1.0f));
    e.SetLoop(true);
    // A blend of 0.6 is neither flat nor fully 3D, the case in which the source's place depends on
    // the listener's pose as well as on its own.
    e.SetSpatialBlend(0.6f);
    e.SetPosition(Vector3(4.0f, 0.0f, 0.0f));
    e.Play();
    // Which ear is louder, over a few frames of the mix.
    auto louder = [&] {
        std::vector<float> mix;
        // Each round updates before it renders, as a game frame would, because the update is where
        // the source is placed again.
        for (int i = 0; i < 8; ++i) {
            service->Update(1.0f / 60.0f);
            auto part = Stereo(1.0f / 60.0f);
            mix.insert(mix.end(), part.begin(), part.end());
        }
        const float l = ToneLevel(Channel(mix, 0), 440.0f), r = ToneLevel(Channel(mix, 1), 440.0f);
        // One ear must be at least 1.5 times the other to count. Anything closer gives -1, which
        // matches no step, so a sound stuck in the middle fails as well.
        return r > 1.5f * l ? 1 : l > 1.5f * r ? 0 : -1;
    };
    struct Step {
        const char* what;
        Vector3 listenerAt;
        float listenerYaw;
        Vector3 sourceAt;
        int louder; // 0 left, 1 right
    };
    // The steps build on each other with one emitter that plays on. Turned by 180 degrees, the
    // listener has +x on its left, so the source at x = 4 changes ears. From x = 8 the same source
    // lies towards -x, now the right side, and at x = 12 it is on the left again.
    const Step steps[] = {
        {"on the right", Vector3::Zero(), 0.0f, Vector3(4.0f, 0.0f, 0.0f), 1},
        {"nothing moved", Vector3::Zero(), 0.0f, Vector3(4.0f, 0.0f, 0.0f), 1},
        {"the listener turned round", Vector3::Zero(), 180.0f, Vector3(4.0f, 0.0f, 0.0f), 0},
        {"the listener walked past it", Vector3(8.0f, 0.0f, 0.0f), 180.0f, Vector3(4.0f, 0.0f, 0.0f), 1},
        {"the source went round the listener", Vector3(8.0f, 0.0f, 0.0f), 180.0f, Vector3(12.0f, 0.0f, 0.0f), 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        service->SetListenerPose(step.listenerAt, Quaternion::Euler(0.0f, step.listenerYaw, 0.0f));
        // Setting an unchanged position could by itself cause the source to be placed again and
        // hide a missed listener move, so it is skipped when the place is the same.
        if (!(e.Position() == step.sourceAt)) e.SetPosition(step.sourceAt); // else only the listener moved
        EXPECT_EQ(louder(), step.louder);
    }
}

TEST_F(Loopback, LowPassRemovesAHighToneAndKeepsALowOne) {
    // The emitter ends with each call, so the filtered and the dry sound are never in one mix.
    // Both tones come from the same render, which makes their levels comparable.
    auto levels = [&](bool filtered) {
        AudioEmitter e(service.get());
        e.SetClip(TwoTones(200.0f, 8000.0f, 1.0f));
        e.SetLoop(true);
        if (filtered) e.SetLowPass(1000.0f);
        e.Play();
        auto ear = Ear(0);
        return std::pair{ToneLevel(ear, 200.0f), ToneLevel(ear, 8000.0f)};
    };
    auto [low0, high0] = levels(false);
    auto [low1, high1] = levels(true);
    EXPECT_LT(high1, 0.1f * high0) << "8 kHz must drop by more than 20 dB";
    EXPECT_GT(low1, 0.8f * low0) << "200 Hz must stay";
}

TEST_F(Loopback, HighPassRemovesALowToneAndClearingRestoresIt) {
    // One emitter plays through all three measurements, so the filter has to be put on and taken
    // off a sound that is already running.
    AudioEmitter e(service.get());
    e.SetClip(TwoTones(100.0f, 8000.0f, 1.0f));
    e.SetLoop(true);
    e.Play();
    auto dry = Ear(0);
    e.SetHighPass(2000.0f, 1.0f);
    auto wet = Ear(0);
    e.ClearHighPass();
    auto restored = Ear(0);
    EXPECT_LT(ToneLevel(wet, 100.0f), 0.1f * ToneLevel(dry, 100.0f));
    EXPECT_GT(ToneLevel(wet, 8000.0f), 0.8f * ToneLevel(dry, 8000.0f));
    // The low tone must be back within 5 percent of its dry level, which shows that clearing
    // removes the filter and does not just weaken it.
    EXPECT_NEAR(ToneLevel(restored, 100.0f) / ToneLevel(dry, 100.0f), 1.0f, 0.05f);
}

// The heard level is the product of the source's volume, its group and the groups above it, and
// the listener's volume. Engines at 0.5 inside Sfx at 0.5 gives 0.25 of the full level.
TEST_F(Loopback, MixerGroupsAndListenerVolumeMultiply) {
    const float full = LevelOf([](AudioEmitter&) {});
    AudioMixerGroup* sfx = service->CreateMixerGroup("Sfx");
    AudioMixerGroup* engines = service->CreateMixerGroup("Engines", sfx);
    EXPECT_EQ(service->CreateMixerGroup("Sfx"), sfx) << "a name names one group";
    EXPECT_EQ(service->FindMixerGroup("Engines"), engines);
    EXPECT_EQ(engines->Parent(), sfx);
    EXPECT_EQ(sfx->Parent(), &service->MasterGroup());
    Log::SetEcho(false);
    // Engines already sits under Sfx, so this link would close a circle in which a walk up the
    // parents finds no end. The call is refused and the old parent stays, as the check below
    // shows.
    EXPECT_FALSE(sfx->SetParent(engines)) << "a group cannot route into itself";
    Log::SetEcho(true);
    EXPECT_EQ(sfx->Parent(), &service->MasterGroup());
    sfx->SetVolume(0.5f);
    engines->SetVolume(0.5f);
    EXPECT_NEAR(LevelOf([&](AudioEmitter& e) { e.SetMixerGroup(engines); }) / full, 0.25f, 0.02f);

    // These emitters belong to no test group, so only the listener's volume acts on them: half the
    // level for the first, and the full level for the one that ignores it.
    service->SetMasterVolume(0.5f);
    EXPECT_NEAR(LevelOf([](AudioEmitter&) {}) / full, 0.5f, 0.02f);
    EXPECT_NEAR(LevelOf([](AudioEmitter& e) { e.SetIgnoreListenerVolume(true); }) / full, 1.0f, 0.02f);

    // A change to a group reaches sources that are already playing.
    service->SetMasterVolume(1.0f);
    AudioEmitter e(service.get());
    e.SetClip(Sine(440.0f, 1.0f));
    e.SetLoop(true);
    e.SetMixerGroup(engines);
    e.Play();
    // The source started at 0.5 x 0.5. With Engines raised to 1 during play, just the 0.5 of Sfx
    // is left.
    engines->SetVolume(1.0f);
    EXPECT_NEAR(ToneLevel(Ear(0), 440.0f) / full, 0.5f, 0.02f);
}

TEST_F(Loopback, ListenerPauseHoldsSourcesThatDoNotIgnoreIt) {
    AudioEmitter held(service.get()), free(service.get());
    // The held and the free source have different tones, so a single mix can show that one is
    // silent while the other goes on.
    held.SetClip(Sine(440.0f, 2.0f));
    free.SetClip(Sine(1000.0f, 2.0f));
    free.SetIgnoreListenerPause(true);
    held.Play();
    free.Play();
    Stereo(0.1f);
    service->SetPaused(true);
    // The clock is read right after the pause begins and again after more than a quarter of a
    // second has been rendered; it may move by 0.01 s at most.
    const float heldAt = held.Time();
    auto ear = Ear(0);
    EXPECT_LT(ToneLevel(ear, 440.0f), 0.001f);
    EXPECT_GT(ToneLevel(ear, 1000.0f), 0.1f);
    EXPECT_TRUE(held.IsPlaying()) << "a source held by the listener still counts as playing";
    EXPECT_NEAR(held.Time(), heldAt, 0.01f);

    // A source started during the pause waits for it to end.
    AudioEmitter late(service.get());
    late.SetClip(Sine(3000.0f, 2.0f));
    late.Play();
    EXPECT_LT(ToneLevel(Ear(0), 3000.0f), 0.001f);

    service->SetPaused(false);
    // The held source and the late one must both be heard now, without another call to Play.
    ear = Ear(0);
    EXPECT_GT(ToneLevel(ear, 440.0f), 0.1f);
    EXPECT_GT(ToneLevel(ear, 3000.0f), 0.1f);
}

TEST_F(Loopback, UserPauseStopsTheClockUntilUnpaused) {
    AudioEmitter e(service.get());
    e.SetClip(Sine(440.0f, 2.0f));
    e.Play();
    Stereo(0.5f);
    // Unlike a pause by the listener, a pause on the source itself makes it read as not playing,
    // and IsPaused tells it apart from a stopped one.
    e.Pause();
    EXPECT_FALSE(e.IsPlaying());
    EXPECT_TRUE(e.IsPaused());
    const float t = e.Time();
    EXPECT_NEAR(t, 0.5f, 0.05f);
    // Half a second passes in the mix without moving the source's clock, so after the pause it
    // goes on from the same t. The 2 s clip is long enough not to end during the test.
    Stereo(0.5f);
    EXPECT_NEAR(e.Time(), t, 0.001f);
    e.UnPause();
    EXPECT_TRUE(e.IsPlaying());
    Stereo(0.5f);
    EXPECT_NEAR(e.Time(), t + 0.5f, 0.05f);
}

TEST_F(Loopback, APlayOnceClipEndsAndFreesItsVoice) {
    AudioEmitter e(service.get());
    // The clip lasts 0.1 s: at 0.05 s it must still play, and after 0.15 s it has ended.
    e.SetClip(Sine(440.0f, 0.1f));
    e.Play();
    EXPECT_TRUE(e.IsPlaying());
    EXPECT_TRUE(e.HasVoice());
    EXPECT_EQ(service->FreeVoices(), 31);
    Stereo(0.05f);
    EXPECT_TRUE(e.IsPlaying());
    Stereo(0.1f);
    EXPECT_FALSE(e.IsPlaying());
    // The end is already seen by IsPlaying, but the voice is checked after an update, the step
    // that must have handed it back to the pool.
    service->Update(0.15f);
    EXPECT_FALSE(e.HasVoice());
    EXPECT_EQ(service->FreeVoices(), 32);
    EXPECT_LT(Rms(Channel(Stereo(0.1f), 0)), 1e-4f) << "silent once ended";
}

TEST_F(Loopback, PlaybackTimeIsSettable) {
    AudioEmitter e(service.get());
    e.SetClip(Sine(440.0f, 2.0f));
    e.SetTime(1.25f); // while stopped: where the next Play starts
    EXPECT_NEAR(e.Time(), 1.25f, 1e-6f);
    e.Play();
    // A start at 1.25 s plus 0.25 s of rendering gives the 1.5 s expected.
    Stereo(0.25f);
    EXPECT_NEAR(e.Time(), 1.5f, 0.02f);
    // A seek during play must show at once, without a render in between.
    e.SetTime(0.5f);
    EXPECT_NEAR(e.Time(), 0.5f, 0.02f);
    e.SetTime(99.0f);
    EXPECT_LT(e.Time(), 2.0f) << "clamped inside the clip";
    // Stop also forgets the position, so time reads exactly 0 and not the place last set.
    e.Stop();
    EXPECT_EQ(e.Time(), 0.0f);
}

TEST_F(Loopback, ChangingTheClipStopsPlayback) {
    AudioEmitter e(service.get());
    e.SetClip(Sine(440.0f, 1.0f));
    e.SetLoop(true);
    e.Play();
    // Replacing the clip stops the source even though it loops, and it does not start again by
    // itself. The next Play must bring the new 880 Hz tone, not the old one.
    e.SetClip(Sine(880.0f, 1.0f));
    EXPECT_FALSE(e.IsPlaying());
    e.Play();
    EXPECT_NEAR(ZeroCrossingHz(Ear(0)), 880.0f, 9.0f);
}

TEST_F(Loopback, AClipDestroyedWhilePlayingFallsSilent) {
    auto clip = AudioClip::FromSamples("doomed", std::vector<float>(Rate, 0.5f), 1, Rate);
    AudioEmitter e(service.get());
    e.SetClip(clip.get());
    e.SetLoop(true);
    e.Play();
    Stereo(0.05f);
    // The emitter does not own the clip. Its pointer must read null as soon as the clip dies,
    // while stopping and giving back the voice are checked after the next update.
    clip.reset();
    EXPECT_EQ(e.Clip(), nullptr);
    service->Update(0.05f);
    EXPECT_FALSE(e.IsPlaying());
    EXPECT_FALSE(e.HasVoice());
    EXPECT_LT(Rms(Channel(Stereo(0.1f), 0), 1024), 1e-4f);
    // Without a clip there is nothing to start, so Play has to leave the source stopped.
    e.Play();
    EXPECT_FALSE(e.IsPlaying());
}

TEST_F(Loopback, DopplerFollowsTheSourcesLevel) {
    // Approaching at a tenth of the speed of sound raises the pitch by 1/0.9.
    struct Case { const char* name; float level, expectedHz; };
    // The source comes closer at 34.33 m/s, a tenth of 343.3. Level 1 gives 440 / 0.9 = 488.9 Hz,
    // level 0.5 counts half of that speed for 440 / 0.95 = 463.2 Hz, and level 0 leaves the pitch
    // alone.
    for (Case c : {Case{"physical", 1.0f, 440.0f / 0.9f}, Case{"half", 0.5f, 440.0f / 0.95f},
                   Case{"off", 0.0f, 440.0f}}) {
        SCOPED_TRACE(c.name);
        AudioEmitter e(service.get());
        e.SetClip(Sine(440.0f, 2.0f));
        e.SetLoop(true);
        e.SetSpatialBlend(1.0f);
        e.SetDopplerLevel(c.level);
        e.SetPosition(Vector3(0.0f, 0.0f, 20.0f));
        // The speed is only told to the service; the position does not change, so the distance and
        // with it the level stay constant during the measurement.
        e.SetVelocity(Vector3(0.0f, 0.0f, -34.33f));
        e.Play();
        service->Update(0.0f);
        EXPECT_NEAR(ZeroCrossingHz(Ear(0, 0.3f)), c.expectedHz, 3.0f);
    }
}

TEST_F(Loopback, StereoAnd16BitClipsPlay) {
    std::vector<float> s(2 * Rate);
    std::vector<std::int16_t> m(Rate);
    for (int i = 0; i < Rate; ++i) {
        // Stereo samples alternate left and right, so frame i fills slots 2i and 2i + 1. A
        // different tone on each side would reveal channels that are swapped or mixed together.
        s[2 * i] = 0.5f * std::sin(2.0 * M_PI * 300.0 * i / Rate);       // left only
        s[2 * i + 1] = 0.5f * std::sin(2.0 * M_PI * 2000.0 * i / Rate);  // right only
        m[i] = static_cast<std::int16_t>(16000.0 * std::sin(2.0 * M_PI * 600.0 * i / Rate));
    }
    AudioEmitter stereo(service.get()), narrow(service.get());
    stereo.SetClip(Keep(AudioClip::FromSamples("stereo", std::move(s), 2, Rate)));
    narrow.SetClip(Keep(AudioClip::FromSamples16("narrow", std::move(m), 1, Rate)));
    stereo.Play();
    narrow.Play();
    auto mix = Stereo(0.3f);
    auto left = Channel(mix, 0), right = Channel(mix, 1);
    // A tone of the stereo clip must be ten times stronger on its own side. The 600 Hz tone of the
    // 16-bit clip is mono and lies in between, so it disturbs neither.
    EXPECT_GT(ToneLevel(left, 300.0f), 10.0f * ToneLevel(right, 300.0f));
    EXPECT_GT(ToneLevel(right, 2000.0f), 10.0f * ToneLevel(left, 2000.0f));
    EXPECT_GT(ToneLevel(left, 600.0f), 0.1f);
}

TEST(AudioVoicePool, SourcesBeyondThePoolPlaySilentlyAndTakeAFreedVoice) {
    Log::SetEcho(false);
    Log::ClearTail();
    AudioServiceSettings s;
    s.backend = AudioBackend::Loopback;
    s.voiceCount = 2;
    AudioService service(s);
    ASSERT_EQ(service.VoiceCount(), 2);
    // Two voices for four sources: a and b play first and take both, while c and d have to run
    // without one.
    AudioEmitter a(&service), b(&service), c(&service), d(&service);
    for (AudioEmitter* e : {&a, &b, &c, &d}) {
        e->SetClip(Sine(440.0f, 1.0f));
        e->SetLoop(true);
        e->Play();
    }
    EXPECT_TRUE(a.HasVoice());
    EXPECT_TRUE(b.HasVoice());
    EXPECT_FALSE(c.HasVoice());
    EXPECT_TRUE(c.IsPlaying()) << "a source without a voice still plays, silently";
    EXPECT_EQ(Log::CountInTail("voices are in use"), 1u) << "warned once, not per source";
    service.Update(0.3f);
    // Without a voice the time comes from the update alone, so c stands at exactly the 0.3 s
    // passed in, and nothing has been rendered yet.
    EXPECT_NEAR(c.Time(), 0.3f, 1e-4f);
    a.Stop();
    // This update hands the voice of a to c, which began to wait before d. The clock of c moves on
    // by 0.1 s to 0.4, and d stays without a voice.
    service.Update(0.1f);
    EXPECT_TRUE(c.HasVoice());
    EXPECT_NEAR(c.Time(), 0.4f, 0.01f) << "it continues where its silent clock was";
    EXPECT_FALSE(d.HasVoice());
    Log::SetEcho(true);
}

// Without a device there are no voices, and each source runs on a clock that the updates move by
// elapsed time multiplied by pitch.
TEST(AudioNullBackend, SourcesPlayAndEndOnTime) {
    AudioServiceSettings s;
    s.backend = AudioBackend::Null;
    AudioService service(s);
    EXPECT_EQ(service.Backend(), AudioBackend::Null);
    EXPECT_EQ(service.VoiceCount(), 0);
    AudioEmitter once(&service), fast(&service), looped(&service);
    for (AudioEmitter* e : {&once, &fast, &looped}) {
        e->SetClip(Sine(440.0f, 0.5f));
        e->Play();
    }
    // Pitch and loop are changed after Play, so they must also act on a source that is already
    // running. At pitch 2 the clip of 0.5 s is over after 0.25 s.
    fast.SetPitch(2.0f);
    looped.SetLoop(true);
    service.Update(0.2f);
    EXPECT_TRUE(once.IsPlaying());
    EXPECT_NEAR(once.Time(), 0.2f, 1e-5f);
    EXPECT_NEAR(fast.Time(), 0.4f, 1e-5f);
    service.Update(0.2f);
    EXPECT_FALSE(fast.IsPlaying());
    service.Update(0.2f);
    EXPECT_FALSE(once.IsPlaying());
    EXPECT_TRUE(looped.IsPlaying());
    // After 0.6 s in three updates, the looped source has passed the end of its 0.5 s clip once
    // and stands at 0.1 s, while the play-once source has stopped.
    EXPECT_NEAR(looped.Time(), 0.1f, 1e-4f);

    service.SetPaused(true);
    service.Update(0.2f);
    EXPECT_NEAR(looped.Time(), 0.1f, 1e-4f) << "the listener's pause stops the silent clock too";
    // Filled with ones, so the zero found below must have been written by Render, which clears the
    // buffer even when it reports that it has nothing to play. The 64 floats are 32 stereo frames.
    std::vector<float> out(64, 1.0f);
    EXPECT_FALSE(service.Render(out.data(), 32));
    EXPECT_EQ(out[17], 0.0f);
}

// A stopped emitter keeps where its next play starts in the clock a silent
// play runs on: no time played (or set while playing) may be left in it.
TEST(AudioNullBackend, AStopLeavesNoPlayedTimeForTheNextPlay) {
    AudioServiceSettings s;
    s.backend = AudioBackend::Null;
    AudioService service(s);
    AudioEmitter e(&service);
    e.SetClip(Sine(440.0f, 1.0f));
    // Set while stopped, so this is where the play begins: 0.5 plus the 0.25 s update gives 0.75.
    e.SetTime(0.5f);
    e.Play();
    service.Update(0.25f);
    EXPECT_NEAR(e.Time(), 0.75f, 1e-5f) << "played on from the time set while stopped";
    // Moves the clock during play. If Stop left this 0.9 behind, it would pass for a chosen start
    // and the next Play would begin there.
    e.SetTime(0.9f);
    e.Stop();
    EXPECT_EQ(e.Time(), 0.0f);
    e.Play();
    EXPECT_EQ(e.Time(), 0.0f);
    service.Update(0.1f);
    EXPECT_NEAR(e.Time(), 0.1f, 1e-5f);
    e.Pause();
    e.Play(); // from the start, though paused part way
    EXPECT_EQ(e.Time(), 0.0f);
    // One long step of 1.5 s runs past the end of the 1 s clip. The source must end then with its
    // time back at 0, not at the length of the clip or beyond it.
    service.Update(1.5f); // ends the play-once clip
    EXPECT_FALSE(e.IsPlaying());
    EXPECT_EQ(e.Time(), 0.0f);


    // Stopped for good when its service goes, it reads as stopped from then on.
    auto gone = std::make_unique<AudioService>(s);
    AudioEmitter orphan(gone.get());
    orphan.SetClip(Sine(440.0f, 1.0f));
    orphan.Play();
    gone->Update(0.3f);
    EXPECT_NEAR(orphan.Time(), 0.3f, 1e-5f);
    // The service goes first while its source still plays at 0.3 s. The source must then read as
    // stopped at time 0 and must not ask the service that has gone.
    gone.reset();
    EXPECT_FALSE(orphan.IsPlaying());
    EXPECT_EQ(orphan.Time(), 0.0f);
}

TEST(AudioBackendChoice, ADeviceThatDoesNotOpenFallsBackToNullWithOneLine) {
    Log::SetEcho(false);
    Log::ClearTail();
    AudioServiceSettings s;
    // A device asked for by name that is not there must leave a service that still works, only
    // silently, and the log gets one plain line and no error.
    s.backend = AudioBackend::Device;
    s.deviceName = "no such output device";
    AudioService service(s);
    EXPECT_EQ(service.Backend(), AudioBackend::Null);
    EXPECT_EQ(Log::CountInTail("sound is off"), 1u);
    EXPECT_EQ(Log::ErrorCount(), 0u) << "a machine without sound is not an error";

    Log::ClearTail();
    // The settings still carry the missing device's name, so the automatic choice fails to open it
    // as well. With the fallback allowed, the service now ends on the loopback device and not on
    // the silent one.
    s.backend = AudioBackend::Auto;
    s.loopbackFallback = true;
    AudioService fallback(s);
    EXPECT_EQ(fallback.Backend(), AudioBackend::Loopback);
    EXPECT_EQ(Log::CountInTail("loopback device instead"), 1u);
    Log::SetEcho(true);
}

TEST(AudioMain, WithoutAnInstalledServiceEmittersUseASilentOne) {
    AudioService::SetMain(nullptr);
    AudioEmitter e;
    ASSERT_NE(e.Service(), nullptr);
    EXPECT_EQ(e.Service()->Backend(), AudioBackend::Null);
    {
        AudioServiceSettings s;
        s.backend = AudioBackend::Null;
        AudioService mine(s);
        AudioService::SetMain(&mine);
        EXPECT_EQ(&AudioService::Main(), &mine);
        // Created without a service, this emitter takes the main one at that moment. It is
        // declared after the service and so ends before it when the block closes.
        AudioEmitter f;
        EXPECT_EQ(f.Service(), &mine);
    }
    // The installed service uninstalled itself when it died.
    EXPECT_EQ(AudioService::Main().Backend(), AudioBackend::Null);
    // The silent service is made once and kept: the first emitter still points at the same one
    // that Main returns now.
    EXPECT_EQ(&AudioService::Main(), e.Service());
}

TEST(AudioMain, AnEmitterOutlivingItsServiceIsHarmless) {
    // The emitter lives outside the block and the service inside it, so the service is destroyed
    // first while the emitter is still playing on it.
    auto e = std::make_unique<AudioEmitter>(nullptr);
    {
        AudioServiceSettings s;
        s.backend = AudioBackend::Loopback;
        auto service = std::make_unique<AudioService>(s);
        e = std::make_unique<AudioEmitter>(service.get());
        e->SetClip(Sine(440.0f, 1.0f));
        e->Play();
    }
    // The dying service must clear the link, so the calls below find no service and do nothing,
    // and Play leaves the emitter stopped.
    EXPECT_EQ(e->Service(), nullptr);
    e->SetVolume(0.5f);
    e->Play();
    EXPECT_FALSE(e->IsPlaying());
    // Destroyed here on purpose, so that an emitter trying to sign off from the service that has
    // gone would fail inside this test.
    e.reset();
}

} // namespace
