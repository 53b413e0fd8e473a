/*
 * Plays one clip as a sound source and mirrors its settings onto a device voice while it holds
 * one. A setter stores its value and a Push method sends the result on to the voice; with voice_
 * below 0 the push does nothing, and PushAll can send the stored values later. state_ holds what
 * the caller asked for, so a source without a voice still counts as playing, with virtualTime_ as
 * its position. Gain, pause and doppler also depend on the service's listener and master settings,
 * and listenerEpoch_ tells when a cached doppler shift is out of date.
 */
#include "platform/audio/AudioEmitter.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioFilterResponse.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/AudioService.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

constexpr float SpeedOfSound = 343.3f; // m/s

// Below this a minimum distance would make inverse-distance attenuation 0/0.
constexpr float MinReferenceDistance = 0.01f;

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

template <class T>
bool SameBits(const T& a, const T& b) {
    // Compares bytes, not values: 0.0 and -0.0 differ, which only costs a needless recompute or
    // push.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

} // namespace

AudioEmitter::AudioEmitter(AudioService* service) : service_(service ? service : &AudioService::Main()) {
    service_->Register(this);
}

AudioEmitter::~AudioEmitter() {
    if (service_) service_->Unregister(this);
}

bool AudioEmitter::HeldByListener() const { return service_ && service_->paused_ && !ignoreListenerPause_; }

float AudioEmitter::EffectiveGain() const {
    // For example, volume 0.5, a group at 0.8 with a root other than the master group, master
    // group 0.5 and master volume 1 give 0.5 * 0.8 * 0.5 = 0.2.
    float g = volume_;
    const AudioMixerGroup* group = group_.Get();
    if (group) g *= group->EffectiveVolume();
    // Every route ends in the master group, even a data group that names no parent.
    if (service_ && (!group || group->Root() != &service_->MasterGroup())) g *= service_->MasterGroup().Volume();
    if (service_ && !ignoreListenerVolume_) g *= service_->masterVolume_;
    return g;
}

float AudioEmitter::DopplerShift() const {
    const float df = dopplerLevel_ * spatialBlend_;
    if (df <= 0.0f) return 1.0f;
    // The service holds a single memo for its sources, so those with the same position, velocity
    // and factor that ask one after another compute the shift once per listener epoch.
    AudioService::ShiftMemo& m = service_->shiftMemo_;
    if (m.listenerEpoch == service_->listenerEpoch_ && SameBits(m.dopplerFactor, df) && SameBits(m.position, position_) &&
        SameBits(m.velocity, velocity_))
        return m.shift;
    // OpenAL's doppler formula, done here so each source has its own level.
    float shift = 1.0f;
    const Vector3 sl = service_->listenerPosition_ - position_;
    const float distance = sl.Magnitude();
    if (distance > 1e-4f) {
        const Vector3 dir = sl / distance;
        // Holds both speeds to 99% of the speed of sound over df, so the divisor below stays at
        // about 343.3 * 0.01 = 3.43 or more and cannot reach zero.
        const float limit = SpeedOfSound / df * 0.99f;
        const float vls = std::min(Vector3::Dot(service_->listenerVelocity_, dir), limit);
        const float vss = std::min(Vector3::Dot(velocity_, dir), limit);
        // dir points from source to listener. With df 1, a still source and a listener closing at
        // 34.33 m/s, vls is -34.33 and the shift is (343.3 + 34.33) / 343.3 = 1.1.
        shift = (SpeedOfSound - df * vls) / (SpeedOfSound - df * vss);
        shift = Finite(std::clamp(shift, 0.25f, 4.0f), 1.0f);
    }
    m = {position_, velocity_, df, service_->listenerEpoch_, shift};
    return shift;
}

float AudioEmitter::EffectivePitch() const {
    if (!service_) return pitch_ * 1.0f;
    if (shiftStale_ || shiftListenerEpoch_ != service_->listenerEpoch_) {
        shift_ = DopplerShift();
        shiftStale_ = false;
        shiftListenerEpoch_ = service_->listenerEpoch_;
    }
    return pitch_ * shift_;
}

void AudioEmitter::PushGain() {
    if (voice_ < 0) return;
    const float g = EffectiveGain();
    if (SameBits(g, pushedGain_)) return;
    pushedGain_ = g;
    service_->device_->SetVoiceGain(voice_, g);
}

void AudioEmitter::PushPitch() {
    if (voice_ < 0) return;
    // The mixer's resampler tops out well above this; keep clear of it.
    const float p = std::clamp(EffectivePitch(), MinPitch, 8.0f);
    // Measured against the last pitch sent, so slow drift adds up until it is sent.
    if (std::fabs(p - pushedPitch_) < 1e-5f) return;
    pushedPitch_ = p;
    service_->device_->SetVoicePitch(voice_, p);
}

void AudioEmitter::PushSpatial() {
    if (voice_ < 0) return;
    VoiceSpatial s;
    s.referenceDistance = std::max(minDistance_, MinReferenceDistance);
    s.maxDistance = std::max(maxDistance_, s.referenceDistance);
    s.linearRolloff = rolloff_ == AudioRolloffMode::Linear;
    if (spatialBlend_ <= 0.001f) {
        s.relative = true; // at the listener: equal in both ears, no attenuation
    } else if (spatialBlend_ >= 0.999f) {
        s.position = position_;
        s.velocity = velocity_;
    } else {
        // Part way: pull the sound towards the listener in the listener's own frame, so
        // both its panning and its distance attenuation shrink with the blend.
        s.relative = true;
        // At blend 0.25 a source 20 m ahead is placed 5 m ahead. The result holds only for this
        // listener pose, so it must be pushed again once the listener moves.
        const Vector3 local =
            Quaternion::Inverse(service_->listenerRotation_) * (position_ - service_->listenerPosition_);
        s.position = local * spatialBlend_;
    }
    service_->device_->SetVoiceSpatial(voice_, s);
}

void AudioEmitter::PushFilter() {
    if (voice_ < 0) return;
    const float hf = lowPassCutoff_ > 0.0f ? AudioFilterResponse::LowPassGainHF(lowPassCutoff_) : 1.0f;
    const float lf = highPassCutoff_ > 0.0f ? AudioFilterResponse::HighPassGainLF(highPassCutoff_, highPassQ_) : 1.0f;
    service_->device_->SetVoiceFilter(voice_, hf, lf);
}

void AudioEmitter::PushAll() {
    if (voice_ < 0) return;
    AudioDevice& d = *service_->device_;
    d.SetVoiceClip(voice_, clip_.Get());
    d.SetVoiceLoop(voice_, loop_);
    // -1 stands for nothing sent yet; with the old value kept, PushGain could skip a gain that
    // this voice has not been given.
    pushedGain_ = -1.0f;
    PushGain();
    pushedPitch_ = -1.0f;
    PushPitch();
    PushSpatial();
    PushFilter();
}

void AudioEmitter::SetClip(AudioClip* clip) {
    // Setting the same clip again leaves playback alone. A null argument returns early only if the
    // handle has no life token; one that equals null but still carries a token is stopped and
    // cleared.
    if (clip_ == clip && (clip || !clip_.LifeToken())) return;
    Stop();
    clip_.Reset(clip);
}

void AudioEmitter::SetLoop(bool loop) {
    loop_ = loop;
    if (voice_ >= 0) service_->device_->SetVoiceLoop(voice_, loop);
}

void AudioEmitter::SetVolume(float volume) {
    volume_ = std::clamp(Finite(volume, 0.0f), 0.0f, 1.0f);
    PushGain();
}

void AudioEmitter::SetPitch(float pitch) {
    pitch_ = std::clamp(Finite(pitch, 1.0f), MinPitch, MaxPitch);
    PushPitch();
}

void AudioEmitter::SetMinDistance(float metres) {
    minDistance_ = std::max(Finite(metres, 1.0f), 0.0f);
    // Raising the minimum past the maximum lifts both: from 1..500, SetMinDistance(600) gives
    // 600..600.
    maxDistance_ = std::max(maxDistance_, minDistance_);
    PushSpatial();
}

void AudioEmitter::SetMaxDistance(float metres) {
    maxDistance_ = std::max(Finite(metres, 500.0f), minDistance_);
    PushSpatial();
}

void AudioEmitter::SetSpatialBlend(float blend) {
    spatialBlend_ = std::clamp(Finite(blend, 0.0f), 0.0f, 1.0f);
    // The doppler factor is level times blend, so the pitch changes as well.
    shiftStale_ = true;
    PushSpatial();
    PushPitch();
}

void AudioEmitter::SetDopplerLevel(float level) {
    dopplerLevel_ = std::clamp(Finite(level, 1.0f), 0.0f, MaxDopplerLevel);
    shiftStale_ = true;
    PushPitch();
}

void AudioEmitter::SetRolloffMode(AudioRolloffMode mode) {
    rolloff_ = mode;
    PushSpatial();
}

void AudioEmitter::SetPosition(const Vector3& position) {
    if (!position.IsFinite()) return;
    position_ = position;
    shiftStale_ = true;
    // A 2D source has no place to update, and a fully 3D one takes the position-only call.
    if (voice_ < 0 || spatialBlend_ <= 0.001f) return;
    if (spatialBlend_ >= 0.999f) service_->device_->SetVoicePosition(voice_, position_);
    else PushSpatial();
}

void AudioEmitter::SetVelocity(const Vector3& velocity) {
    if (!velocity.IsFinite()) return;
    velocity_ = velocity;
    // Nothing is sent here; the new shift reaches the voice with the next PushPitch.
    shiftStale_ = true;
}

void AudioEmitter::SetIgnoreListenerPause(bool ignore) {
    if (ignore == ignoreListenerPause_) return;
    const bool wasHeld = HeldByListener();
    ignoreListenerPause_ = ignore;
    // Only a playing source is touched: one stopped by Pause must stay silent until UnPause.
    if (voice_ < 0 || state_ != State::Playing) return;
    if (wasHeld && !HeldByListener()) service_->device_->ResumeVoice(voice_);
    else if (!wasHeld && HeldByListener()) service_->device_->PauseVoice(voice_);
}

void AudioEmitter::SetIgnoreListenerVolume(bool ignore) {
    ignoreListenerVolume_ = ignore;
    PushGain();
}

void AudioEmitter::SetMixerGroup(AudioMixerGroup* group) {
    group_.Reset(group);
    PushGain();
}

void AudioEmitter::SetLowPass(float cutoffHz) {
    if (service_ && !service_->HasFilters()) service_->NoteFilterUnavailable();
    // A cutoff that is not finite becomes the top of the range, where a low-pass removes least.
    lowPassCutoff_ = std::clamp(Finite(cutoffHz, AudioFilterResponse::MaxCutoffHz), AudioFilterResponse::MinCutoffHz,
                                AudioFilterResponse::MaxCutoffHz);
    PushFilter();
}

void AudioEmitter::ClearLowPass() {
    lowPassCutoff_ = 0.0f;
    PushFilter();
}

void AudioEmitter::SetHighPass(float cutoffHz, float resonanceQ) {
    if (service_ && !service_->HasFilters()) service_->NoteFilterUnavailable();
    highPassCutoff_ = std::clamp(Finite(cutoffHz, AudioFilterResponse::MinCutoffHz), AudioFilterResponse::MinCutoffHz,
                                 AudioFilterResponse::MaxCutoffHz);
    highPassQ_ = std::clamp(Finite(resonanceQ, 1.0f), 0.1f, 10.0f);
    PushFilter();
}

void AudioEmitter::ClearHighPass() {
    highPassCutoff_ = 0.0f;
    PushFilter();
}

void AudioEmitter::Play() {
    if (!service_) return;
    const AudioClip* clip = clip_.Get();
    if (!clip || clip->IsEmpty()) {
        Stop();
        return;
    }
    // SetTime on a stopped source picks where Play starts; Play on a playing or paused one
    // restarts at 0.
    const float start = state_ == State::Stopped ? virtualTime_ : 0.0f;
    state_ = State::Playing;
    virtualTime_ = start;
    // If no voice can be had, the source stays Playing without one. Under a listener pause the
    // voice is cued but not started.
    if (voice_ >= 0 || service_->AcquireVoice(*this)) service_->device_->PlayVoice(voice_, start, HeldByListener());
}

void AudioEmitter::Stop() {
    if (service_ && voice_ >= 0) service_->ReleaseVoice(*this);
    state_ = State::Stopped;
    virtualTime_ = 0.0f;
}

void AudioEmitter::Pause() {
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    if (voice_ >= 0) {
        // Keep the voice's own position: a virtual clock would drift from the mixer's.
        virtualTime_ = service_->device_->VoiceOffset(voice_);
        service_->device_->PauseVoice(voice_);
    }
}

void AudioEmitter::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    // During a listener pause only the state changes; the voice stays held.
    if (voice_ >= 0 && !HeldByListener()) service_->device_->ResumeVoice(voice_);
}

bool AudioEmitter::IsPlaying() const {
    if (state_ != State::Playing) return false;
    // Without a voice, or while held, state_ alone decides; otherwise a voice that has run out
    // makes this false although state_ still says Playing.
    if (voice_ < 0 || HeldByListener()) return true;
    return service_->device_->GetVoiceState(voice_) != VoiceState::Stopped;
}

float AudioEmitter::Time() const {
    if (state_ != State::Stopped && voice_ >= 0) return service_->device_->VoiceOffset(voice_);
    return virtualTime_;
}

void AudioEmitter::SetTime(float seconds) {
    const AudioClip* clip = clip_.Get();
    const float length = clip ? clip->Length() : 0.0f;
    float t = std::max(Finite(seconds, 0.0f), 0.0f);
    // Keeps the time just short of the end: SetTime(5) on a 2 s clip gives the largest float below
    // 2.
    if (length > 0.0f) t = std::min(t, std::nextafter(length, 0.0f));
    else t = 0.0f;
    virtualTime_ = t;
    if (state_ == State::Stopped) return;
    if (voice_ >= 0) service_->device_->SetVoiceOffset(voice_, t);
}

} // namespace engine
