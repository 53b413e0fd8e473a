/*
 * Makes clips of PCM samples from sound files or from buffers handed in. Load opens the file
 * through libsndfile, checks its header before allocating, decodes to 16-bit or float and ends in
 * FromSamples16 or FromSamples, which share the ValidLayout check and fill in the clip. Each clip
 * takes a fresh id when constructed, and its destructor reports that id to AudioClipRegistry so
 * that listeners can drop what they keep for it.
 */
#include "platform/audio/AudioClip.h"

#include "platform/audio/AudioClipRegistry.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"

#include <sndfile.h>

#include <atomic>
#include <filesystem>

namespace engine {
namespace {

// Starts at 1, so the field's default id of 0 belongs to no clip. It is atomic, so clips made on
// different threads still get different ids.
std::atomic<std::uint64_t> nextClipId{1};

bool ValidLayout(const std::string& name, std::size_t sampleCount, int channels, int sampleRate) {
    if (channels != 1 && channels != 2) {
        Log::Error("Audio clip \"" + name + "\": " + std::to_string(channels) +
                   " channels are not supported (mono or stereo only)");
        return false;
    }
    if (sampleRate < 8000 || sampleRate > 192000) {
        Log::Error("Audio clip \"" + name + "\": sample rate " + std::to_string(sampleRate) +
                   " Hz is outside 8000..192000");
        return false;
    }
    // The channel check above keeps this from dividing by zero. Seven stereo samples leave a
    // remainder of 1 and are refused; zero samples pass and make an empty clip.
    if (sampleCount % static_cast<std::size_t>(channels) != 0) {
        Log::Error("Audio clip \"" + name + "\": sample count is not a whole number of frames");
        return false;
    }
    return true;
}

} // namespace

AudioClip::AudioClip() : id_(nextClipId.fetch_add(1)) {}

void AudioClip::RegisterLoaders() {
    for (const char* ext : {".wav", ".ogg", ".flac"})
        Assets::RegisterLoader(ext, [](const std::filesystem::path& file, const std::string&) -> std::unique_ptr<Asset> {
            return Load(file.string());
        });
}

AudioClip::~AudioClip() { AudioClipRegistry::NotifyReleased(id_); }

float AudioClip::Sample(int frame, int channel) const {
    if (frame < 0 || frame >= frames_ || channel < 0 || channel >= channels_) return 0.0f;
    // Samples are interleaved: frame 3, channel 1 of a stereo clip is sample 3 * 2 + 1 = 7.
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
    const std::size_t i = static_cast<std::size_t>(frame) * channels_ + channel;
    return format_ == AudioSampleFormat::Float32 ? floatData_[i] : int16Data_[i] / 32768.0f;
}

std::unique_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples, int channels,
                                                  int sampleRate) {
    if (!ValidLayout(name, samples.size(), channels, sampleRate)) return nullptr;
    std::unique_ptr<AudioClip> clip(new AudioClip());
    clip->SetName(std::move(name));
    clip->channels_ = channels;
    clip->sampleRate_ = sampleRate;
    // Counted before the move below takes the samples away.
    clip->frames_ = static_cast<int>(samples.size() / channels);
    clip->format_ = AudioSampleFormat::Float32;
    clip->floatData_ = std::move(samples);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromSamples16(std::string name, std::vector<std::int16_t> samples,
                                                    int channels, int sampleRate) {
    if (!ValidLayout(name, samples.size(), channels, sampleRate)) return nullptr;
    std::unique_ptr<AudioClip> clip(new AudioClip());
    clip->SetName(std::move(name));
    clip->channels_ = channels;
    clip->sampleRate_ = sampleRate;
    clip->frames_ = static_cast<int>(samples.size() / channels);
    clip->format_ = AudioSampleFormat::Int16;
    clip->int16Data_ = std::move(samples);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::Load(const std::string& path) {
    // libsndfile wants the format field to be zero when opening for reading, hence the braces.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        Log::Error("Audio clip file \"" + path + "\" could not be read: " + sf_strerror(nullptr));
        return nullptr;
    }
    const std::string name = std::filesystem::path(path).stem().string();
    // A corrupt header can claim absurd sizes; refuse anything past ten minutes of 192 kHz stereo.
    constexpr sf_count_t maxFrames = sf_count_t(192000) * 600;
    if (info.frames <= 0 || info.frames > maxFrames) {
        Log::Error("Audio clip file \"" + path + "\" has no usable samples");
        sf_close(file);
        return nullptr;
    }
    // The path is passed as the name so that the error points at the file, and the check comes
    // before any sample buffer is allocated.
    if (!ValidLayout(path, static_cast<std::size_t>(info.frames) * std::max(info.channels, 1), info.channels,
                     info.samplerate)) {
        sf_close(file);
        return nullptr;
    }
    const int sub = info.format & SF_FORMAT_SUBMASK;
    // These formats fit in 16 bits without loss and take half the memory of float; 24-bit PCM or
    // Vorbis goes the float way.
    const bool narrow = sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8;
    const std::size_t count = static_cast<std::size_t>(info.frames) * info.channels;
    std::unique_ptr<AudioClip> clip;
    sf_count_t got = 0;
    if (narrow) {
        std::vector<std::int16_t> data(count);
        got = sf_readf_short(file, data.data(), info.frames);
        // Shrinks the buffer to what was decoded: 400 of 1000 stereo frames leave 800 samples. A
        // negative count is taken as 0.
        data.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
        if (got > 0) clip = FromSamples16(name, std::move(data), info.channels, info.samplerate);
    } else {
        std::vector<float> data(count);
        got = sf_readf_float(file, data.data(), info.frames);
        data.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
        if (got > 0) clip = FromSamples(name, std::move(data), info.channels, info.samplerate);
    }
    sf_close(file);
    if (got <= 0) {
        Log::Error("Audio clip file \"" + path + "\" could not be decoded");
        return nullptr;
    }
    // A short file still gives a clip of the frames that were read.
    if (got < info.frames)
        Log::Warning("Audio clip file \"" + path + "\" is truncated: read " + std::to_string(got) + " of " +
                     std::to_string(info.frames) + " frames");
    return clip;
}

} // namespace engine
