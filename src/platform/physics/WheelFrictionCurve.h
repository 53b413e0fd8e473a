#pragma once

namespace engine {

class FieldVisitor;

// A tyre's force per unit load as a function of slip: two cubic pieces through
// (0, 0), (extremumSlip, extremumValue) and (asymptoteSlip, asymptoteValue),
// flat at the two named points and constant beyond the asymptote. Symmetric in
// the sign of the slip. The wheel's force is Evaluate(slip) * stiffness * load.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;

    // Smallest extremum slip evaluation uses, so it never divides by zero.
    static constexpr float kMinSlip = 1e-4f;

    // Curve value at |slip| (stiffness not applied).
    float Evaluate(float slip) const;
    // Value and slope d(value)/d(|slip|) at |slip|.
    float Evaluate(float slip, float& slope) const;
    // Largest value on the curve: the grip a tyre can give before it slides.
    float PeakValue() const;
    // A copy whose slips are ordered and finite, so evaluation never divides by zero.
    WheelFrictionCurve Sanitized() const;
    bool IsValid() const;

    void Describe(FieldVisitor& v);
};

} // namespace engine
