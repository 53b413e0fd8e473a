/*
 * Keeps a clamped cutoff and hands it to the neighbouring AudioSource's emitter while the
 * component is active. A cutoff set while disabled is only stored, and goes out on enable.
 */
#include "platform/audio/AudioLowPassFilter.h"

#include "platform/audio/AudioFilterResponse.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float ClampCutoff(float hz, float fallback) {
    // NaN or infinity keeps the previous cutoff.
    if (!std::isfinite(hz)) return fallback;
    return std::clamp(hz, AudioFilterResponse::MinCutoffHz, AudioFilterResponse::MaxCutoffHz);
}

} // namespace

void AudioLowPassFilter::SetCutoffFrequency(float hz) {
    cutoffFrequency_ = ClampCutoff(hz, cutoffFrequency_);
    if (IsActiveAndEnabled()) Apply();
}

void AudioLowPassFilter::Apply() {
    // Without an AudioSource nothing is pushed, but the cutoff stays stored for a later Apply.
    if (auto* source = GetComponent<AudioSource>()) source->Emitter().SetLowPass(cutoffFrequency_);
}

void AudioLowPassFilter::OnDisable() {
    if (auto* source = GetComponent<AudioSource>()) source->Emitter().ClearLowPass();
}

void AudioLowPassFilter::Describe(FieldVisitor& v) {
    float f = cutoffFrequency_;
    Visit(v, "cutoffFrequency", f);
    if (v.IsReading()) SetCutoffFrequency(f);
}

} // namespace engine
