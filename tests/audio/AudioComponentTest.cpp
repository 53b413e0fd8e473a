// The audio components on real scene objects, heard through the loopback device.
#include "AudioTestUtil.h"

#include "platform/audio/AudioHighPassFilter.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioLowPassFilter.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/WavWriter.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSerializer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;
using namespace audiotest;

namespace {

// Drives the audio components on scene objects through an engine that is stepped by hand, and
// judges them by the samples they produce. A test places sources and listeners, runs frames of
// this fixed length, and after each one renders the matching stretch of the mix, so scene time and
// sound time stay level. Levels are compared as ratios to an earlier measurement, and pitch is
// read from zero crossings. Changes to gain, filter or speed are given a few frames to ramp before
// they are measured. Later tests cover capture to a file and sources built from authored data.
constexpr float Frame = 1.0f / 60.0f;

// Holds an audio system registered with its own engine, so a test starts with no sources and the
// whole voice pool free.
class AudioScene : public ::testing::Test {
protected:
    // The audio system is declared before the engine, so both are fully built when this body
    // registers one with the other.
    AudioScene() : audio(Settings()) { engine.AddSystem(&audio); }
    // The engine (and the scene) goes first: members are destroyed in reverse.
    ~AudioScene() override { engine.RemoveSystem(&audio); }
    // Static because it runs while the members are still being built. The limiter is off since it
    // would bend the level ratios the tests measure, and the fixed pool of 16 lets them count free
    // voices exactly.
    static AudioServiceSettings Settings() {
        AudioServiceSettings s;
        s.backend = AudioBackend::Loopback;
        s.outputLimiter = false;
        s.voiceCount = 16;
        return s;
    }
    // Runs frames and renders each one's samples, returning the last `keep` seconds of the mix.
    std::vector<float> Run(int frames) {
        // The whole run is returned, left and right samples interleaved. One 1/60 s frame at 44100
        // Hz is 735 sample frames or 1470 floats, so Run(6) gives 8820 floats, a tenth of a
        // second.
        std::vector<float> mix;
        for (int i = 0; i < frames; ++i) {
            engine.Frame(Frame);
            auto part = audio.Service().Render(735);
            mix.insert(mix.end(), part.begin(), part.end());
        }
        return mix;
    }
    // The source is enabled as soon as it is added, when it has no clip yet, so tests that want
    // sound call Play themselves. It loops unless told otherwise, so that a long measurement does
    // not run past the end of the clip.
    AudioSource* MakeSource(const char* name, const Vector3& at, AudioClip* clip, bool loop = true) {
        SceneObject* o = SceneObject::Create(name);
        // Set before the component is added, because a source takes its object's place when it is
        // enabled.
        o->transform().SetPosition(at);
        auto* s = o->AddComponent<AudioSource>();
        s->SetClip(clip);
        s->SetLoop(loop);
        return s;
    }

    AudioSystem audio; // outlives the scene, as in the app
    Engine engine;
};

TEST_F(AudioScene, TheSystemIsTheMainService) {
    EXPECT_EQ(&AudioService::Main(), &audio.Service());
    EXPECT_EQ(audio.Service().Backend(), AudioBackend::Loopback);
}

TEST_F(AudioScene, ASourceFollowsItsObjectAndItsMovementGivesDoppler) {
    AudioSource* s = MakeSource("horn", Vector3(1.0f, 2.0f, 3.0f), Sine(440.0f, 1.0f));
    EXPECT_EQ(s->Emitter().Position(), Vector3(1.0f, 2.0f, 3.0f)) << "placed when enabled";
    // The move is 1 m along z, from 3 to 4. Divided by the 1/60 s frame, that gives the 60 m/s
    // expected below.
    s->transform().SetPosition(Vector3(1.0f, 2.0f, 4.0f));
    Run(1);
    EXPECT_EQ(s->Emitter().Position(), Vector3(1.0f, 2.0f, 4.0f));
    EXPECT_NEAR(s->Emitter().Velocity().z, 60.0f, 0.01f) << "1 m in a 1/60 s frame";

    // Children follow their parent's world pose.
    SceneObject* car = SceneObject::Create("car");
    s->sceneObject().transform().SetParent(&car->transform(), false);
    // The local offset of 1.5 along z adds to the car's place at x = 10, which gives (10, 0, 1.5).
    s->transform().SetLocalPosition(Vector3(0.0f, 0.0f, 1.5f));
    car->transform().SetPosition(Vector3(10.0f, 0.0f, 0.0f));
    Run(1);
    EXPECT_EQ(s->Emitter().Position(), Vector3(10.0f, 0.0f, 1.5f));
}

// A source whose object stands still is not followed again; each of these
// ways of moving it must still reach the emitter on the next frame.
TEST_F(AudioScene, ASourceAtRestNoticesEveryWayItCanMoveAgain) {
    // One way to move a source that has come to rest. The lambdas capture nothing, so they fit a
    // plain function pointer; what they need comes in as the source and its direct parent.
    struct Case {
        const char* what;
        void (*move)(AudioSource& s, SceneObject& parent);
        Vector3 expected;
        float velocityZ; // m/s in the frame after the move
    };
    // At rest the body stands at x = 10 and the source 1.5 further along z. The first four moves
    // add 1 m in one frame, so z becomes 2.5 and the speed 60 m/s. Writes to the emitter from
    // outside must be overruled: the object's place returns and the speed is 0. A move made while
    // disabled counts as a new placement, not as motion, so its speed is 0 as well.
    const Case cases[] = {
        {"its own object", [](AudioSource& s, SceneObject&) { s.transform().SetLocalPosition({0.0f, 0.0f, 2.5f}); },
         {10.0f, 0.0f, 2.5f}, 60.0f},
        {"its parent", [](AudioSource&, SceneObject& p) { p.transform().SetPosition({10.0f, 0.0f, 1.0f}); },
         {10.0f, 0.0f, 2.5f}, 60.0f},
        {"its grandparent",
         [](AudioSource&, SceneObject& p) { p.transform().parent()->SetPosition({0.0f, 0.0f, 1.0f}); },
         {10.0f, 0.0f, 2.5f}, 60.0f},
        {"a new parent",
         [](AudioSource& s, SceneObject& p) {
             // The trailer stands 1 m further along z than the old parent and the source keeps its
             // local offset, so its world position moves by exactly that metre.
             SceneObject* other = SceneObject::Create("trailer");
             other->transform().SetPosition(p.transform().position() + Vector3(0.0f, 0.0f, 1.0f));
             s.transform().SetParent(&other->transform(), false);
         },
         {10.0f, 0.0f, 2.5f}, 60.0f},
        {"its emitter, from outside", [](AudioSource& s, SceneObject&) { s.Emitter().SetPosition({0.0f, 9.0f, 0.0f}); },
         {10.0f, 0.0f, 1.5f}, 0.0f},
        {"its emitter's velocity, from outside",
         [](AudioSource& s, SceneObject&) { s.Emitter().SetVelocity({0.0f, 0.0f, 5.0f}); }, {10.0f, 0.0f, 1.5f}, 0.0f},
        {"while disabled",
         [](AudioSource& s, SceneObject&) {
             s.SetEnabled(false);
             s.transform().SetLocalPosition({0.0f, 0.0f, 2.5f});
             s.SetEnabled(true);
         },
         {10.0f, 0.0f, 2.5f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* car = SceneObject::Create("car");
        SceneObject* body = SceneObject::Create("body");
        body->transform().SetParent(&car->transform(), false);
        body->transform().SetLocalPosition({10.0f, 0.0f, 0.0f});
        AudioSource* s = MakeSource("engine", Vector3::Zero(), Sine(440.0f, 1.0f));
        s->transform().SetParent(&body->transform(), false);
        s->transform().SetLocalPosition({0.0f, 0.0f, 1.5f});
        // The source was made at the origin and then hung under its parent, a jump that reads as
        // speed for a frame. The extra frames let that pass, so the case starts from a source
        // truly at rest.
        Run(3);
        ASSERT_EQ(s->Emitter().Position(), Vector3(10.0f, 0.0f, 1.5f));
        ASSERT_EQ(s->Emitter().Velocity(), Vector3::Zero()) << "settled";
        c.move(*s, *body);
        Run(1);
        EXPECT_EQ(s->Emitter().Position(), c.expected);
        EXPECT_NEAR(s->Emitter().Velocity().z, c.velocityZ, 0.01f);
        // One more frame without a move must bring the speed back to 0; a source that stopped
        // being followed too early would keep its 60 m/s and sound shifted for good.
        Run(1);
        EXPECT_EQ(s->Emitter().Velocity(), Vector3::Zero()) << "at rest again";
        // In the new-parent case the source now hangs under the trailer, so destroying the car
        // would not reach it. That other root goes first, and the frame after it lets the next
        // case start clean.
        if (Transform* root = s->transform().root(); root != &car->transform()) Destroy(&root->sceneObject());
        Destroy(car);
        Run(1);
    }
}

// Sources and a listener that stand still keep their doppler shift; the
// moment either moves, the pitch heard must move with it, and come back.
TEST_F(AudioScene, DopplerIsHeardAgainWhenAStillListenerOrSourceMoves) {
    SceneObject* cam = SceneObject::Create("Main Camera");
    cam->AddComponent<AudioListener>();
    // The source starts 30 m ahead of the listener. A case closes 11 steps of 0.5 m, or 5.5 m, so
    // even after both cases 19 m remain and the two never pass each other, which would turn the
    // shift downwards.
    AudioSource* s = MakeSource("siren", Vector3(0.0f, 0.0f, 30.0f), Sine(440.0f, 1.0f));
    s->SetSpatialBlend(1.0f);
    s->Play();
    Run(6);
    EXPECT_NEAR(ZeroCrossingHz(Channel(Run(6), 0)), 440.0f, 1.0f) << "both at rest";
    // 0.5 m a frame is 30 m/s; towards each other raises the pitch by (c + v) / c or c / (c - v).
    const float c = 343.3f;
    struct Case {
        const char* what;
        Transform* moving;
        float step; // metres a frame along z
        float hz;
    };
    // With c = 343.3 the listener's case gives 440 x 373.3 / 343.3 = 478.5 Hz and the source's
    // gives 440 x 343.3 / 313.3 = 482.1 Hz. The 1.5 Hz tolerance below is tight enough to tell the
    // two formulas apart.
    const Case cases[] = {
        {"listener approaching", &cam->transform(), 0.5f, 440.0f * (c + 30.0f) / c},
        {"source approaching", &s->transform(), -0.5f, 440.0f * c / (c - 30.0f)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Moves by one step and runs one frame, so the speed seen by the audio side stays at 0.5 m
        // per 1/60 s throughout.
        auto stepOnce = [&] {
            k.moving->SetPosition(k.moving->position() + Vector3(0.0f, 0.0f, k.step));
            return Run(1);
        };
        for (int i = 0; i < 3; ++i) stepOnce(); // past the mixer's ramp
        // Eight frames are joined before measuring, since a single one of 735 samples holds only
        // about eight periods of the tone, too few for a fair count of crossings.
        std::vector<float> moving;
        for (int i = 0; i < 8; ++i) {
            auto part = stepOnce();
            moving.insert(moving.end(), part.begin(), part.end());
        }
        EXPECT_NEAR(ZeroCrossingHz(Channel(moving, 0)), k.hz, 1.5f);
        Run(4);
        EXPECT_NEAR(ZeroCrossingHz(Channel(Run(6), 0)), 440.0f, 1.0f) << "stopped again";
    }
}

// A voice carries the last gain its previous owner gave it; a source that takes
// it over must still be heard at its own level, even one it had before.
TEST_F(AudioScene, ASourceIsHeardAtItsOwnLevelOnAVoiceAnotherUsed) {
    AudioSource* quiet = MakeSource("quiet", Vector3::Zero(), Sine(440.0f, 1.0f));
    AudioSource* loud = MakeSource("loud", Vector3::Zero(), Sine(440.0f, 1.0f));
    quiet->SetVolume(0.25f);
    // Makes sure that quiet is the only source heard while its level is taken as the reference for
    // the rest of the test.
    loud->Stop();
    quiet->Play();
    Run(3);
    const float quietLevel = ToneLevel(Channel(Run(6), 0), 440.0f);
    quiet->Stop();
    loud->Play();
    Run(3);
    const float loudLevel = ToneLevel(Channel(Run(6), 0), 440.0f);
    // Volume 1 against 0.25 gives a ratio of 4. Had loud been left with the gain that quiet put on
    // the voice, the ratio would be 1.
    EXPECT_NEAR(loudLevel / quietLevel, 4.0f, 0.1f);
    loud->Stop();
    quiet->Play(); // most likely on the voice loud just gave back
    Run(3);
    // The volume of quiet has not changed since its first play, so a gain that is sent only on
    // change would be skipped here and leave it at loud's level, a ratio of 4 in place of 1.
    EXPECT_NEAR(ToneLevel(Channel(Run(6), 0), 440.0f) / quietLevel, 1.0f, 0.02f);
    // A new clip stops playback, hence the second Play. The other pitch shows that the new clip is
    // really the one heard: its tone has the old level, and the old tone must be gone.
    quiet->SetClip(Sine(660.0f, 1.0f, "higher"));
    quiet->Play();
    Run(3);
    auto mix = Channel(Run(6), 0);
    EXPECT_NEAR(ToneLevel(mix, 660.0f) / quietLevel, 1.0f, 0.02f) << "a new clip keeps the level";
    EXPECT_LT(ToneLevel(mix, 440.0f), 0.05f * quietLevel);
}

TEST_F(AudioScene, PlayOnAwakePlaysWhenEnabledWithAClip) {
    SceneObject* o = SceneObject::Create("idle");
    // The object sleeps while the source gets its clip, so waking it is the first moment at which
    // the source is both enabled and able to play.
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->SetClip(Sine(440.0f, 1.0f));
    EXPECT_FALSE(s->IsPlaying());
    o->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());

    auto* quiet = o->AddComponent<AudioSource>();
    quiet->SetPlayOnAwake(false);
    quiet->SetClip(Sine(440.0f, 1.0f));
    // Switched off and on again with a clip in place, the very step that would start a source with
    // play on awake set.
    quiet->SetEnabled(false);
    quiet->SetEnabled(true);
    EXPECT_FALSE(quiet->IsPlaying());
    quiet->SetEnabled(false);
    quiet->Play();
    EXPECT_FALSE(quiet->IsPlaying()) << "a disabled source does not play";
}

TEST_F(AudioScene, APlayOnceSourceStopsAfterItsClipEnds) {
    // A 0.1 s clip lasts six frames. After three frames, 0.05 s, it must still play; after five
    // more, 0.133 s in total, it must have ended and given back its voice.
    AudioSource* s = MakeSource("thud", Vector3::Zero(), Sine(440.0f, 0.1f), false);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    Run(3);
    EXPECT_TRUE(s->IsPlaying());
    auto mix = Run(5);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FALSE(s->Emitter().HasVoice()) << "its voice went back to the pool";
    EXPECT_EQ(audio.Service().FreeVoices(), 16);
    EXPECT_LT(Rms(Channel(Run(2), 0)), 1e-4f);
}

TEST_F(AudioScene, DisablingOrDestroyingStopsAndFreesTheVoice) {
    AudioSource* s = MakeSource("loop", Vector3::Zero(), Sine(440.0f, 1.0f));
    s->Play();
    // Counted while the source exists, so the check after the destroy can expect exactly one
    // emitter fewer.
    const int emitters = audio.Service().EmitterCount();
    EXPECT_EQ(audio.Service().FreeVoices(), 15);
    s->SetEnabled(false);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(audio.Service().FreeVoices(), 16);
    s->SetEnabled(true);
    EXPECT_TRUE(s->IsPlaying()) << "play on awake again";
    // Switching off the whole object has to stop the source just as disabling the component did,
    // and waking it starts playback again, so the destroy below hits a source that is playing.
    s->sceneObject().SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
    s->sceneObject().SetActive(true);
    Destroy(&s->sceneObject());
    // The emitter and voice counts are read after a frame has passed, and from here on the pointer
    // to the source must not be used.
    Run(1);
    EXPECT_EQ(audio.Service().EmitterCount(), emitters - 1);
    EXPECT_EQ(audio.Service().FreeVoices(), 16);
    EXPECT_LT(Rms(Channel(Run(2), 0)), 1e-4f);
}

TEST_F(AudioScene, TheListenerFollowsItsObject) {
    SceneObject* cam = SceneObject::Create("Main Camera");
    // A turn of 90 degrees about the vertical axis, together with a height of 1, shows that both
    // rotation and position reach the service.
    cam->transform().SetPositionAndRotation(Vector3(0.0f, 1.0f, 0.0f), Quaternion::Euler(0.0f, 90.0f, 0.0f));
    auto* listener = cam->AddComponent<AudioListener>();
    EXPECT_TRUE(listener->IsHeard());
    Run(1);
    EXPECT_EQ(audio.Service().ListenerPosition(), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(audio.Service().ListenerRotation(), Quaternion::Euler(0.0f, 90.0f, 0.0f));

    // Facing +x, a source at +z is on the listener's left.
    AudioSource* s = MakeSource("side", Vector3(0.0f, 1.0f, 3.0f), Sine(440.0f, 1.0f));
    s->SetSpatialBlend(1.0f);
    s->Play();
    auto mix = Run(12);
    EXPECT_GT(ToneLevel(Channel(mix, 0), 440.0f), 2.0f * ToneLevel(Channel(mix, 1), 440.0f));

    // A step of 1 m along z in one frame, which makes the listener's speed 60 m/s, worked out in
    // the same way as for a source.
    cam->transform().SetPosition(Vector3(0.0f, 1.0f, 1.0f));
    Run(1);
    EXPECT_NEAR(audio.Service().ListenerVelocity().z, 60.0f, 0.01f);
}

TEST_F(AudioScene, ASecondListenerWarnsOnceAndTakesOverWhenTheFirstGoes) {
    Log::SetEcho(false);
    Log::ClearTail();
    auto* first = SceneObject::Create("cam1")->AddComponent<AudioListener>();
    SceneObject* o2 = SceneObject::Create("cam2");
    o2->transform().SetPosition(Vector3(5.0f, 0.0f, 0.0f));
    auto* second = o2->AddComponent<AudioListener>();
    // Three frames rather than one, because a warning repeated each frame would be counted three
    // times below.
    Run(3);
    EXPECT_TRUE(first->IsHeard());
    EXPECT_FALSE(second->IsHeard());
    EXPECT_EQ(Log::CountInTail("another audio listener"), 1u);
    first->SetEnabled(false);
    // The change of listener is checked after the next frame, when the second one's place at x = 5
    // must have reached the service as well.
    Run(1);
    EXPECT_TRUE(second->IsHeard());
    EXPECT_EQ(audio.Service().ListenerPosition(), Vector3(5.0f, 0.0f, 0.0f));
    Log::SetEcho(true);
}

TEST_F(AudioScene, ListenerPauseAndVolumeAreSceneWide) {
    AudioSource* s = MakeSource("music", Vector3::Zero(), Sine(440.0f, 1.0f));
    s->Play();
    const float full = ToneLevel(Channel(Run(6), 0), 440.0f);
    // Volume and pause are static on the listener class: they act on the whole scene, whichever
    // listener is heard.
    AudioListener::SetVolume(0.5f);
    EXPECT_EQ(AudioListener::Volume(), 0.5f);
    Run(2); // the mixer ramps gain changes
    EXPECT_NEAR(ToneLevel(Channel(Run(6), 0), 440.0f) / full, 0.5f, 0.03f);
    AudioListener::SetPaused(true);
    EXPECT_TRUE(AudioListener::IsPaused());
    // A pause by the listener holds the sound but does not end it, so the source still reports
    // that it plays while the mix is silent.
    EXPECT_TRUE(s->IsPlaying());
    Run(2);
    EXPECT_LT(ToneLevel(Channel(Run(6), 0), 440.0f), 1e-3f);
    AudioListener::SetPaused(false);
    AudioListener::SetVolume(1.0f);
    Run(2);
    EXPECT_NEAR(ToneLevel(Channel(Run(6), 0), 440.0f) / full, 1.0f, 0.03f);
}

TEST_F(AudioScene, FilterComponentsShapeTheirObjectsSource) {
    // Two tones far apart let one measurement show both what the filter takes away and what it
    // leaves alone.
    AudioSource* s = MakeSource("radio", Vector3::Zero(), TwoTones(200.0f, 8000.0f, 1.0f));
    s->Play();
    Run(2);
    auto dry = Channel(Run(6), 0);
    auto* lp = s->sceneObject().AddComponent<AudioLowPassFilter>();
    lp->SetCutoffFrequency(1000.0f);
    Run(2);
    auto wet = Channel(Run(6), 0);
    EXPECT_LT(ToneLevel(wet, 8000.0f), 0.1f * ToneLevel(dry, 8000.0f));
    EXPECT_GT(ToneLevel(wet, 200.0f), 0.8f * ToneLevel(dry, 200.0f));
    // A disabled filter must lift its effect from the source, not just stop changing it, so the 8
    // kHz tone has to return to its dry level. It also leaves the source unfiltered for the
    // high-pass check.
    lp->SetEnabled(false);
    Run(2);
    EXPECT_NEAR(ToneLevel(Channel(Run(6), 0), 8000.0f) / ToneLevel(dry, 8000.0f), 1.0f, 0.05f);

    auto* hp = s->sceneObject().AddComponent<AudioHighPassFilter>();
    hp->SetCutoffFrequency(2000.0f);
    hp->SetHighpassResonanceQ(1.0f);
    Run(2);
    wet = Channel(Run(6), 0);
    EXPECT_LT(ToneLevel(wet, 200.0f), 0.1f * ToneLevel(dry, 200.0f));
    EXPECT_EQ(hp->CutoffFrequency(), 2000.0f);
    // An absurd cutoff is held at 22000 Hz, and the component reads back the clamped value, not
    // the one asked for.
    hp->SetCutoffFrequency(1e9f);
    EXPECT_EQ(hp->CutoffFrequency(), 22000.0f);
}

TEST_F(AudioScene, TheMixCanBeCapturedToAWavFile) {
    const auto path = std::filesystem::temp_directory_path() / "torva_audio_capture.wav";
    ASSERT_TRUE(audio.StartCapture(path.string()));
    AudioSource* s = MakeSource("beep", Vector3::Zero(), Sine(440.0f, 1.0f));
    s->Play();
    // The engine is stepped directly, not through Run, because Run also renders: samples it took
    // would be gone from the captured mix. Sixty frames of 735 samples make the 44100 expected.
    for (int i = 0; i < 60; ++i) engine.Frame(Frame);
    EXPECT_EQ(audio.CapturedFrames(), 44100) << "frame time carried exactly";
    // The capture has to be stopped before the file is read back, so that the WAV on disk is
    // complete.
    audio.StopCapture();
    auto clip = AudioClip::Load(path.string());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->Frames(), 44100);
    std::vector<float> left(clip->Frames());
    for (int i = 0; i < clip->Frames(); ++i) left[i] = clip->Sample(i, 0);
    EXPECT_NEAR(ZeroCrossingHz(left), 440.0f, 2.0f);
    std::filesystem::remove(path);
}

TEST_F(AudioScene, AnAuthoredSourceLoadsItsClipByNameAndCopiesShareIt) {
    const auto root = std::filesystem::temp_directory_path() / "torva_audio_assets";
    std::filesystem::create_directories(root / "audio");
    std::vector<float> beep(4410);
    for (int i = 0; i < 4410; ++i) beep[i] = 0.5f * std::sin(2.0 * M_PI * 440.0 * i / Rate);
    ASSERT_TRUE(WavWriter::WriteFile((root / "audio" / "Beep.wav").string(), beep.data(), 4410, 1, Rate,
                                     AudioSampleFormat::Int16));
    std::ofstream(root / "audio" / "Horns.json") << R"({"type": "AudioMixerGroup", "volume": 0.5})";
    // The asset roots are global to the process, so the old ones are kept and put back at the end.
    // Unloading first makes sure that the names below are looked up in the new root.
    const auto oldRoots = Assets::Roots();
    Assets::UnloadAll();
    Assets::SetRoots({root});
    Log::SetEcho(false);
    Log::ClearTail();
    // The values are partly out of range on purpose: a volume of 2.5 must be clamped to 1, and the
    // unknown rolloff mode 7 must give one line in the log without stopping the load.
    const auto entry = nlohmann::ordered_json::parse(R"({"name": "Speaker", "components": [
        {"type": "AudioSource", "clip": {"asset": "audio/Beep"}, "loop": true, "volume": 2.5,
         "spatialBlend": 1, "minDistance": 3, "maxDistance": 30, "rolloffMode": 7,
         "outputAudioMixerGroup": {"asset": "audio/Horns"}}]})");
    SceneObject* o = SceneSerializer::BuildTree(engine.scene(), entry, "speaker.json");
    ASSERT_NE(o, nullptr);
    auto* s = o->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->Clip(), nullptr);
    EXPECT_EQ(s->Clip()->name(), "Beep");
    EXPECT_EQ(s->Clip(), Assets::Find("audio/Beep")) << "one clip per name";
    EXPECT_EQ(s->Volume(), 1.0f) << "authored values are clamped like calls";
    EXPECT_EQ(s->MinDistance(), 3.0f);
    EXPECT_EQ(s->SpatialBlend(), 1.0f);
    EXPECT_TRUE(s->Loop());
    // Authored data gives the source its clip before it is enabled, so it starts without a call to
    // Play, unlike the sources built by MakeSource.
    EXPECT_TRUE(s->IsPlaying()) << "plays on awake";
    EXPECT_EQ(Log::CountInTail("rolloffMode 7"), 1u);
    ASSERT_NE(s->OutputMixerGroup(), nullptr);
    EXPECT_EQ(s->OutputMixerGroup()->Name(), "audio/Horns");
    EXPECT_EQ(s->OutputMixerGroup()->Volume(), 0.5f);
    EXPECT_EQ(s->OutputMixerGroup(), Assets::Find("audio/Horns"));
    EXPECT_NEAR(s->Emitter().EffectiveGain(), 0.5f, 1e-6f) << "1 x Horns 0.5 x Master 1";
    audio.Service().MasterGroup().SetVolume(0.5f);
    EXPECT_NEAR(s->Emitter().EffectiveGain(), 0.25f, 1e-6f) << "a data group still ends in the master";
    AudioMixerGroup* sfx = audio.Service().CreateMixerGroup("Sfx");
    sfx->SetVolume(0.5f);
    // Puts a group made at run time between the data group and the master, so the chain now has
    // three factors: 0.5 x 0.5 x 0.5 = 0.125.
    s->OutputMixerGroup()->SetParent(sfx);
    EXPECT_NEAR(s->Emitter().EffectiveGain(), 0.125f, 1e-6f) << "Horns 0.5 x Sfx 0.5 x Master 0.5";
    audio.Service().MasterGroup().SetVolume(1.0f);

    // The copy must point at the very same clip and group as the original, not at second copies of
    // them, while plain values such as the maximum distance are carried over.
    SceneObject* copy = SceneSerializer::Copy(*o, engine.scene());
    ASSERT_NE(copy, nullptr);
    auto* c = copy->GetComponent<AudioSource>();
    EXPECT_EQ(c->Clip(), s->Clip());
    EXPECT_EQ(c->MaxDistance(), 30.0f);
    EXPECT_EQ(c->OutputMixerGroup(), s->OutputMixerGroup());
    EXPECT_TRUE(c->IsPlaying());
    Log::SetEcho(true);
    Assets::UnloadAll(); // the clip and the groups go while both sources still play
    // After the assets have gone, a frame must run through without touching them; the source then
    // reads as stopped and its group as null.
    Run(1);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(s->OutputMixerGroup(), nullptr);
    Assets::SetRoots(oldRoots);
    std::filesystem::remove_all(root);
}

// The null device produces no samples that could be written, so the capture is refused with a
// single error that names the file.
TEST(AudioCapture, NeedsTheLoopbackDevice) {
    Log::SetEcho(false);
    Log::ClearTail();
    AudioServiceSettings s;
    s.backend = AudioBackend::Null;
    AudioSystem audio(s);
    EXPECT_FALSE(audio.StartCapture((std::filesystem::temp_directory_path() / "torva_never.wav").string()));
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("torva_never.wav"));
    Log::SetEcho(true);
}

} // namespace
