/*
 * Turns a filter cutoff into one shelf gain by plain arithmetic with no stored state: out-of-range
 * input is settled first, then the response is evaluated at a fixed reference frequency.
 */
#include "platform/audio/AudioFilterResponse.h"

#include <algorithm>
#include <cmath>

namespace engine {

float AudioFilterResponse::LowPassGainHF(float cutoffHz) {
    if (!std::isfinite(cutoffHz) || cutoffHz >= MaxCutoffHz) return 1.0f;
    const float fc = std::max(cutoffHz, MinCutoffHz);
    const float r = LowPassReferenceHz / fc;
    // For a 1000 Hz cutoff r is 5 and g is 1 / sqrt(626), about 0.04.
    const float g = 1.0f / std::sqrt(1.0f + r * r * r * r);
    return g >= 0.999f ? 1.0f : std::clamp(g, 0.0f, 1.0f);
}

float AudioFilterResponse::HighPassGainLF(float cutoffHz, float resonanceQ) {
    if (!std::isfinite(cutoffHz) || cutoffHz <= MinCutoffHz) return 1.0f;
    const float fc = std::min(cutoffHz, MaxCutoffHz);
    const float q = std::isfinite(resonanceQ) ? std::clamp(resonanceQ, 0.1f, 10.0f) : 1.0f;
    const float r = HighPassReferenceHz / fc;
    const float r2 = r * r;
    // At 500 Hz and Q 1, r2 is 0.25 and g is 0.25 / sqrt(0.5625 + 0.25), about 0.28.
    const float g = r2 / std::sqrt((1.0f - r2) * (1.0f - r2) + (r / q) * (r / q));
    // A shelf cannot boost, so a resonance peak near the reference becomes a pass.
    return g >= 0.999f ? 1.0f : std::clamp(g, 0.0f, 1.0f);
}

} // namespace engine
