#pragma once
#include "platform/core/Component.h"

namespace engine {

// High-pass filter on the AudioSource of the same object, while enabled.
// See AudioFilterResponse for how cutoff and resonance map onto the device.
class AudioHighPassFilter : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "AudioHighPassFilter"; }

    // Hz, 10..22000 (read back clamped).
    void SetCutoffFrequency(float hz);
    float CutoffFrequency() const { return cutoffFrequency_; }
    // Resonance Q, 0.1..10 (read back clamped).
    void SetHighpassResonanceQ(float q);
    float HighpassResonanceQ() const { return resonanceQ_; }

    void Apply();

    void OnEnable() override { Apply(); }
    void OnDisable() override;
    void Describe(FieldVisitor& v) override;

private:
    float cutoffFrequency_ = 5000.0f;
    float resonanceQ_ = 1.0f;
};

} // namespace engine
