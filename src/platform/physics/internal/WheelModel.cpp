#include "platform/physics/internal/WheelModel.h"

#include "platform/physics/internal/Lanes4.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace engine {

namespace {

// Slip x after one implicit sub-step of x' = -a * G(x), from slip s > 0, where G is
// the curve: the root of x + a*G(x) = s in [0, s]. It always exists (the left side
// is below s at 0 and above it at s), so the slip can shrink but never cross zero.
// On the rising parabola the root is closed-form; on the sliding part the curve is
// nearly flat and an explicit step, kept on that part, is accurate.
struct SlipRoot {
    const WheelFrictionCurve& curve;
    float xe, ye;
    float quadratic, linear; // ye / xe^2 and 2 ye / xe

    explicit SlipRoot(const WheelFrictionCurve& c)
        : curve(c), xe(c.extremumSlip), ye(c.extremumValue), quadratic(ye / (xe * xe)), linear(2.0f * ye / xe) {}

    float operator()(float s, float a) const {
        if (!(s > 0.0f) || !(a > 0.0f)) return s > 0.0f ? s : 0.0f;
        if (s <= xe + a * ye) {
            // x + a*ye*(2x/xe - x^2/xe^2) = s: A x^2 - B x + s = 0, the root below the vertex.
            const float A = a * quadratic;
            const float B = 1.0f + a * linear;
            const float disc = std::max(0.0f, B * B - 4.0f * A * s);
            const float x = 2.0f * s / (B + std::sqrt(disc));
            return std::clamp(x, 0.0f, std::min(s, xe));
        }
        return std::clamp(s - a * curve.Evaluate(s), xe, s);
    }
};

} // namespace

TyreOutput SolveTyre(const TyreInput& in) {
    TyreOutput out;
    const int n = std::max(1, in.substeps);
    const float h = in.dt / static_cast<float>(n);
    const float r = in.radius;
    const float inertia = std::max(in.inertia, 1e-4f);
    const float mass = std::max(in.effectiveMass, 1e-3f);
    const float load = std::max(in.load, 0.0f);
    const float stiffX = in.forward.stiffness;
    const float stiffY = in.sideways.stiffness;
    const float maxX = in.forward.PeakValue() * stiffX * load;
    const float maxY = in.sideways.PeakValue() * stiffY * load;
    const float brakeTorque = in.brakeTorque;
    // Slip velocity u = omega*r - vx responds to a force F by -F*(r^2/I + 1/m).
    const float ku = r * r / inertia + 1.0f / mass;
    const SlipRoot forwardRoot(in.forward), sidewaysRoot(in.sideways);
    // What the sub-steps share. The loop is one chain of dependent operations, so
    // divisions by what does not change are reciprocals taken here.
    const float invInertia = 1.0f / inertia, invMass = 1.0f / mass;
    const float driveStep = h * in.motorTorque * invInertia;
    const float spinKeep = 1.0f / (1.0f + h * in.dampingRate * invInertia); // implicit damping
    const float brakeStep = h * std::max(brakeTorque, 0.0f) / inertia; // rad/s the brake can remove
    const bool forwardGrip = load > 0.0f && !in.holdLongitudinal && stiffX > 0.0f;
    const bool sidewaysGrip = load > 0.0f && !in.holdLateral && stiffY > 0.0f;
    const bool ellipse = maxX > 0.0f && maxY > 0.0f;
    const float invMaxX = ellipse ? 1.0f / maxX : 0.0f, invMaxY = ellipse ? 1.0f / maxY : 0.0f;
    const float sidewaysRate = h * stiffY * load;
    const float spinPerForce = h * r * invInertia; // rad/s a force of 1 N over a sub-step takes off the spin
    const float speedPerForce = h * invMass;       // m/s it adds to the contact
    const float massPerStep = mass / h;

    float omega = in.omega;
    float vx = in.vx;
    float vy = in.vy;
    float impulseX = 0.0f, impulseY = 0.0f;
    float slipX = 0.0f, slipY = 0.0f;

    // Forward force for slip velocity u with response k (invHk = 1 / (h * k), rate =
    // h * k * stiffness * load): the implicit root. The wheel rolling, and held by its brake.
    struct Response {
        float invHk, rate;
    };
    const Response rolling{1.0f / (h * ku), h * ku * stiffX * load};
    const Response braked{1.0f / (h * invMass), h * invMass * stiffX * load};
    auto tyre = [&](float u, const Response& k, float& slip) {
        const float ref = std::max(std::max(std::fabs(vx), std::fabs(u + vx)), wheel::kSlipSpeedFloor);
        const float invRef = 1.0f / ref;
        const float x = forwardRoot(std::fabs(u) * invRef, k.rate * invRef);
        slip = u >= 0.0f ? x : -x;
        return (u - slip * ref) * k.invHk;
    };

    for (int i = 0; i < n; ++i) {
        // Drive torque, with the spin damping taken implicitly.
        omega = (omega + driveStep) * spinKeep;

        float fx = 0.0f, fy = 0.0f;
        float sx = 0.0f, sy = 0.0f;
        bool locked = in.holdLongitudinal;
        if (forwardGrip) {
            bool solved = false;
            if (std::fabs(omega) <= brakeStep) {
                // The brake can stop the spin: does it hold the wheel against the tyre?
                float slip = 0.0f;
                const float f = tyre(-vx, braked, slip);
                const float holding = r * f - inertia * omega / h; // brake torque that keeps omega at 0
                if (std::fabs(holding) <= brakeTorque) {
                    fx = f;
                    sx = slip;
                    locked = true;
                    solved = true;
                } else {
                    omega += h * (holding > 0.0f ? brakeTorque : -brakeTorque) * invInertia;
                }
            } else {
                omega -= omega > 0.0f ? brakeStep : -brakeStep;
            }
            if (!solved) fx = tyre(omega * r - vx, rolling, sx);
        } else if (!locked) {
            // No grip to push against: the brake only slows the spin.
            if (std::fabs(omega) <= brakeStep)
                omega = 0.0f;
            else
                omega -= omega > 0.0f ? brakeStep : -brakeStep;
        }
        if (sidewaysGrip) {
            // Sideways slip: the sideways speed against the rolling speed (at least the floor).
            const float ref = std::max(std::fabs(vx), wheel::kSlipSpeedFloor);
            const float invRef = 1.0f / ref;
            const float x = sidewaysRoot(std::fabs(vy) * invRef, sidewaysRate * invMass * invRef);
            sy = vy >= 0.0f ? x : -x;
            fy = (sy * ref - vy) * massPerStep;
        }
        // Friction ellipse: the tyre cannot give its peak both ways at once.
        if (ellipse) {
            const float ex = fx * invMaxX, ey = fy * invMaxY;
            const float e = ex * ex + ey * ey;
            if (e > 1.0f) {
                const float k = 1.0f / std::sqrt(e);
                fx *= k;
                fy *= k;
            }
        }
        if (locked)
            omega = 0.0f;
        else
            omega -= spinPerForce * fx;
        vx += speedPerForce * fx;
        vy += speedPerForce * fy;

        impulseX += fx * h;
        impulseY += fy * h;
        slipX += sx;
        slipY += sy;
    }
    const float inv = 1.0f / static_cast<float>(n);
    out.fx = impulseX / in.dt;
    out.fy = impulseY / in.dt;
    out.omega = omega;
    out.forwardSlip = slipX * inv;
    out.sidewaysSlip = slipY * inv;
    return out;
}

// ---- four wheels side by side ----
//
// The same sub-step loop as SolveTyre, one wheel per lane. Every lane must end with
// SolveTyre's bits, so this mirrors it operation for operation: the same formulas in
// the same order, each branch computed for all lanes and kept by a select where
// SolveTyre would have taken it (and skipped when no lane takes it). A change to one
// is a change to both.

namespace {

using lanes::Float4;
using lanes::Mask4;

struct CurveLanes {
    Float4 extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness;
};

// SlipRoot, with WheelFrictionCurve::Evaluate's value for the sliding part.
struct SlipRootLanes {
    Float4 xe, ye;
    Float4 quadratic, linear;
    // Evaluate's guarded extremum and asymptote, the span between them and the fall.
    Float4 evalXe, evalXa, span, asymptoteValue, fall;

    explicit SlipRootLanes(const CurveLanes& c)
        : xe(c.extremumSlip), ye(c.extremumValue), quadratic(ye / (xe * xe)), linear(2.0f * ye / xe) {
        const Float4 minSlip = WheelFrictionCurve::kMinSlip;
        evalXe = Select(c.extremumSlip > minSlip, c.extremumSlip, minSlip);
        evalXa = Select(c.asymptoteSlip > evalXe, c.asymptoteSlip, evalXe);
        span = evalXa - evalXe;
        asymptoteValue = c.asymptoteValue;
        fall = c.asymptoteValue - c.extremumValue;
    }

    // Only the lanes in `needed` are kept by the caller: the easing and the rising
    // part, each with its division, are worked out only when one of those lanes is
    // on them (a sliding tyre is mostly past the asymptote).
    Float4 Evaluate(Float4 slip, Mask4 needed) const {
        const Float4 s = Abs(slip);
        Float4 value = asymptoteValue;
        const Mask4 easing = s < evalXa; // !(s >= evalXa) but for NaNs, which the last line zeroes
        if (Any(needed & easing)) {
            const Float4 t = (s - evalXe) / span;
            const Float4 h = t * t * (3.0f - 2.0f * t);
            value = Select(easing, ye + fall * h, value);
            const Mask4 rising = s < evalXe; // inside `easing`: evalXe <= evalXa
            if (Any(needed & rising)) {
                const Float4 t0 = s / evalXe;
                const Float4 u = 1.0f - t0;
                value = Select(rising, ye * (1.0f - u * u), value);
            }
        }
        return Where(s >= 0.0f, value);
    }

    Float4 operator()(Float4 s, Float4 a) const {
        const Mask4 positive = s > 0.0f;
        const Mask4 solve = positive & (a > 0.0f);
        const Float4 A = a * quadratic;
        const Float4 B = 1.0f + a * linear;
        const Float4 disc = Max(0.0f, B * B - 4.0f * A * s);
        const Float4 x = 2.0f * s / (B + Sqrt(disc));
        const Float4 rising = Clamp(x, 0.0f, Min(s, xe));
        const Mask4 onParabola = s <= xe + a * ye;
        const Mask4 sliding = solve & !onParabola;
        const Float4 root = Any(sliding) ? Select(onParabola, rising, Clamp(s - a * Evaluate(s, sliding), xe, s)) : rising;
        return Select(solve, root, Where(positive, s));
    }
};

// Every lane's input, member by member. TyreInput opens with twenty floats (each
// curve's five among them): they are read four members at a time from each lane
// and turned across, instead of one float at a time.
class InputLanes {
public:
    explicit InputLanes(const TyreInput* const (&lane)[4]) {
        for (int k = 0; k < kFloats; k += 4) {
            Float4 rows[4];
            for (int l = 0; l < 4; ++l) rows[l] = Float4::Load(reinterpret_cast<const float*>(lane[l]) + k);
            lanes::Transpose(rows[0], rows[1], rows[2], rows[3]);
            for (int i = 0; i < 4; ++i) field_[k + i] = rows[i];
        }
    }
    // The member at `offset` (offsetof(TyreInput, ...)) of each lane's input.
    Float4 At(std::size_t offset) const { return field_[offset / sizeof(float)]; }
    CurveLanes Curve(std::size_t offset) const {
        return {At(offset + offsetof(WheelFrictionCurve, extremumSlip)), At(offset + offsetof(WheelFrictionCurve, extremumValue)),
                At(offset + offsetof(WheelFrictionCurve, asymptoteSlip)), At(offset + offsetof(WheelFrictionCurve, asymptoteValue)),
                At(offset + offsetof(WheelFrictionCurve, stiffness))};
    }

private:
    static constexpr int kFloats = 20;
    static_assert(std::is_standard_layout_v<TyreInput> && offsetof(TyreInput, vx) == 0 &&
                      sizeof(WheelFrictionCurve) == 5 * sizeof(float) &&
                      offsetof(TyreInput, sideways) + sizeof(WheelFrictionCurve) == kFloats * sizeof(float) &&
                      offsetof(TyreInput, dt) >= kFloats * sizeof(float),
                  "TyreInput's floats come first, twenty of them");
    Float4 field_[kFloats];
};

template <class Field>
Mask4 GatherMask(const TyreInput* const (&lane)[4], Field field) {
    return lanes::LaneMask(field(*lane[0]), field(*lane[1]), field(*lane[2]), field(*lane[3]));
}

// Four wheels that share dt and substeps (a lane may repeat another's wheel); each
// lane's result goes to its `out`.
void SolveFour(const TyreInput* const (&lane)[4], TyreOutput* const (&out)[4]) {
    const int n = std::max(1, lane[0]->substeps);
    const float dt = lane[0]->dt;
    const float h = dt / static_cast<float>(n);
    const InputLanes in(lane);
    const Float4 r = in.At(offsetof(TyreInput, radius));
    const Float4 inertia = Max(in.At(offsetof(TyreInput, inertia)), 1e-4f);
    const Float4 mass = Max(in.At(offsetof(TyreInput, effectiveMass)), 1e-3f);
    const Float4 load = Max(in.At(offsetof(TyreInput, load)), 0.0f);
    const CurveLanes forward = in.Curve(offsetof(TyreInput, forward));
    const CurveLanes sideways = in.Curve(offsetof(TyreInput, sideways));
    const Float4 stiffX = forward.stiffness;
    const Float4 stiffY = sideways.stiffness;
    // PeakValue: the larger of the two values.
    const Float4 peakX = Select(forward.extremumValue > forward.asymptoteValue, forward.extremumValue, forward.asymptoteValue);
    const Float4 peakY = Select(sideways.extremumValue > sideways.asymptoteValue, sideways.extremumValue, sideways.asymptoteValue);
    const Float4 maxX = peakX * stiffX * load;
    const Float4 maxY = peakY * stiffY * load;
    const Float4 brakeTorque = in.At(offsetof(TyreInput, brakeTorque));
    const Float4 motorTorque = in.At(offsetof(TyreInput, motorTorque));
    const Float4 dampingRate = in.At(offsetof(TyreInput, dampingRate));
    const Mask4 holdLongitudinal = GatherMask(lane, [](const TyreInput& t) { return t.holdLongitudinal; });
    const Mask4 holdLateral = GatherMask(lane, [](const TyreInput& t) { return t.holdLateral; });
    const Float4 ku = r * r / inertia + 1.0f / mass;
    const SlipRootLanes forwardRoot(forward), sidewaysRoot(sideways);
    const Float4 invInertia = 1.0f / inertia, invMass = 1.0f / mass;
    const Float4 driveStep = h * motorTorque * invInertia;
    const Float4 spinKeep = 1.0f / (1.0f + h * dampingRate * invInertia);
    const Float4 brakeStep = h * Max(brakeTorque, 0.0f) / inertia;
    const Mask4 forwardGrip = (load > 0.0f) & !holdLongitudinal & (stiffX > 0.0f);
    const Mask4 sidewaysGrip = (load > 0.0f) & !holdLateral & (stiffY > 0.0f);
    const bool anyForwardGrip = Any(forwardGrip), allForwardGrip = All(forwardGrip), anySidewaysGrip = Any(sidewaysGrip);
    const Mask4 ellipse = (maxX > 0.0f) & (maxY > 0.0f);
    const Float4 invMaxX = Where(ellipse, 1.0f / maxX), invMaxY = Where(ellipse, 1.0f / maxY);
    const Float4 sidewaysRate = h * stiffY * load;
    const Float4 sidewaysRatePerMass = sidewaysRate * invMass;
    const Float4 spinPerForce = h * r * invInertia;
    const Float4 speedPerForce = h * invMass;
    const Float4 massPerStep = mass / h;
    const Float4 rollingInvHk = 1.0f / (h * ku), rollingRate = h * ku * stiffX * load;
    const Float4 brakedInvHk = 1.0f / (h * invMass), brakedRate = h * invMass * stiffX * load;

    Float4 omega = in.At(offsetof(TyreInput, omega));
    Float4 vx = in.At(offsetof(TyreInput, vx));
    Float4 vy = in.At(offsetof(TyreInput, vy));
    Float4 impulseX = 0.0f, impulseY = 0.0f;
    Float4 slipX = 0.0f, slipY = 0.0f;

    auto tyre = [&](Float4 u, Float4 invHk, Float4 rate, Float4& slip) {
        const Float4 ref = Max(Max(Abs(vx), Abs(u + vx)), wheel::kSlipSpeedFloor);
        const Float4 invRef = 1.0f / ref;
        const Float4 x = forwardRoot(Abs(u) * invRef, rate * invRef);
        slip = NegateUnless(u >= 0.0f, x);
        return (u - slip * ref) * invHk;
    };

    for (int i = 0; i < n; ++i) {
        omega = (omega + driveStep) * spinKeep;

        // Forward: can the brake stop the spin, and does it then hold the wheel
        // against the tyre? Otherwise it only slows the spin.
        const Mask4 stoppable = Abs(omega) <= brakeStep;
        const Float4 slowed = omega - NegateUnless(omega > 0.0f, brakeStep);
        // Without a lane that can stop, no lane is held and every gripping lane rolls.
        const bool braking = Any(forwardGrip & stoppable);
        Mask4 held = lanes::AllLanes(false);
        Float4 gripOmega = slowed, heldForce = 0.0f, heldSlip = 0.0f;
        if (braking) {
            heldForce = tyre(-vx, brakedInvHk, brakedRate, heldSlip);
            const Float4 holding = r * heldForce - inertia * omega / h;
            held = stoppable & (Abs(holding) <= brakeTorque);
            const Float4 overpowered = omega + h * NegateUnless(holding > 0.0f, brakeTorque) * invInertia;
            gripOmega = Select(stoppable, Select(held, omega, overpowered), slowed);
        }
        Float4 fx = 0.0f, sx = 0.0f;
        if (anyForwardGrip) {
            Float4 rollingSlip;
            const Float4 rollingForce = tyre(gripOmega * r - vx, rollingInvHk, rollingRate, rollingSlip);
            fx = Where(forwardGrip, braking ? Select(held, heldForce, rollingForce) : rollingForce);
            sx = Where(forwardGrip, braking ? Select(held, heldSlip, rollingSlip) : rollingSlip);
        }
        // When every lane grips forwards, none is held by the solver and each keeps its grip's spin.
        Mask4 locked = held;
        if (allForwardGrip) {
            omega = gripOmega;
        } else {
            const Float4 freeOmega = WhereNot(stoppable, slowed);
            omega = Select(forwardGrip, gripOmega, Select(holdLongitudinal, omega, freeOmega));
            locked = holdLongitudinal | (forwardGrip & held);
        }

        // Sideways.
        Float4 fy = 0.0f, sy = 0.0f;
        if (anySidewaysGrip) {
            const Float4 ref = Max(Abs(vx), wheel::kSlipSpeedFloor);
            const Float4 invRef = 1.0f / ref;
            const Float4 x = sidewaysRoot(Abs(vy) * invRef, sidewaysRatePerMass * invRef);
            sy = Where(sidewaysGrip, NegateUnless(vy >= 0.0f, x));
            fy = Where(sidewaysGrip, (sy * ref - vy) * massPerStep);
        }

        // Friction ellipse.
        const Float4 ex = fx * invMaxX, ey = fy * invMaxY;
        const Float4 e = ex * ex + ey * ey;
        const Mask4 clip = ellipse & (e > 1.0f);
        if (Any(clip)) {
            const Float4 k = 1.0f / Sqrt(e);
            fx = Select(clip, fx * k, fx);
            fy = Select(clip, fy * k, fy);
        }

        omega = WhereNot(locked, omega - spinPerForce * fx);
        vx = vx + speedPerForce * fx;
        vy = vy + speedPerForce * fy;

        impulseX = impulseX + fx * h;
        impulseY = impulseY + fy * h;
        slipX = slipX + sx;
        slipY = slipY + sy;
    }
    const float inv = 1.0f / static_cast<float>(n);
    // TyreOutput opens with fx, fy, omega and forwardSlip: one store each lane.
    static_assert(std::is_standard_layout_v<TyreOutput> && offsetof(TyreOutput, fy) == sizeof(float) &&
                  offsetof(TyreOutput, omega) == 2 * sizeof(float) && offsetof(TyreOutput, forwardSlip) == 3 * sizeof(float));
    Float4 rows[4] = {impulseX / dt, impulseY / dt, omega, slipX * inv};
    lanes::Transpose(rows[0], rows[1], rows[2], rows[3]);
    float sy[4];
    (slipY * inv).Store(sy);
    for (int l = 0; l < 4; ++l) {
        rows[l].Store(&out[l]->fx);
        out[l]->sidewaysSlip = sy[l];
    }
}

} // namespace

void SolveTyres(const TyreInput* in, TyreOutput* out, int count) {
    // Wheels gather four at a time; one whose step differs from the first's is solved on its own.
    const TyreInput* lane[4];
    TyreOutput* to[4];
    int filled = 0;
    TyreOutput spare;
    auto flush = [&] {
        if (filled == 1) {
            *to[0] = SolveTyre(*lane[0]); // one wheel alone is cheaper without the lanes' both-ways work
        } else {
            for (int l = filled; l < 4; ++l) {
                lane[l] = lane[0]; // spare lanes repeat a real wheel
                to[l] = &spare;
            }
            SolveFour(lane, to);
        }
        filled = 0;
    };
    for (int i = 0; i < count; ++i) {
        if (in[i].dt != in[0].dt || std::max(1, in[i].substeps) != std::max(1, in[0].substeps)) {
            out[i] = SolveTyre(in[i]);
            continue;
        }
        lane[filled] = &in[i];
        to[filled] = &out[i];
        if (++filled == 4) flush();
    }
    if (filled > 0) flush();
}

} // namespace engine
