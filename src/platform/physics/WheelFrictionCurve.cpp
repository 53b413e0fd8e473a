#include "platform/physics/WheelFrictionCurve.h"

#include "platform/core/Reflect.h"

#include <cmath>

namespace engine {

float WheelFrictionCurve::Evaluate(float slip) const {
    float slope = 0.0f;
    return Evaluate(slip, slope);
}

float WheelFrictionCurve::Evaluate(float slip, float& slope) const {
    const float s = std::fabs(slip);
    // Callers keep sanitized curves; a degenerate one still must not divide by zero.
    const float xe = extremumSlip > kMinSlip ? extremumSlip : kMinSlip;
    const float xa = asymptoteSlip > xe ? asymptoteSlip : xe;
    if (!(s >= 0.0f)) { // NaN slip: no force rather than a poisoned one
        slope = 0.0f;
        return 0.0f;
    }
    if (s >= xa) {
        slope = 0.0f;
        return asymptoteValue;
    }
    if (s < xe) {
        // Hermite from (0, 0) with slope 2*ye/xe to (xe, ye) with slope 0: a
        // parabola, so the tyre is linear near zero slip and flat at the peak.
        const float t = s / xe;
        const float u = 1.0f - t;
        slope = 2.0f * extremumValue * u / xe;
        return extremumValue * (1.0f - u * u);
    }
    // Hermite (smoothstep) between the extremum and the asymptote, flat at both ends.
    const float w = xa - xe;
    const float t = (s - xe) / w;
    const float h = t * t * (3.0f - 2.0f * t);
    const float dh = 6.0f * t * (1.0f - t) / w;
    slope = (asymptoteValue - extremumValue) * dh;
    return extremumValue + (asymptoteValue - extremumValue) * h;
}

float WheelFrictionCurve::PeakValue() const {
    return extremumValue > asymptoteValue ? extremumValue : asymptoteValue;
}

bool WheelFrictionCurve::IsValid() const {
    return std::isfinite(extremumSlip) && std::isfinite(extremumValue) && std::isfinite(asymptoteSlip) &&
           std::isfinite(asymptoteValue) && std::isfinite(stiffness) && extremumSlip > 0.0f &&
           asymptoteSlip >= extremumSlip && extremumValue >= 0.0f && asymptoteValue >= 0.0f && stiffness >= 0.0f;
}

WheelFrictionCurve WheelFrictionCurve::Sanitized() const {
    WheelFrictionCurve c = *this;
    auto finiteOr = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
    c.extremumSlip = finiteOr(c.extremumSlip, 0.4f);
    c.extremumValue = finiteOr(c.extremumValue, 1.0f);
    c.asymptoteSlip = finiteOr(c.asymptoteSlip, 0.8f);
    c.asymptoteValue = finiteOr(c.asymptoteValue, 0.5f);
    c.stiffness = finiteOr(c.stiffness, 1.0f);
    if (c.extremumSlip < kMinSlip) c.extremumSlip = kMinSlip;
    if (c.asymptoteSlip < c.extremumSlip) c.asymptoteSlip = c.extremumSlip;
    if (c.extremumValue < 0.0f) c.extremumValue = 0.0f;
    if (c.asymptoteValue < 0.0f) c.asymptoteValue = 0.0f;
    if (c.stiffness < 0.0f) c.stiffness = 0.0f;
    return c;
}

void WheelFrictionCurve::Describe(FieldVisitor& v) {
    Visit(v, "extremumSlip", extremumSlip);
    Visit(v, "extremumValue", extremumValue);
    Visit(v, "asymptoteSlip", asymptoteSlip);
    Visit(v, "asymptoteValue", asymptoteValue);
    Visit(v, "stiffness", stiffness);
}

} // namespace engine
