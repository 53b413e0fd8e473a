#pragma once
#include "platform/audio/AudioDevice.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioEmitter;
class AudioMixerGroup;

struct AudioServiceSettings {
    AudioBackend backend = AudioBackend::Auto;
    // Auto only: fall back to the loopback device (rather than null) when no output opens.
    bool loopbackFallback = false;
    // Output device to open; empty is the system default.
    std::string deviceName;
    int sampleRate = 44100; // Hz
    int voiceCount = 256;   // device voices made at start-up
    bool outputLimiter = true;
};

// The sound system: one device, its voice pool, the listener, the mixer groups
// and every emitter. The app makes one at start-up, installs it with SetMain and
// calls Update once per frame with the unscaled frame time. Main thread only.
class AudioService {
public:
    explicit AudioService(const AudioServiceSettings& settings = {});
    ~AudioService();
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    // The installed service; when none is installed, a silent null service made on first use.
    static AudioService& Main();
    // Not owned; null uninstalls. A service uninstalls itself when destroyed.
    static void SetMain(AudioService* service);

    AudioBackend Backend() const { return device_->Backend(); }
    int SampleRate() const { return device_->SampleRate(); }
    bool HasFilters() const { return device_->HasFilters(); }
    int VoiceCount() const { return device_->VoiceCount(); }
    int FreeVoices() const { return static_cast<int>(freeVoices_.size()); }
    int EmitterCount() const { return static_cast<int>(emitters_.size()); }

    // The listener. Rotation gives forward (+z) and up (+y).
    void SetListenerPose(const Vector3& position, const Quaternion& rotation);
    void SetListenerVelocity(const Vector3& velocity);
    const Vector3& ListenerPosition() const { return listenerPosition_; }
    const Quaternion& ListenerRotation() const { return listenerRotation_; }
    const Vector3& ListenerVelocity() const { return listenerVelocity_; }
    // Pauses every emitter that does not ignore the listener's pause.
    void SetPaused(bool paused);
    bool IsPaused() const { return paused_; }
    // 0..1, read back clamped; multiplies every emitter that does not ignore it.
    void SetMasterVolume(float volume);
    float MasterVolume() const { return masterVolume_; }

    // Listener ownership for listener components: the first claimant wins until it releases.
    bool ClaimListener(const void* owner);
    void ReleaseListener(const void* owner);
    const void* ListenerOwner() const { return listenerOwner_; }

    // The root group "Master": every emitter's gain includes its volume, whatever its group.
    AudioMixerGroup& MasterGroup() { return *groups_.front(); }
    // A group owned by this service under `parent` (master when null). An existing name returns that group.
    AudioMixerGroup* CreateMixerGroup(const std::string& name, AudioMixerGroup* parent = nullptr);
    // This service's own groups first, then mixer-group assets already loaded under that name.
    AudioMixerGroup* FindMixerGroup(std::string_view name) const;
    // Re-sends every playing source's gain on every live service (a group's volume changed).
    static void RefreshAllGains();

    // Once per frame: ends finished clips, advances virtual playback, moves
    // waiting emitters onto freed voices, updates doppler and the listener.
    void Update(float unscaledDeltaTime);

    // Loopback only: mixes `frames` frames of interleaved stereo float into `out`.
    // Other back ends write silence and return false.
    bool Render(float* out, int frames);
    std::vector<float> Render(int frames);

    // Not owned by callers; valid for the service's life.
    AudioDevice& Device() { return *device_; }

private:
    friend class AudioEmitter;
    friend class AudioMixerGroup;

    void Register(AudioEmitter* emitter);
    void Unregister(AudioEmitter* emitter);
    bool AcquireVoice(AudioEmitter& emitter);
    void ReleaseVoice(AudioEmitter& emitter);
    void RefreshGains();
    void NoteFilterUnavailable();

    std::unique_ptr<AudioDevice> device_;
    std::vector<AudioEmitter*> emitters_;
    std::vector<int> freeVoices_;
    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;

    Vector3 listenerPosition_;
    Quaternion listenerRotation_;
    Vector3 listenerVelocity_;
    bool listenerDirty_ = true;
    // Moves on whenever the listener's position or velocity does; emitters
    // keep their doppler shift while it stands.
    std::uint32_t listenerEpoch_ = 1;
    // The shift last worked out and its inputs: the sounds of one object often
    // share one place and one velocity (a car's engine layers), and so one shift.
    struct ShiftMemo {
        Vector3 position;
        Vector3 velocity;
        float dopplerFactor = 0.0f; // never a real factor: the first look-up misses
        std::uint32_t listenerEpoch = 0;
        float shift = 1.0f;
    } shiftMemo_;
    const void* listenerOwner_ = nullptr;
    bool paused_ = false;
    float masterVolume_ = 1.0f;
    bool warnedPoolEmpty_ = false;
    bool notedNoFilters_ = false;
};

} // namespace engine
