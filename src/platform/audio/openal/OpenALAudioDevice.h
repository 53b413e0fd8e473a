#pragma once
#include "platform/audio/AudioDevice.h"

#include <memory>
#include <string>

namespace engine {

// OpenAL Soft output: the default device, or the loopback device that mixes
// offline into memory. OpenAL types stay inside the .cpp.
class OpenALAudioDevice final : public AudioDevice {
public:
    struct Options {
        bool loopback = false;
        std::string deviceName;   // empty: the system default output
        int sampleRate = 44100;   // Hz; the loopback renders at exactly this rate
        int voiceCount = 256;     // voices made at start-up; fewer if the device refuses more
        bool outputLimiter = true; // soft-clip a loud mix instead of wrapping
    };

    // Null when no device opens; `whyNot` (optional) then says why.
    static std::unique_ptr<OpenALAudioDevice> Open(const Options& options, std::string* whyNot = nullptr);
    ~OpenALAudioDevice() override;

    AudioBackend Backend() const override;
    int VoiceCount() const override;
    int SampleRate() const override;
    bool HasFilters() const override;

    void SetVoiceClip(int voice, const AudioClip* clip) override;
    void SetVoiceLoop(int voice, bool loop) override;
    void SetVoiceGain(int voice, float gain) override;
    void SetVoicePitch(int voice, float pitch) override;
    void SetVoiceSpatial(int voice, const VoiceSpatial& spatial) override;
    void SetVoicePosition(int voice, const Vector3& position) override;
    void SetVoiceFilter(int voice, float gainHF, float gainLF) override;
    void PlayVoice(int voice, float offsetSeconds, bool startPaused) override;
    void StopVoice(int voice) override;
    void PauseVoice(int voice) override;
    void ResumeVoice(int voice) override;
    VoiceState GetVoiceState(int voice) const override;
    float VoiceOffset(int voice) const override;
    void SetVoiceOffset(int voice, float seconds) override;
    void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up,
                     const Vector3& velocity) override;
    void BeginBatch() override;
    void EndBatch() override;
    bool Render(float* out, int frames) override;

    // Uploaded clip copies currently held (tests check that dead clips are freed).
    int BufferCount() const;

    struct Impl;

private:
    explicit OpenALAudioDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
