#include "platform/physics/internal/WheelModel.h"

#include <algorithm>
#include <cmath>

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

} // namespace engine
