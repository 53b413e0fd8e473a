#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioHighPassFilter.h"
#include "platform/audio/AudioLowPassFilter.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/AudioService.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

#include <cstring>

namespace engine {

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

namespace {

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

} // namespace

void AudioSource::Follow(bool jump) {
    const Transform& t = transform();
    // The emitter's own position and velocity are checked too, as their setters are public.
    if (atRest_ && !jump && havePosition_ && t.version() == restVersion_ && SameBits(emitter_.Position(), lastPosition_) &&
        SameBits(emitter_.Velocity(), Vector3::Zero()))
        return;
    const Vector3 p = t.position();
    const float dt = Time::deltaTime();
    // A teleport (first frame, re-enable) must not read as a huge velocity.
    if (jump || !havePosition_ || dt <= 0.0f) emitter_.SetVelocity(Vector3::Zero());
    else emitter_.SetVelocity((p - lastPosition_) / dt);
    emitter_.SetPosition(p);
    atRest_ = havePosition_ && SameBits(p, lastPosition_) && SameBits(emitter_.Velocity(), Vector3::Zero()) &&
              SameBits(emitter_.Position(), p);
    if (atRest_) restVersion_ = t.version();
    lastPosition_ = p;
    havePosition_ = true;
}

void AudioSource::SetClip(AudioClip* clip) {
    clipField_ = clip;
    emitter_.SetClip(clip);
}

void AudioSource::SetOutputMixerGroup(AudioMixerGroup* group) {
    groupField_ = group;
    emitter_.SetMixerGroup(group);
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) return;
    Follow(!havePosition_);
    emitter_.Play();
}

void AudioSource::OnEnable() {
    if (clipField_.Get() != emitter_.Clip()) emitter_.SetClip(clipField_.Get());
    if (groupField_.Get() != emitter_.MixerGroup()) emitter_.SetMixerGroup(groupField_.Get());
    Follow(true);
    // Filters on the object may have been enabled before this source existed.
    if (auto* lp = GetComponent<AudioLowPassFilter>(); lp && lp->IsActiveAndEnabled()) lp->Apply();
    if (auto* hp = GetComponent<AudioHighPassFilter>(); hp && hp->IsActiveAndEnabled()) hp->Apply();
    if (playOnAwake_ && emitter_.Clip()) emitter_.Play();
}

void AudioSource::LateUpdate() { Follow(false); }

void AudioSource::OnDisable() {
    emitter_.Stop();
    havePosition_ = false;
}

void AudioSource::Describe(FieldVisitor& v) {
    // Values go through the setters so authored data is clamped like run-time calls.
    bool b;
    float f;
    int i;
    clipField_ = emitter_.Clip();
    Visit(v, "clip", clipField_);
    if (v.IsReading() && clipField_.Get() != emitter_.Clip()) emitter_.SetClip(clipField_.Get());
    b = playOnAwake_, Visit(v, "playOnAwake", b);
    if (v.IsReading()) playOnAwake_ = b;
    b = Loop(), Visit(v, "loop", b);
    if (v.IsReading()) SetLoop(b);
    f = Volume(), Visit(v, "volume", f);
    if (v.IsReading()) SetVolume(f);
    f = Pitch(), Visit(v, "pitch", f);
    if (v.IsReading()) SetPitch(f);
    f = MinDistance(), Visit(v, "minDistance", f);
    if (v.IsReading()) SetMinDistance(f);
    f = MaxDistance(), Visit(v, "maxDistance", f);
    if (v.IsReading()) SetMaxDistance(f);
    f = SpatialBlend(), Visit(v, "spatialBlend", f);
    if (v.IsReading()) SetSpatialBlend(f);
    f = DopplerLevel(), Visit(v, "dopplerLevel", f);
    if (v.IsReading()) SetDopplerLevel(f);
    i = static_cast<int>(RolloffMode()), Visit(v, "rolloffMode", i);
    if (v.IsReading()) {
        if (i == 0 || i == 1) SetRolloffMode(static_cast<AudioRolloffMode>(i));
        else Log::Error(ToString() + ": rolloffMode " + std::to_string(i) + " is not 0 (logarithmic) or 1 (linear)");
    }
    b = IgnoreListenerPause(), Visit(v, "ignoreListenerPause", b);
    if (v.IsReading()) SetIgnoreListenerPause(b);
    b = IgnoreListenerVolume(), Visit(v, "ignoreListenerVolume", b);
    if (v.IsReading()) SetIgnoreListenerVolume(b);
    // A mixer group is an asset ({"asset": "audio/Vehicles"}); none routes to the master group.
    groupField_ = emitter_.MixerGroup();
    Visit(v, "outputAudioMixerGroup", groupField_);
    if (v.IsReading()) emitter_.SetMixerGroup(groupField_.Get());
}

// Each of a car's sound sources is walked every frame; a fifth line would be
// read (and pushed out of the cache) for every one of them.
static_assert(sizeof(AudioSource) <= 256, "an audio source spans four cache lines");

} // namespace engine
