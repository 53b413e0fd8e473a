#pragma once
#include "platform/core/Component.h"

namespace engine {

// Low-pass filter on the AudioSource of the same object, while enabled.
// See AudioFilterResponse for how the cutoff maps onto the device.
class AudioLowPassFilter : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "AudioLowPassFilter"; }

    // Hz, 10..22000 (read back clamped).
    void SetCutoffFrequency(float hz);
    float CutoffFrequency() const { return cutoffFrequency_; }

    // Pushes the setting to the source (done on enable and on every change).
    void Apply();

    void OnEnable() override { Apply(); }
    void OnDisable() override;
    void Describe(FieldVisitor& v) override;

private:
    float cutoffFrequency_ = 5000.0f;
};

} // namespace engine
