#pragma once
#include "platform/core/Asset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class AudioSampleFormat { Int16, Float32 };

// PCM samples held in memory, interleaved, mono or stereo. Immutable once made,
// so one clip is shared by every source that plays it (assets are shared by name);
// sources hold live handles, so a clip that goes away just falls silent.
// Devices upload a clip lazily the first time a voice plays it and free that copy
// when the clip goes away.
class AudioClip : public Asset {
public:
    ~AudioClip() override;

    static constexpr const char* TypeNameStatic() { return "AudioClip"; }
    const char* TypeName() const override { return TypeNameStatic(); }

    // Lets the asset system load ".wav", ".ogg" and ".flac" files by name
    // ("audio/EngineIdleOn"). Idempotent; every audio service does it on start-up.
    static void RegisterLoaders();

    // Reads WAV, OGG or FLAC. A missing or unreadable file, an unsupported channel
    // count or a file with no samples logs one error naming the file and returns null.
    // 8/16-bit PCM stays 16-bit; everything else is kept as float.
    static std::unique_ptr<AudioClip> Load(const std::string& path);
    // Takes ownership of interleaved samples. Channels must be 1 or 2, the sample
    // rate 8000..192000 Hz; otherwise one error naming the clip and null.
    static std::unique_ptr<AudioClip> FromSamples(std::string name, std::vector<float> samples, int channels,
                                                  int sampleRate);
    static std::unique_ptr<AudioClip> FromSamples16(std::string name, std::vector<std::int16_t> samples,
                                                    int channels, int sampleRate);

    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    // Sample frames (one value per channel each).
    int Frames() const { return frames_; }
    // Seconds at pitch 1.
    float Length() const { return sampleRate_ > 0 ? static_cast<float>(frames_) / sampleRate_ : 0.0f; }
    AudioSampleFormat Format() const { return format_; }
    bool IsEmpty() const { return frames_ == 0; }
    // Raw interleaved data; only the one matching Format() is non-empty.
    const std::vector<float>& FloatSamples() const { return floatData_; }
    const std::vector<std::int16_t>& Int16Samples() const { return int16Data_; }
    // One sample as float in -1..1; 0 outside the clip.
    float Sample(int frame, int channel = 0) const;
    // Process-unique, never reused: devices key their uploaded copies on it.
    std::uint64_t Id() const { return id_; }

private:
    AudioClip();

    int channels_ = 1;
    int sampleRate_ = 44100;
    int frames_ = 0;
    AudioSampleFormat format_ = AudioSampleFormat::Float32;
    std::vector<float> floatData_;
    std::vector<std::int16_t> int16Data_;
    std::uint64_t id_ = 0;
};

} // namespace engine
