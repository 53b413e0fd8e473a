#pragma once
#include "platform/audio/AudioDevice.h"

namespace engine {

// No output and no voices: the service then plays every source virtually, so
// playback state and time still behave (a play-once clip ends on time).
class NullAudioDevice final : public AudioDevice {
public:
    explicit NullAudioDevice(int sampleRate = 44100) : sampleRate_(sampleRate) {}

    AudioBackend Backend() const override { return AudioBackend::Null; }
    int VoiceCount() const override { return 0; }
    int SampleRate() const override { return sampleRate_; }
    bool HasFilters() const override { return false; }

    void SetVoiceClip(int, const AudioClip*) override {}
    void SetVoiceLoop(int, bool) override {}
    void SetVoiceGain(int, float) override {}
    void SetVoicePitch(int, float) override {}
    void SetVoiceSpatial(int, const VoiceSpatial&) override {}
    void SetVoicePosition(int, const Vector3&) override {}
    void SetVoiceFilter(int, float, float) override {}
    void PlayVoice(int, float, bool) override {}
    void StopVoice(int) override {}
    void PauseVoice(int) override {}
    void ResumeVoice(int) override {}
    VoiceState GetVoiceState(int) const override { return VoiceState::Stopped; }
    float VoiceOffset(int) const override { return 0.0f; }
    void SetVoiceOffset(int, float) override {}
    void SetListener(const Vector3&, const Vector3&, const Vector3&, const Vector3&) override {}
    bool Render(float* out, int frames) override;

private:
    int sampleRate_;
};

} // namespace engine
