/*
 * Keeps a clamped cutoff and Q and hands both to the emitter of the neighbouring AudioSource. The
 * setters always store but push only while the component is active, so values set earlier reach
 * the emitter on enable. Disabling clears the emitter's filter and keeps the stored values.
 */
#include "platform/audio/AudioHighPassFilter.h"

#include "platform/audio/AudioFilterResponse.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float ClampCutoff(float hz, float fallback) {
    // NaN or infinity leaves the previous cutoff in place.
    if (!std::isfinite(hz)) return fallback;
    return std::clamp(hz, AudioFilterResponse::MinCutoffHz, AudioFilterResponse::MaxCutoffHz);
}

} // namespace

void AudioHighPassFilter::SetCutoffFrequency(float hz) {
    cutoffFrequency_ = ClampCutoff(hz, cutoffFrequency_);
    if (IsActiveAndEnabled()) Apply();
}

void AudioHighPassFilter::SetHighpassResonanceQ(float q) {
    resonanceQ_ = std::isfinite(q) ? std::clamp(q, 0.1f, 10.0f) : resonanceQ_;
    if (IsActiveAndEnabled()) Apply();
}

void AudioHighPassFilter::Apply() {
    if (auto* source = GetComponent<AudioSource>()) source->Emitter().SetHighPass(cutoffFrequency_, resonanceQ_);
}

void AudioHighPassFilter::OnDisable() {
    if (auto* source = GetComponent<AudioSource>()) source->Emitter().ClearHighPass();
}

void AudioHighPassFilter::Describe(FieldVisitor& v) {
    float f = cutoffFrequency_, q = resonanceQ_;
    Visit(v, "cutoffFrequency", f);
    Visit(v, "highpassResonanceQ", q);
    // Loaded values go through the setters, so they are clamped like any others.
    if (v.IsReading()) {
        SetCutoffFrequency(f);
        SetHighpassResonanceQ(q);
    }
}

} // namespace engine
