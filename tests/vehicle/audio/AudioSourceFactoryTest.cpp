// The factory every vehicle sound goes through, heard through the loopback device.
#include "AudioFixture.h"

#include "platform/audio/AudioHighPassFilter.h"
#include "platform/audio/AudioLowPassFilter.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/AudioService.h"
#include "support/AllocationCounter.h"

namespace {

// Exercises the functions of TORVA_AudioSource that make sounds and filters, checking both the
// state of the returned components and what is measured in the loopback mix. Each test makes its
// sounds under an owner object that the fixture has placed in the scene. A test that listens first
// runs frames, so that the scene takes in the changes, and then draws audio through Play, Hear or
// the service itself. Clips advance with the audio drawn, so scene time and mix time stay together
// only where each frame is paired with its share of the mix.
class AudioSourceFactory : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        // Off the origin and turned, so that a sound left at the world origin or without the
        // owner's rotation cannot pass the placement checks by coincidence.
        owner = Child(nullptr, "Owner", {5.0f, 1.0f, 2.0f});
        owner->transform().SetRotation(engine::Quaternion::Euler({0.0f, 30.0f, 0.0f}));
    }
    // Frames of 0.02 s, each followed by its share of the mix.
    std::vector<float> Play(int frames) {
        std::vector<float> mix;
        for (int i = 0; i < frames; ++i) {
            // The frame runs before its audio is drawn, so a source removed in this frame is
            // already missing from this part of the mix.
            Frame();
            std::vector<float> part = Listen(kStep);
            mix.insert(mix.end(), part.begin(), part.end());
        }
        return mix;
    }
    // Cuts out a stretch given in seconds: 0.02 to 0.2 at 44100 Hz is samples 882 to 8820. Only
    // the end is clamped to the data, so `from` must lie within it.
    static std::vector<float> Slice(const std::vector<float>& x, float from, float to) {
        const auto a = static_cast<std::size_t>(from * kRate), b = static_cast<std::size_t>(to * kRate);
        return std::vector<float>(x.begin() + static_cast<long>(a), x.begin() + static_cast<long>(std::min(b, x.size())));
    }
    static void ExpectSamePlace(const engine::Vector3& a, const engine::Vector3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    engine::SceneObject* owner = nullptr;
};

} // namespace

TEST_F(AudioSourceFactory, SoundsOfOneOwnerShareOneContainerAtItsOrigin) {
    engine::AudioClip* clip = Tone(440.0f, "Horn");
    // After the name come minimum distance, maximum distance, volume and clip, then three flags:
    // loop, play now, and destroy once the clip has ended.
    engine::AudioSource* a = TORVA_AudioSource::NewAudioSource(owner, "Horn", 1.0f, 10.0f, 1.0f, clip, true, false, false);
    engine::AudioSource* b = TORVA_AudioSource::NewAudioSource(owner, "Second", 1.0f, 10.0f, 1.0f, clip, true, false, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    // Counted by hand because Container() stops at the first match and would not reveal a second
    // one. The literal also pins the container's name.
    int containers = 0;
    for (engine::Transform* t : owner->transform().children())
        if (t->sceneObject().name() == "All Audio Sources") ++containers;
    EXPECT_EQ(containers, 1);
    engine::Transform* container = Container(*owner);
    ASSERT_NE(container, nullptr);
    // The container's local pose is the identity although the owner is moved and turned, so it
    // coincides with the owner in the world.
    ExpectSamePlace(container->localPosition(), {});
    EXPECT_NEAR(engine::Quaternion::Angle(container->localRotation(), engine::Quaternion::Identity()), 0.0f, 1e-3f);

    EXPECT_EQ(a->transform().parent(), container);
    EXPECT_EQ(b->transform().parent(), container);
    EXPECT_EQ(a->sceneObject().name(), "Horn");
    EXPECT_EQ(b->sceneObject().name(), "Second");
    EXPECT_EQ(a->sceneObject().GetComponents<engine::AudioSource>().size(), 1u);
    ExpectSamePlace(a->transform().position(), owner->transform().position());

    // Another owner gets a container of its own.
    engine::SceneObject* other = Child(nullptr, "Other");
    engine::AudioSource* c = TORVA_AudioSource::NewAudioSource(other, "Third", 1.0f, 10.0f, 1.0f, clip, true, false, false);
    EXPECT_EQ(c->transform().parent(), Container(*other));
    // Still two: the third sound went to the other owner's container and left this one alone.
    EXPECT_EQ(Sounds(*owner).size(), 2u);

    // A null owner yields no sound, even when asked to play at once.
    EXPECT_EQ(TORVA_AudioSource::NewAudioSource(nullptr, "Nowhere", 1.0f, 10.0f, 1.0f, clip, true, true, false), nullptr);
}

TEST_F(AudioSourceFactory, ASoundIsConfiguredAsAskedAndIsTwoDimensionalOnlyWithBothDistancesZero) {
    engine::AudioClip* clip = Tone(440.0f, "Horn");
    engine::AudioSource* s = TORVA_AudioSource::NewAudioSource(owner, "Horn", 3.0f, 40.0f, 0.6f, clip, true, false, false);
    EXPECT_EQ(s->MinDistance(), 3.0f);
    EXPECT_EQ(s->MaxDistance(), 40.0f);
    EXPECT_FLOAT_EQ(s->Volume(), 0.6f);
    EXPECT_EQ(s->Clip(), clip);
    EXPECT_TRUE(s->Loop());
    // From here on the values are the factory's own defaults, which no argument of the call sets.
    EXPECT_EQ(s->DopplerLevel(), 0.5f);
    EXPECT_FALSE(s->IgnoreListenerPause());
    EXPECT_FALSE(s->IgnoreListenerVolume());
    EXPECT_EQ(s->RolloffMode(), engine::AudioRolloffMode::Logarithmic);
    EXPECT_EQ(s->OutputMixerGroup(), nullptr);

    struct Case {
        const char* name;
        float minDistance, maxDistance, spatialBlend;
    };
    // The rows with a single zero, on either side, tell "both are zero" apart from "one of them is
    // zero".
    for (const Case c : {Case{"both zero", 0.0f, 0.0f, 0.0f}, Case{"zero and ten", 0.0f, 10.0f, 1.0f},
                         Case{"ten and zero", 10.0f, 0.0f, 1.0f}, Case{"usual", 10.0f, 100.0f, 1.0f}}) {
        SCOPED_TRACE(c.name);
        engine::AudioSource* t =
            TORVA_AudioSource::NewAudioSource(owner, c.name, c.minDistance, c.maxDistance, 1.0f, clip, false, false, false);
        EXPECT_EQ(t->SpatialBlend(), c.spatialBlend);
    }
}

TEST_F(AudioSourceFactory, ANewSoundStartsAtItsOwnerWhereverTheContainerHasBeenMoved) {
    // This call serves only to bring the container into being. A null clip is accepted here, as
    // nothing asks for the sound to be destroyed.
    TORVA_AudioSource::NewAudioSource(owner, "First", 1.0f, 10.0f, 1.0f, nullptr, false, false, false);
    engine::Transform* container = Container(*owner);
    container->SetLocalPosition({10.0f, -3.0f, 4.0f});
    container->SetLocalRotation(engine::Quaternion::Euler({0.0f, 90.0f, 45.0f}));

    engine::AudioSource* s = TORVA_AudioSource::NewAudioSource(owner, "Later", 1.0f, 10.0f, 1.0f, nullptr, false, false, false);
    EXPECT_EQ(s->transform().parent(), container);
    // The sound is a child of the displaced container yet matches the owner in world space, so its
    // local pose has to cancel the container's offset and rotation.
    ExpectSamePlace(s->transform().position(), owner->transform().position());
    EXPECT_NEAR(engine::Quaternion::Angle(s->transform().rotation(), owner->transform().rotation()), 0.0f, 1e-2f);
}

TEST_F(AudioSourceFactory, PlayNowPlaysAtOnceAndOnEveryEnableOtherwiseTheSoundWaits) {
    engine::AudioClip* clip = Tone(440.0f, "Horn");
    engine::AudioSource* now = TORVA_AudioSource::NewAudioSource(owner, "Now", 1.0f, 10.0f, 1.0f, clip, true, true, false);
    engine::AudioSource* later = TORVA_AudioSource::NewAudioSource(owner, "Later", 1.0f, 10.0f, 1.0f, clip, true, false, false);
    // Checked without a Frame() in between, so playback has to begin inside the factory call
    // itself.
    EXPECT_TRUE(now->IsPlaying());
    EXPECT_TRUE(now->PlayOnAwake());
    EXPECT_FALSE(later->IsPlaying());
    EXPECT_FALSE(later->PlayOnAwake());

    // Switching an object off and on enables its source again. Only the one with PlayOnAwake set
    // may sound after that.
    now->sceneObject().SetActive(false);
    later->sceneObject().SetActive(false);
    now->sceneObject().SetActive(true);
    later->sceneObject().SetActive(true);
    EXPECT_TRUE(now->IsPlaying());
    EXPECT_FALSE(later->IsPlaying());
}

TEST_F(AudioSourceFactory, AOneShotIsHeardOnceAndItsObjectGoesAfterTheClipsLength) {
    engine::AudioClip* clip = Tone(500.0f, "Click", 0.25f);
    // Both distances are zero, which makes the sound two-dimensional, so its level does not depend
    // on how far the owner stands from the listener.
    engine::AudioSource* s = TORVA_AudioSource::NewAudioSource(owner, "Click", 0.0f, 0.0f, 1.0f, clip, false, true, true);
    // The reference turns false once the object is destroyed; the raw pointer must not be used
    // after that.
    engine::Ref<engine::SceneObject> object(&s->sceneObject());
    const std::vector<float> mix = Play(10); // 0.2 s
    EXPECT_TRUE(object) << "still there within the clip";
    // Covers 0.2 s to 0.4 s. The 0.25 s clip ends 0.05 s into this stretch, so the silence check
    // below, which starts 0.1 s in, is clear of its tail.
    const std::vector<float> rest = Play(10);
    EXPECT_FALSE(object) << "gone once the clip has ended";
    EXPECT_NE(Container(*owner), nullptr) << "the container stays";

    EXPECT_GT(Level(Slice(mix, 0.02f, 0.2f), 500.0f), 0.1f);
    EXPECT_LT(Rms(Slice(rest, 0.1f, 0.2f)), 1e-4f) << "played once, not again";
}

TEST_F(AudioSourceFactory, OneShotsMadeAgainAndAgainAllocateNothingOnceWarm) {
    engine::AudioClip* clip = Tone(500.0f, "Click", 0.1f);
    // Interleaved stereo for one frame, allocated up front. Listen() returns new vectors, which
    // would be counted as allocations in the measured run.
    std::vector<float> mix(static_cast<std::size_t>(kRate * kStep) * 2);
    // A one-shot every third frame, each mixed as it plays and gone after its 0.1 s.
    auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            if (i % 3 == 0) TORVA_AudioSource::NewAudioSource(owner, "Click", 1.0f, 20.0f, 1.0f, clip, false, true, true);
            Frame();
            Service().Render(mix.data(), static_cast<int>(kRate * kStep));
        }
    };
    // Lets storage grow to its steady size first. 30 and 300 are both multiples of three, so the
    // two runs end at the same point of the one-shot cycle and their object counts can be
    // compared.
    play(30);
    const std::size_t objects = engineHolder->scene().ObjectCount();

    testsupport::AllocationScope scope;
    play(300);
    // Read before the checks below, because Sounds() builds a vector and would add to the count.
    const std::size_t allocations = scope.Allocations();

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(engineHolder->scene().ObjectCount(), objects) << "as many come as go";
    // A 0.1 s clip lasts five frames and a new one starts every third, so two overlap; the bound
    // leaves room for one more awaiting removal.
    EXPECT_LE(Sounds(*owner).size(), 3u);
    // The buffer holds only the last frame. The last one-shot started at step 297 of 0 to 299, so
    // it is still within its five frames.
    EXPECT_GT(Rms(mix), 0.01f) << "heard";
}

TEST_F(AudioSourceFactory, WithoutAClipASelfDestroyingSoundIsReturnedButGoesAtOnce) {
    engine::AudioSource* s = TORVA_AudioSource::NewAudioSource(owner, "Nothing", 1.0f, 10.0f, 1.0f, nullptr, false, true, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Clip(), nullptr);
    // Taken while the sound still exists, since after the frame only this reference can tell
    // whether it is gone.
    engine::Ref<engine::AudioSource> doomed(s);
    EXPECT_FALSE(s->sceneObject().activeInHierarchy()) << "inactive at once, removed at the end of the frame";
    Frame();
    EXPECT_FALSE(doomed);
}

TEST_F(AudioSourceFactory, TheMixerVariantRoutesToItsGroupAndFallsBackToTheMasterRoute) {
    engine::AudioMixerGroup* group = Service().CreateMixerGroup("Vehicles");
    engine::AudioSource* routed =
        TORVA_AudioSource::NewAudioSource(group, owner, "Routed", 0.0f, 0.0f, 1.0f, Tone(400.0f, "A"), true, true, false);
    engine::AudioSource* plain = TORVA_AudioSource::NewAudioSource(static_cast<engine::AudioMixerGroup*>(nullptr), owner,
                                                                   "Plain", 0.0f, 0.0f, 1.0f, Tone(700.0f, "B"), true,
                                                                   true, false);
    EXPECT_EQ(routed->OutputMixerGroup(), group);
    EXPECT_EQ(plain->OutputMixerGroup(), nullptr);

    group->SetVolume(0.5f);
    Frame();
    std::vector<float> mix = Hear(0.1f);
    // Both tones have the same amplitude and source settings, so any gain they share cancels out
    // and the ratio is the group's volume, 0.5.
    EXPECT_NEAR(Level(mix, 400.0f) / Level(mix, 700.0f), 0.5f, 0.02f);
    group->SetVolume(0.0f);
    Frame();
    mix = Hear(0.1f);
    EXPECT_LT(Level(mix, 400.0f), 1e-4f);
    EXPECT_GT(Level(mix, 700.0f), 0.05f);
}

TEST_F(AudioSourceFactory, FiltersGoOnTheSourcesObjectAndAreHeard) {
    // A null source must be tolerated by both filter functions; these calls have only to return.
    TORVA_AudioSource::NewLowPassFilter(nullptr, 500.0f);
    TORVA_AudioSource::NewHighPassFilter(nullptr, 500.0f, 2);

    // The tone lies far above the 500 Hz cutoff, and the one below far under its 3000 Hz cutoff,
    // so each filter has to weaken its own tone clearly.
    engine::AudioSource* low =
        TORVA_AudioSource::NewAudioSource(owner, "Low", 0.0f, 0.0f, 1.0f, Tone(6000.0f, "High tone"), true, true, false);
    TORVA_AudioSource::NewLowPassFilter(low, 500.0f);
    auto* lp = low->sceneObject().GetComponent<engine::AudioLowPassFilter>();
    ASSERT_NE(lp, nullptr);
    EXPECT_EQ(lp->CutoffFrequency(), 500.0f);

    engine::AudioSource* high =
        TORVA_AudioSource::NewAudioSource(owner, "High", 0.0f, 0.0f, 1.0f, Tone(200.0f, "Low tone"), true, true, false);
    TORVA_AudioSource::NewHighPassFilter(high, 3000.0f, 3);
    auto* hp = high->sceneObject().GetComponent<engine::AudioHighPassFilter>();
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->CutoffFrequency(), 3000.0f);
    EXPECT_EQ(hp->HighpassResonanceQ(), 3.0f);

    // The same tones unfiltered, for reference.
    TORVA_AudioSource::NewAudioSource(owner, "Ref high", 0.0f, 0.0f, 1.0f, Tone(6100.0f, "High ref"), true, true, false);
    // The references sit 100 Hz and 60 Hz from the filtered tones. Over 0.2 s the Hann window's
    // main lobe reaches about 10 Hz to each side, so Level() keeps each pair apart.
    TORVA_AudioSource::NewAudioSource(owner, "Ref low", 0.0f, 0.0f, 1.0f, Tone(260.0f, "Low ref"), true, true, false);
    // If the service offers no filters, the comparisons below mean nothing, so the test stops
    // here.
    ASSERT_TRUE(Service().HasFilters());
    Frame();
    const std::vector<float> mix = Hear(0.2f);
    EXPECT_LT(Level(mix, 6000.0f), 0.5f * Level(mix, 6100.0f));
    EXPECT_LT(Level(mix, 200.0f), 0.5f * Level(mix, 260.0f));
}
