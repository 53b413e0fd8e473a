/*
 * Streams interleaved float samples into a WAV file through libsndfile, which converts them to the
 * chosen sample format. A non-null handle is the whole open state: Open sets it last, Write
 * refuses to work without it, and Close clears it.
 */
#include "platform/audio/WavWriter.h"

#include "platform/core/Log.h"

#include <sndfile.h>

namespace engine {

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, int channels, int sampleRate, AudioSampleFormat format) {
    // Runs before the checks, so a failed Open leaves the writer closed rather than still on its
    // previous file.
    Close();
    if (channels < 1 || channels > 8 || sampleRate < 8000 || sampleRate > 192000) {
        Log::Error("WAV file \"" + path + "\": unsupported layout (" + std::to_string(channels) + " channels, " +
                   std::to_string(sampleRate) + " Hz)");
        return false;
    }
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = SF_FORMAT_WAV | (format == AudioSampleFormat::Int16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        // With no handle to ask, libsndfile reports the error of the failed open when given null.
        Log::Error("WAV file \"" + path + "\" could not be created: " + sf_strerror(nullptr));
        return false;
    }
    // Without this, 16-bit output wraps around on samples past full scale instead of clipping.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    file_ = f;
    channels_ = channels;
    path_ = path;
    return true;
}

bool WavWriter::Write(const float* interleaved, int frames) {
    if (!file_ || frames < 0 || (frames > 0 && !interleaved)) return false;
    if (frames == 0) return true;
    // Counts frames, not single samples, so the result compares directly with `frames`.
    const sf_count_t n = sf_writef_float(static_cast<SNDFILE*>(file_), interleaved, frames);
    // A short write counts as failure, but the file stays open; closing it is left to the caller.
    if (n != frames) {
        Log::Error("WAV file \"" + path_ + "\": write failed: " + sf_strerror(static_cast<SNDFILE*>(file_)));
        return false;
    }
    return true;
}

void WavWriter::Close() {
    if (!file_) return;
    sf_close(static_cast<SNDFILE*>(file_));
    // Makes a second Close harmless, such as the destructor's after an explicit one.
    file_ = nullptr;
}

bool WavWriter::WriteFile(const std::string& path, const float* interleaved, int frames, int channels,
                          int sampleRate, AudioSampleFormat format) {
    WavWriter w;
    if (!w.Open(path, channels, sampleRate, format)) return false;
    const bool ok = w.Write(interleaved, frames);
    w.Close();
    return ok;
}

} // namespace engine
