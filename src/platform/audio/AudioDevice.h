#pragma once
#include "platform/math/Vector3.h"

#include <memory>

namespace engine {

class AudioClip;

enum class AudioBackend {
    Auto,     // the default output device; else the loopback device if allowed; else null
    Device,   // the default output device (OpenAL Soft), null when none opens
    Loopback, // OpenAL Soft rendering offline into memory: tests and headless WAV output
    Null,     // no output; sources still play and end in time
};

const char* AudioBackendName(AudioBackend backend);

enum class VoiceState { Stopped, Playing, Paused };

// How a voice hears distance. Positions are in the engine's frame; back ends convert.
struct VoiceSpatial {
    bool relative = false;      // true: position is relative to the listener (2D at the origin)
    Vector3 position;           // metres
    Vector3 velocity;           // m/s (doppler is applied by the service, not the device)
    float referenceDistance = 1.0f; // metres; full level inside it
    float maxDistance = 500.0f;     // metres; attenuation stops here
    bool linearRolloff = false;     // false: inverse distance clamped (logarithmic)
};

// A device owns a fixed pool of voices made at start-up. The audio service maps
// its sources onto them; nothing outside the service talks to a device's voices.
// Voice indices run 0..VoiceCount()-1; calls with other indices do nothing.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    virtual AudioBackend Backend() const = 0;
    virtual int VoiceCount() const = 0;
    virtual int SampleRate() const = 0;
    // False when low-pass/high-pass filtering is unavailable (no EFX).
    virtual bool HasFilters() const = 0;

    // Null detaches. The device keeps its own copy of the samples until the clip dies.
    virtual void SetVoiceClip(int voice, const AudioClip* clip) = 0;
    virtual void SetVoiceLoop(int voice, bool loop) = 0;
    virtual void SetVoiceGain(int voice, float gain) = 0;
    virtual void SetVoicePitch(int voice, float pitch) = 0;
    virtual void SetVoiceSpatial(int voice, const VoiceSpatial& spatial) = 0;
    // The every-frame part of SetVoiceSpatial alone, for a voice already placed absolutely.
    virtual void SetVoicePosition(int voice, const Vector3& position) = 0;
    // Broadband gains above (gainHF) and below (gainLF) the filter's reference
    // frequencies, each 0..1; both 1 means no filter.
    virtual void SetVoiceFilter(int voice, float gainHF, float gainLF) = 0;

    // Starts from `offsetSeconds`; `startPaused` cues it without sounding.
    virtual void PlayVoice(int voice, float offsetSeconds, bool startPaused) = 0;
    virtual void StopVoice(int voice) = 0;
    virtual void PauseVoice(int voice) = 0;
    virtual void ResumeVoice(int voice) = 0;
    virtual VoiceState GetVoiceState(int voice) const = 0;
    virtual float VoiceOffset(int voice) const = 0; // seconds into the clip
    virtual void SetVoiceOffset(int voice, float seconds) = 0;

    virtual void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up,
                             const Vector3& velocity) = 0;

    // Brackets a frame's worth of changes so the mixer applies them together.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}

    // Loopback only: mixes `frames` frames of interleaved stereo float into `out`.
    // Other back ends write silence and return false.
    virtual bool Render(float* out, int frames) = 0;
};

} // namespace engine
