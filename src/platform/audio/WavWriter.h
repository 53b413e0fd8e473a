#pragma once
#include "platform/audio/AudioClip.h"

#include <string>

namespace engine {

// Streams float samples into a WAV file (16-bit PCM or 32-bit float), so a long
// headless run can write its mix as it goes without keeping it in memory.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates or replaces the file. False, after one error line naming the file, when it cannot be written.
    bool Open(const std::string& path, int channels, int sampleRate, AudioSampleFormat format);
    // Interleaved samples in -1..1 (16-bit output clips beyond that); `frames` frames.
    bool Write(const float* interleaved, int frames);
    // Finishes the header; also done by the destructor.
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    // Whole file in one call.
    static bool WriteFile(const std::string& path, const float* interleaved, int frames, int channels,
                          int sampleRate, AudioSampleFormat format);

private:
    void* file_ = nullptr; // SNDFILE*, kept opaque so callers need no libsndfile headers
    int channels_ = 0;
    std::string path_;
};

} // namespace engine
