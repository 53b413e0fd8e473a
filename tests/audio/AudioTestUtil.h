#pragma once
// Signal measurements for tests that listen to the loopback device's mix.
#include "platform/audio/AudioClip.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace audiotest {

constexpr int Rate = 44100;

// Test clips live until the process ends, so a test can hand out raw pointers freely.
inline engine::AudioClip* Keep(std::unique_ptr<engine::AudioClip> clip) {
    static std::vector<std::unique_ptr<engine::AudioClip>> kept;
    kept.push_back(std::move(clip));
    return kept.back().get();
}

inline engine::AudioClip* Sine(float hz, float seconds, std::string name = "sine",
                                               float amplitude = 0.5f) {
    const int n = static_cast<int>(seconds * Rate);
    std::vector<float> s(n);
    for (int i = 0; i < n; ++i) s[i] = amplitude * std::sin(2.0 * M_PI * hz * i / Rate);
    return Keep(engine::AudioClip::FromSamples(std::move(name), std::move(s), 1, Rate));
}

// Two tones at once, for filter tests.
inline engine::AudioClip* TwoTones(float lowHz, float highHz, float seconds) {
    const int n = static_cast<int>(seconds * Rate);
    std::vector<float> s(n);
    for (int i = 0; i < n; ++i)
        s[i] = 0.3f * std::sin(2.0 * M_PI * lowHz * i / Rate) + 0.3f * std::sin(2.0 * M_PI * highHz * i / Rate);
    return Keep(engine::AudioClip::FromSamples("two tones", std::move(s), 1, Rate));
}

// One channel out of an interleaved stereo buffer.
inline std::vector<float> Channel(const std::vector<float>& stereo, int channel) {
    std::vector<float> out(stereo.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + channel];
    return out;
}

inline float Rms(const std::vector<float>& x, std::size_t from = 0) {
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = from; i < x.size(); ++i, ++n) sum += double(x[i]) * x[i];
    return n ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
}

// Amplitude of the component at `hz` (Goertzel over the whole buffer).
inline float ToneLevel(const std::vector<float>& x, float hz, int rate = Rate) {
    const double w = 2.0 * M_PI * hz / rate;
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        re += x[i] * std::cos(w * double(i));
        im -= x[i] * std::sin(w * double(i));
    }
    return x.empty() ? 0.0f : static_cast<float>(2.0 * std::sqrt(re * re + im * im) / double(x.size()));
}

// Frequency from upward zero crossings, interpolated between samples.
inline float ZeroCrossingHz(const std::vector<float>& x, int rate = Rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? static_cast<float>((crossings - 1) * rate / (last - first)) : 0.0f;
}

} // namespace audiotest
