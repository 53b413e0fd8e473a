#pragma once

namespace engine {

// Maps filter cutoffs onto the gains that OpenAL EFX filters take. EFX filters
// are shelves, not cutoffs: a low-pass cuts everything above 5 kHz by gainHF, a
// high-pass everything below 250 Hz by gainLF. We choose the shelf gain that a
// second-order (Butterworth-like, 12 dB/octave) filter with the asked cutoff
// would have at that reference frequency:
//   low-pass:  gainHF = 1 / sqrt(1 + (5000 / cutoff)^4)
//   high-pass: gainLF = r^2 / sqrt((1 - r^2)^2 + (r / Q)^2), r = 250 / cutoff, capped at 1
// So a 1 kHz low-pass takes 8 kHz down by about 28 dB while 200 Hz stays, and a
// cutoff at or above 22 kHz (low-pass) or at or below 10 Hz (high-pass) is no filter.
class AudioFilterResponse {
public:
    static constexpr float LowPassReferenceHz = 5000.0f;
    static constexpr float HighPassReferenceHz = 250.0f;
    static constexpr float MinCutoffHz = 10.0f;
    static constexpr float MaxCutoffHz = 22000.0f;

    // 0..1; 1 means pass everything. Non-finite cutoffs count as no filter.
    static float LowPassGainHF(float cutoffHz);
    // resonanceQ is clamped to 0.1..10.
    static float HighPassGainLF(float cutoffHz, float resonanceQ);
};

} // namespace engine
