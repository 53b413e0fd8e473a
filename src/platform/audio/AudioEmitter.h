#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/core/Object.h"
#include "platform/math/Vector3.h"

#include <cstdint>
#include <memory>

namespace engine {

class AudioService;

enum class AudioRolloffMode : std::uint8_t { Logarithmic, Linear };

// One sound in the world: a clip with its playback settings. It holds a device
// voice only while playing; when the pool is empty (or the back end is null) it
// plays virtually: its time still advances and a play-once clip still ends.
// Setters are cheap and allocation-free, so they may run every frame or physics step.
// Main thread only. Not copyable: the service keeps a pointer to it.
class AudioEmitter {
public:
    static constexpr float MinPitch = 0.01f;
    static constexpr float MaxPitch = 3.0f;
    static constexpr float MaxDopplerLevel = 5.0f;

    // Joins `service`, or the main service when null.
    explicit AudioEmitter(AudioService* service = nullptr);
    ~AudioEmitter();
    AudioEmitter(const AudioEmitter&) = delete;
    AudioEmitter& operator=(const AudioEmitter&) = delete;

    // Changing the clip stops playback. A null or empty clip never sounds. Not owned:
    // held by a live handle, so a clip that is destroyed while playing just stops.
    void SetClip(AudioClip* clip);
    AudioClip* Clip() const { return clip_.Get(); }
    void SetLoop(bool loop);
    bool Loop() const { return loop_; }
    // 0..1, read back clamped.
    void SetVolume(float volume);
    float Volume() const { return volume_; }
    // MinPitch..MaxPitch, read back clamped; also scales how fast time runs.
    void SetPitch(float pitch);
    float Pitch() const { return pitch_; }
    // Metres. Full level inside the minimum; the maximum is where attenuation stops
    // (logarithmic) or reaches silence (linear). Maximum is kept >= minimum.
    void SetMinDistance(float metres);
    float MinDistance() const { return minDistance_; }
    void SetMaxDistance(float metres);
    float MaxDistance() const { return maxDistance_; }
    // 0 plays at the listener (2D, no attenuation or panning), 1 fully 3D.
    void SetSpatialBlend(float blend);
    float SpatialBlend() const { return spatialBlend_; }
    // 0 (none)..MaxDopplerLevel; 1 is physical doppler.
    void SetDopplerLevel(float level);
    float DopplerLevel() const { return dopplerLevel_; }
    void SetRolloffMode(AudioRolloffMode mode);
    AudioRolloffMode RolloffMode() const { return rolloff_; }
    // World position (metres) and velocity (m/s, for doppler).
    void SetPosition(const Vector3& position);
    const Vector3& Position() const { return position_; }
    void SetVelocity(const Vector3& velocity);
    const Vector3& Velocity() const { return velocity_; }
    // Keep playing while the listener is paused / ignore the listener's volume.
    void SetIgnoreListenerPause(bool ignore);
    bool IgnoreListenerPause() const { return ignoreListenerPause_; }
    void SetIgnoreListenerVolume(bool ignore);
    bool IgnoreListenerVolume() const { return ignoreListenerVolume_; }
    // Null routes to the service's master group. Not owned: a live handle.
    void SetMixerGroup(AudioMixerGroup* group);
    AudioMixerGroup* MixerGroup() const { return group_.Get(); }

    // Cutoff in Hz; see AudioFilterResponse for how it maps onto the device.
    void SetLowPass(float cutoffHz);
    void ClearLowPass();
    void SetHighPass(float cutoffHz, float resonanceQ);
    void ClearHighPass();
    bool HasLowPass() const { return lowPassCutoff_ > 0.0f; }
    bool HasHighPass() const { return highPassCutoff_ > 0.0f; }

    // Starts from the beginning (or from a time set while stopped); restarts when playing.
    void Play();
    void Stop();
    // A user pause: IsPlaying() reads false until UnPause().
    void Pause();
    void UnPause();
    // True while playing, including while held by the listener's pause.
    bool IsPlaying() const;
    bool IsPaused() const { return state_ == State::Paused; }
    // Seconds into the clip; settable (clamped to the clip's length).
    float Time() const;
    void SetTime(float seconds);
    // Whether a device voice backs it right now.
    bool HasVoice() const { return voice_ >= 0; }

    AudioService* Service() const { return service_; }

    // The gain sent to the device: volume x mixer groups x listener volume.
    float EffectiveGain() const;

private:
    friend class AudioService;
    enum class State : std::uint8_t { Stopped, Playing, Paused };

    bool HeldByListener() const;
    float EffectivePitch() const;
    // Worked out anew, or the service's last one when that was for the same inputs.
    float DopplerShift() const;
    void PushAll();
    void PushGain();
    void PushPitch();
    void PushSpatial();
    void PushFilter();

    // What every frame reads (the owner's follow step, the callers' volume and
    // pitch writes, the service's walk) comes first and packed: with thousands
    // of sources spread over memory, each frame meets each of them as cold
    // lines, so the fewer lines a frame's reads span, the less it waits and the
    // less it pushes out of the cache. Whether it plays and its volume and
    // pitch share the first line; what the service's walk and doppler also read
    // fills the second; settings pushed only with a new voice come after.
    AudioService* service_ = nullptr;
    int voice_ = -1;
    State state_ = State::Stopped;
    bool loop_ = false;
    bool ignoreListenerPause_ = false;
    // The doppler shift as last worked out; it holds until this emitter's
    // position, velocity, doppler level or blend change or the listener moves.
    mutable bool shiftStale_ = true;
    float pitch_ = 1.0f;
    float volume_ = 1.0f;
    Ref<AudioClip> clip_;
    // Seconds into the clip while played without a voice; while stopped, where
    // the next Play starts (0 unless set).
    float virtualTime_ = 0.0f;
    mutable float shift_ = 1.0f;
    mutable std::uint32_t shiftListenerEpoch_ = 0;
    float spatialBlend_ = 0.0f;
    float dopplerLevel_ = 1.0f;
    Vector3 position_;
    Vector3 velocity_;

    bool ignoreListenerVolume_ = false;
    AudioRolloffMode rolloff_ = AudioRolloffMode::Logarithmic;
    int index_ = -1; // slot in the service's list
    float pushedPitch_ = -1.0f;
    float pushedGain_ = -1.0f; // what the voice has; never a real gain, so the first push goes through
    float minDistance_ = 1.0f;
    float maxDistance_ = 500.0f;
    float lowPassCutoff_ = 0.0f; // 0: none
    Ref<AudioMixerGroup> group_;
    float highPassCutoff_ = 0.0f; // 0: none
    float highPassQ_ = 1.0f;
};

} // namespace engine
