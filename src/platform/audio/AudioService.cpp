/*
 * Shares a fixed pool of device voices among emitters and keeps time for those without one.
 * Emitters register in a list that the service does not own; a playing one either drives a voice
 * or advances a virtual clock, and Update moves it from the clock to a voice when one is free.
 * Listener changes are only recorded by the setters and reach the device in the next Update, while
 * pause and volume changes go to the voices at once. Live services are also listed globally, so a
 * mixer group can refresh them.
 */
#include "platform/audio/AudioService.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEmitter.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/openal/OpenALAudioDevice.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// Compares raw bytes: an unchanged NaN counts as the same, while 0.0 and -0.0 count as different.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Not owned. Null until SetMain, and cleared when that service is destroyed.
AudioService* mainService = nullptr;
std::vector<AudioService*>& LiveServices() {
    // Never destroyed: services held by other statics unregister during exit.
    static auto* live = new std::vector<AudioService*>();
    return *live;
}

// Never returns null. Auto tries the real device, then loopback if the settings allow it; when
// nothing opens, the null device stands in. The reasons for failure are gathered in `why` for the
// log.
std::unique_ptr<AudioDevice> OpenDevice(const AudioServiceSettings& s) {
    OpenALAudioDevice::Options options;
    options.sampleRate = s.sampleRate;
    options.voiceCount = s.voiceCount;
    options.outputLimiter = s.outputLimiter;
    options.deviceName = s.deviceName;
    std::string why;
    std::unique_ptr<AudioDevice> device;
    if (s.backend == AudioBackend::Auto || s.backend == AudioBackend::Device) {
        options.loopback = false;
        device = OpenALAudioDevice::Open(options, &why);
        if (!device && s.backend == AudioBackend::Auto && s.loopbackFallback) {
            options.loopback = true;
            std::string loopWhy;
            device = OpenALAudioDevice::Open(options, &loopWhy);
            if (device) Log::Info("Audio: " + why + "; rendering to the loopback device instead");
            else why += "; " + loopWhy;
        }
    } else if (s.backend == AudioBackend::Loopback) {
        options.loopback = true;
        device = OpenALAudioDevice::Open(options, &why);
    } else {
        return std::make_unique<NullAudioDevice>(s.sampleRate);
    }
    if (!device) {
        Log::Info("Audio: " + why + "; sound is off (sources still play silently)");
        return std::make_unique<NullAudioDevice>(s.sampleRate);
    }
    return device;
}

} // namespace

AudioService::AudioService(const AudioServiceSettings& settings) : device_(OpenDevice(settings)) {
    AudioClip::RegisterLoaders();
    // Must stay the first group: CreateMixerGroup uses the front entry as the default parent.
    groups_.push_back(std::make_unique<AudioMixerGroup>("Master"));
    LiveServices().push_back(this);
    const int voices = device_->VoiceCount();
    freeVoices_.reserve(static_cast<std::size_t>(voices));
    // Handed out from the back so voice 0 goes first.
    for (int v = voices - 1; v >= 0; --v) freeVoices_.push_back(v);
    emitters_.reserve(1024);
}

// Emitters may outlive the service, so each is cut loose here, with no voice, slot or service
// pointer left to lead back to it. An emitter already stopped keeps the start time set for its
// next Play.
AudioService::~AudioService() {
    for (AudioEmitter* e : emitters_) {
        if (e->voice_ >= 0) device_->SetVoiceClip(e->voice_, nullptr);
        e->voice_ = -1;
        e->service_ = nullptr;
        e->index_ = -1;
        e->group_.Reset();
        // Stopped for good: its time reads as a stopped one's, from the start.
        if (e->state_ != AudioEmitter::State::Stopped) e->virtualTime_ = 0.0f;
        e->state_ = AudioEmitter::State::Stopped;
    }
    emitters_.clear();
    std::erase(LiveServices(), this);
    if (mainService == this) mainService = nullptr;
}

AudioService& AudioService::Main() {
    if (mainService) return *mainService;
    // Components may be made before (or without) an app; they get a silent service that still keeps time.
    static std::unique_ptr<AudioService> fallback;
    if (!fallback) {
        AudioServiceSettings s;
        s.backend = AudioBackend::Null;
        fallback = std::make_unique<AudioService>(s);
        Log::Info("Audio: no audio service was started; sound is off (sources still play silently)");
    }
    return *fallback;
}

// Only swaps the pointer: emitters already registered with another service stay there. Null brings
// back the silent fallback.
void AudioService::SetMain(AudioService* service) { mainService = service; }

void AudioService::Register(AudioEmitter* e) {
    e->index_ = static_cast<int>(emitters_.size());
    emitters_.push_back(e);
}

// Removes in constant time by moving the last emitter into the gap, so list order is not kept.
// With four emitters, removing slot 1 puts the one from slot 3 there.
void AudioService::Unregister(AudioEmitter* e) {
    if (e->voice_ >= 0) ReleaseVoice(*e);
    const int i = e->index_;
    if (i < 0 || i >= static_cast<int>(emitters_.size()) || emitters_[i] != e) return;
    emitters_[i] = emitters_.back();
    emitters_[i]->index_ = i;
    emitters_.pop_back();
    // Must come last: when e is itself the last entry, the move above has just written its index
    // again.
    e->index_ = -1;
}

// Returns true if the emitter has a voice on return. A new voice gets its settings here but is not
// started; that is left to the caller.
bool AudioService::AcquireVoice(AudioEmitter& e) {
    if (e.voice_ >= 0) return true;
    if (freeVoices_.empty()) {
        if (device_->VoiceCount() > 0 && !warnedPoolEmpty_) {
            warnedPoolEmpty_ = true;
            Log::Warning("Audio: all " + std::to_string(device_->VoiceCount()) +
                         " voices are in use; further sounds play silently until one frees");
        }
        return false;
    }
    e.voice_ = freeVoices_.back();
    freeVoices_.pop_back();
    // Below MinPitch, so a pitch sent to an earlier voice is not mistaken for this one's.
    e.pushedPitch_ = -1.0f;
    e.PushAll();
    return true;
}

// Stops the voice and detaches its clip before it goes back to the pool. The emitter's state and
// time are left alone, so the caller sets those.
void AudioService::ReleaseVoice(AudioEmitter& e) {
    if (e.voice_ < 0) return;
    device_->StopVoice(e.voice_);
    device_->SetVoiceClip(e.voice_, nullptr);
    freeVoices_.push_back(e.voice_);
    e.voice_ = -1;
}

// Emitters without a voice are skipped; AcquireVoice pushes their settings when they get one.
void AudioService::RefreshGains() {
    for (AudioEmitter* e : emitters_)
        if (e->voice_ >= 0) e->PushGain();
}

void AudioService::NoteFilterUnavailable() {
    if (notedNoFilters_ || device_->Backend() == AudioBackend::Null) return;
    notedNoFilters_ = true;
    Log::Info("Audio: the device has no EFX filters; low-pass and high-pass filters are off");
}

void AudioService::SetListenerPose(const Vector3& position, const Quaternion& rotation) {
    // A listener that stands still is not sent again, nor does it make every source work out its doppler anew.
    if (SameBits(position, listenerPosition_) && SameBits(rotation, listenerRotation_)) return;
    // Emitters compare this counter to see whether their stored doppler shift still holds. Turning
    // alone does not advance it, as doppler depends on position and velocity, not on facing.
    if (!SameBits(position, listenerPosition_)) ++listenerEpoch_;
    listenerPosition_ = position;
    listenerRotation_ = rotation;
    listenerDirty_ = true;
}

void AudioService::SetListenerVelocity(const Vector3& velocity) {
    if (SameBits(velocity, listenerVelocity_)) return;
    ++listenerEpoch_;
    listenerVelocity_ = velocity;
    listenerDirty_ = true;
}

void AudioService::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    for (AudioEmitter* e : emitters_) {
        // Emitters paused by the user are skipped, so lifting the listener's pause does not resume
        // them. Those without a voice need no call, as Update holds their clock.
        if (e->voice_ < 0 || e->ignoreListenerPause_ || e->state_ != AudioEmitter::State::Playing) continue;
        if (paused) device_->PauseVoice(e->voice_);
        else device_->ResumeVoice(e->voice_);
    }
}

void AudioService::SetMasterVolume(float volume) {
    masterVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    RefreshGains();
}

// The owner is only compared by address. The current owner may claim again, which AudioListener
// does on each push.
bool AudioService::ClaimListener(const void* owner) {
    if (listenerOwner_ && listenerOwner_ != owner) return false;
    listenerOwner_ = owner;
    return true;
}

void AudioService::ReleaseListener(const void* owner) {
    if (listenerOwner_ == owner) listenerOwner_ = nullptr;
}

AudioMixerGroup* AudioService::CreateMixerGroup(const std::string& name, AudioMixerGroup* parent) {
    // An existing group is returned as it is, and the `parent` argument is then ignored.
    if (AudioMixerGroup* existing = FindMixerGroup(name)) return existing;
    if (!parent) parent = groups_.front().get();
    groups_.push_back(std::make_unique<AudioMixerGroup>(name, parent));
    return groups_.back().get();
}

// The service's own groups win over an asset of the same name. An asset of another type gives
// null.
AudioMixerGroup* AudioService::FindMixerGroup(std::string_view name) const {
    for (const auto& g : groups_)
        if (g->Name() == name) return g.get();
    return dynamic_cast<AudioMixerGroup*>(Assets::Find(std::string(name)));
}

void AudioService::RefreshAllGains() {
    for (AudioService* s : LiveServices()) s->RefreshGains();
}

// Sends a moved listener first, then walks the emitters: finished voices go back to the pool,
// virtual ones advance and may gain a voice, and voiced ones get fresh doppler and placement.
void AudioService::Update(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    device_->BeginBatch();
    // Copied before the flag is cleared, because the loop below still needs it.
    const bool listenerMoved = listenerDirty_;
    if (listenerDirty_) {
        listenerDirty_ = false;
        device_->SetListener(listenerPosition_, listenerRotation_ * Vector3::Forward(),
                             listenerRotation_ * Vector3::Up(), listenerVelocity_);
    }
    // Index loop: nothing here adds or removes emitters.
    for (std::size_t i = 0; i < emitters_.size(); ++i) {
        AudioEmitter& e = *emitters_[i];
        if (e.state_ == AudioEmitter::State::Stopped) continue;
        const bool held = paused_ && !e.ignoreListenerPause_; // HeldByListener, for an emitter of this service
        if (e.voice_ >= 0) {
            // A stopped voice means the clip has ended only if the emitter should be sounding. The
            // freed voice can go to a virtual emitter later in this same pass.
            if (e.state_ == AudioEmitter::State::Playing && !held &&
                device_->GetVoiceState(e.voice_) == VoiceState::Stopped) {
                ReleaseVoice(e);
                e.state_ = AudioEmitter::State::Stopped;
                e.virtualTime_ = 0.0f;
                continue;
            }
        } else {
            const AudioClip* clip = e.clip_.Get();
            const float length = clip ? clip->Length() : 0.0f;
            if (e.state_ == AudioEmitter::State::Playing && !held) {
                // A step of 0.02 s at pitch 1.5 advances the clip by 0.03 s.
                e.virtualTime_ += dt * e.EffectivePitch();
                if (e.virtualTime_ >= length) {
                    // A missing or empty clip ends even when looping, which also keeps zero out of
                    // the fmod below.
                    if (!e.loop_ || length <= 0.0f) {
                        e.state_ = AudioEmitter::State::Stopped;
                        e.virtualTime_ = 0.0f;
                        continue;
                    }
                    // Keeps the overshoot: 2.03 s into a 2 s loop continues at 0.03 s.
                    e.virtualTime_ = std::fmod(e.virtualTime_, length);
                }
            }
            // Checking the pool first keeps waiting emitters from raising the pool warning. A
            // paused or held emitter may take a voice too; it starts paused at its virtual time,
            // ready to be resumed.
            if (!freeVoices_.empty() && AcquireVoice(e))
                device_->PlayVoice(e.voice_, e.virtualTime_, held || e.state_ == AudioEmitter::State::Paused);
            continue;
        }
        // Doppler depends on the listener and on the emitter's own movement; the
        // pitch is re-sent only when it changed.
        if (e.spatialBlend_ > 0.0f && e.dopplerLevel_ > 0.0f) e.PushPitch();
        // A partial blend places the voice relative to the listener. The emitter's
        // own setters re-place it when it moves, so only a listener that moved
        // (or turned) needs it here.
        if (listenerMoved && e.spatialBlend_ > 0.001f && e.spatialBlend_ < 0.999f) e.PushSpatial();
    }
    device_->EndBatch();
}

bool AudioService::Render(float* out, int frames) { return device_->Render(out, frames); }

std::vector<float> AudioService::Render(int frames) {
    // Two samples per frame, so 100 frames give 200 floats. The buffer starts as silence, and a
    // negative count gives an empty one.
    std::vector<float> out(static_cast<std::size_t>(std::max(frames, 0)) * 2, 0.0f);
    if (frames > 0) device_->Render(out.data(), frames);
    return out;
}

} // namespace engine
