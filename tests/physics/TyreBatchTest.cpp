// The tyre solve of four wheels side by side gives every wheel the bits the
// one-wheel solve gives it: in every branch of the sub-step (rolling, braked and
// holding, braked and slipping, held by the solver, airborne, no grip, the
// friction ellipse, degenerate curves and floors), with wheels in different
// branches sharing a batch, in any lane, for any number of wheels.
#include "platform/physics/internal/WheelModel.h"
#include "../support/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

using testsupport::Bits;

// Bit for bit, so signed zeros and the last ulp count.
void ExpectSameBits(const TyreOutput& batch, const TyreOutput& scalar, const std::string& what) {
    // The trace puts the wheel's label on each failure below. EXPECT rather than ASSERT lets the
    // comparison go on past a mismatch, so one report names every field that differs, which helps
    // tell a force error from a spin error.
    SCOPED_TRACE(what);
    const struct {
        const char* field;
        float b, s;
    } fields[] = {{"fx", batch.fx, scalar.fx},
                  {"fy", batch.fy, scalar.fy},
                  {"omega", batch.omega, scalar.omega},
                  {"forwardSlip", batch.forwardSlip, scalar.forwardSlip},
                  {"sidewaysSlip", batch.sidewaysSlip, scalar.sidewaysSlip}};
    // Comparing bits also lets a NaN match the same NaN, which float equality would reject.
    for (const auto& f : fields) EXPECT_EQ(Bits(f.b), Bits(f.s)) << f.field << ": batch " << f.b << ", scalar " << f.s;
}

// A sedan's wheel on asphalt, as the world feeds it.
TyreInput SedanWheel() {
    TyreInput t;
    t.load = 3500.0f;
    t.radius = 0.33f;
    // Half m r squared, a solid disc of 20 kg: 0.5 * 20 * 0.33 * 0.33 = 1.089 kg m^2. The radius
    // is written out again here, so a change to the radius above has to be made here too.
    t.inertia = 0.5f * 20.0f * 0.33f * 0.33f;
    t.dampingRate = 0.25f;
    t.effectiveMass = 350.0f;
    // The five numbers are extremum slip, extremum value, asymptote slip, asymptote value and
    // stiffness, in that order. With a peak of 1.0 and 3500 N of load the tyre can push with about
    // 3500 N, or 1155 N m at this radius; the brake torques in the table are chosen around that
    // figure.
    t.forward = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    t.sideways = {0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    return t;
}

// One row of the table: a label for failure messages and the wheel it describes. The step length
// and sub-step count are not part of a row; Inputs() fills them in, so the same row runs at every
// setting.
struct TyreCase {
    const char* name;
    TyreInput in;
    // What the one-wheel solve shows for this case, so the table keeps covering the
    // branch its name promises (null: nothing to check).
    bool (*shows)(const TyreInput&, const TyreOutput&);
};

// Builds the table afresh, each row a small edit of the sedan wheel. Order matters at the front:
// AWheelOnAnotherStepIsSolvedOnItsOwn takes the first seven rows and changes some of them by
// index.
std::vector<TyreCase> Cases() {
    std::vector<TyreCase> cases;
    // The check is a plain function pointer, so a lambda passed for it cannot capture anything; it
    // has to judge from the input and output it is handed.
    auto add = [&](const char* name, auto edit, bool (*shows)(const TyreInput&, const TyreOutput&) = nullptr) {
        TyreInput t = SedanWheel();
        edit(t);
        cases.push_back({name, t, shows});
    };
    // Spin is speed over radius, 10 / 0.33 = 30.3 rad/s, so the tyre's surface starts out moving
    // with the ground.
    add("rolling free", [](TyreInput& t) { t.vx = 10.0f, t.omega = 10.0f / 0.33f; });
    // The surface starts at 6 * 0.33 = 1.98 m/s, just behind the ground's 2 m/s, so a positive
    // slip at the end can only come from the motor torque.
    add("driving, spinning up", [](TyreInput& t) { t.vx = 2.0f, t.omega = 6.0f, t.motorTorque = 2000.0f; },
        [](const TyreInput&, const TyreOutput& o) { return o.fx > 0.0f && o.forwardSlip > 0.0f; });
    // The brake's 3000 N m is well above the 1155 N m or so that the ground can put on the wheel,
    // so the spin must end at exactly zero while the tyre pushes back against the motion.
    add("braked and holding", [](TyreInput& t) { t.vx = 0.2f, t.omega = 0.1f, t.brakeTorque = 3000.0f; },
        [](const TyreInput&, const TyreOutput& o) { return o.omega == 0.0f && o.fx < 0.0f; });
    // Even fully sliding, at the curve's asymptote of 0.5, the ground turns the wheel with 0.5 *
    // 3500 * 0.33 = 577 N m, more than the 400 N m brake. The wheel therefore keeps turning, far
    // slower than the road passes.
    add("braked and slipping", [](TyreInput& t) { t.vx = 20.0f, t.omega = 0.5f, t.brakeTorque = 400.0f; },
        [](const TyreInput&, const TyreOutput& o) { return o.omega != 0.0f && o.forwardSlip < -0.5f; });
    add("braked, spinning down", [](TyreInput& t) { t.vx = 20.0f, t.omega = 60.0f, t.brakeTorque = 1500.0f; });
    // The wheel carries its full load here, so the zero forces come from the hold flags and not
    // from a lack of grip.
    add("held by the solver both ways",
        [](TyreInput& t) { t.vx = 0.1f, t.vy = 0.05f, t.omega = 0.2f, t.brakeTorque = 3000.0f, t.holdLongitudinal = t.holdLateral = true; },
        [](const TyreInput&, const TyreOutput& o) { return o.omega == 0.0f && o.fx == 0.0f && o.fy == 0.0f; });
    add("held sideways, rolling", [](TyreInput& t) { t.vx = 0.2f, t.vy = 0.1f, t.omega = 0.6f, t.holdLateral = true; },
        [](const TyreInput&, const TyreOutput& o) { return o.fy == 0.0f && o.sidewaysSlip == 0.0f; });
    add("airborne, spinning up", [](TyreInput& t) { t.load = 0.0f, t.omega = 5.0f, t.motorTorque = 300.0f; },
        [](const TyreInput& i, const TyreOutput& o) { return o.omega > i.omega && o.fx == 0.0f && o.fy == 0.0f; });
    // Stopping 2 rad/s takes 2 * 1.089 = 2.2 N m s, and the brake gives 15 even in the shortest
    // step of 0.005 s. The spin must end at exactly zero, not swing past it to the other sign.
    add("airborne, the brake stops the spin", [](TyreInput& t) { t.load = 0.0f, t.omega = -2.0f, t.brakeTorque = 3000.0f; },
        [](const TyreInput&, const TyreOutput& o) { return o.omega == 0.0f; });
    // The brake takes about 100 / 1.089 = 92 rad/s off per second, so even the longest step, 0.1
    // s, removes only some 9 of the 50 rad/s and the wheel is still turning at the end.
    add("airborne, the brake slows the spin", [](TyreInput& t) { t.load = 0.0f, t.omega = 50.0f, t.brakeTorque = 100.0f; },
        [](const TyreInput& i, const TyreOutput& o) { return o.omega > 0.0f && o.omega < i.omega; });
    add("airborne, spinning backwards", [](TyreInput& t) { t.load = 0.0f, t.omega = -50.0f, t.brakeTorque = 100.0f; });
    // There is neither brake torque nor load here, so the hold flag alone has to stop the spin.
    add("held, no load", [](TyreInput& t) { t.load = 0.0f, t.omega = 3.0f, t.holdLongitudinal = true; },
        [](const TyreInput&, const TyreOutput& o) { return o.omega == 0.0f; });
    add("no forward grip", [](TyreInput& t) { t.forward.stiffness = 0.0f, t.vx = 5.0f, t.omega = 20.0f, t.vy = 1.0f; },
        [](const TyreInput&, const TyreOutput& o) { return o.fx == 0.0f && o.fy != 0.0f; });
    add("sideways off", [](TyreInput& t) { t.sideways.stiffness = 0.0f, t.vx = 5.0f, t.vy = 3.0f, t.omega = 15.0f; },
        [](const TyreInput&, const TyreOutput& o) { return o.fy == 0.0f && o.sidewaysSlip == 0.0f; });
    add("cornering past the ellipse", [](TyreInput& t) { t.vx = 15.0f, t.omega = 70.0f, t.vy = 6.0f, t.motorTorque = 1500.0f; },
        [](const TyreInput& i, const TyreOutput& o) {
            // Each force as a share of its own peak, so the sum of squares is 1 on the friction
            // ellipse. Shares of 0.6 and 0.7 give 0.85 and pass; a wheel well inside the ellipse
            // does not.
            const float ex = o.fx / (i.forward.PeakValue() * i.load), ey = o.fy / (i.sideways.PeakValue() * i.load);
            return ex * ex + ey * ey > 0.8f;
        });
    add("sliding sideways", [](TyreInput& t) { t.vx = 1.0f, t.omega = 3.0f, t.vy = -8.0f; },
        [](const TyreInput&, const TyreOutput& o) { return o.sidewaysSlip < -0.5f && o.fy > 0.0f; });
    add("reversing", [](TyreInput& t) { t.vx = -5.0f, t.omega = -15.0f, t.motorTorque = -300.0f, t.vy = 0.4f; });
    add("standing still", [](TyreInput&) {});
    add("standing still, no load", [](TyreInput& t) { t.load = 0.0f; });
    add("negative load", [](TyreInput& t) { t.load = -100.0f, t.vx = 3.0f, t.omega = 9.0f; });
    add("huge drive torque", [](TyreInput& t) { t.vx = 1.0f, t.motorTorque = 1e6f; });
    add("huge brake at speed", [](TyreInput& t) { t.vx = 30.0f, t.omega = 90.0f, t.brakeTorque = 1e6f, t.vy = -2.0f; });
    add("degenerate curves", [](TyreInput& t) {
        t.forward = {1e-6f, 1.0f, 1e-6f, 0.5f, 1.0f}; // extremum below evaluation's guard, no easing span
        t.sideways = {0.2f, 0.0f, 0.2f, 0.0f, 1.0f}; // no grip at all: no ellipse
        t.vx = 4.0f, t.omega = 14.0f, t.vy = 1.5f;
    });
    // Sliding below the evaluation's guarded extremum: the curve's rising part
    // decides there, while other lanes slide past their asymptote.
    add("sliding below the guarded extremum", [](TyreInput& t) {
        // The surface runs 7.5e-4 m/s ahead of a 10 m/s road, a slip of 7.5e-5: past the extremum
        // at 5e-5, yet under kMinSlip. An extremum value of zero and no damping leave next to
        // nothing to pull the slip out of that narrow window before the check reads it.
        t.forward = {5e-5f, 0.0f, 0.8f, 0.5f, 1.0f};
        t.dampingRate = 0.0f, t.vx = 10.0f, t.omega = (10.0f + 7.5e-4f) / 0.33f;
    }, [](const TyreInput& i, const TyreOutput& o) { return o.forwardSlip > i.forward.extremumSlip && o.forwardSlip < WheelFrictionCurve::kMinSlip; });
    add("rising curve, stiff", [](TyreInput& t) {
        // Forward, the curve climbs past its extremum, from 0.8 to 1.1; sideways it drops from 1.6
        // to 0.2 within 0.01 of slip. The two shapes put opposite slopes on the easing part.
        t.forward = {0.3f, 0.8f, 0.9f, 1.1f, 2.0f};
        t.sideways = {0.05f, 1.6f, 0.06f, 0.2f, 1.5f};
        t.vx = 8.0f, t.omega = 35.0f, t.vy = 2.5f, t.motorTorque = 400.0f;
    });
    add("below the mass and inertia floors", [](TyreInput& t) { t.inertia = 0.0f, t.effectiveMass = 0.0f, t.vx = 2.0f, t.omega = 4.0f; });
    add("no damping, crawling", [](TyreInput& t) { t.dampingRate = 0.0f, t.vx = 0.05f, t.omega = -0.1f, t.vy = -0.02f; });
    return cases;
}

// The vehicle's sub-step settings the world uses, and the edges of them.
struct Step {
    float dt;
    int substeps;
};
// Sub-steps run from about 2.2 ms (0.02 / 9) to 33 ms (0.1 / 3), and a count of 0 is taken as one.
// The checks in the table must hold at all of these, so a new case needs margins that survive both
// a 5 ms and a 100 ms step.
constexpr Step kSteps[] = {{0.02f, 6}, {0.02f, 9}, {0.02f, 1}, {0.005f, 0}, {0.1f, 3}};

// Keeps the table's order, so index i means the same case in both vectors; the tests rely on that
// for their labels.
std::vector<TyreInput> Inputs(const std::vector<TyreCase>& cases, Step step) {
    std::vector<TyreInput> in;
    for (const TyreCase& c : cases) {
        in.push_back(c.in);
        in.back().dt = step.dt;
        in.back().substeps = step.substeps;
    }
    return in;
}

std::string Label(const TyreCase& c, Step step) {
    return std::string(c.name) + ", dt " + std::to_string(step.dt) + " x" + std::to_string(step.substeps);
}

// Uses the one-wheel solve alone. A failure here says that a case no longer reaches its branch,
// not that the batch disagrees.
TEST(TyreBatchTest, TheTableCoversTheBranchesItNames) {
    for (const Step step : kSteps) {
        const std::vector<TyreCase> cases = Cases();
        const std::vector<TyreInput> in = Inputs(cases, step);
        for (std::size_t i = 0; i < cases.size(); ++i)
            if (cases[i].shows) {
                EXPECT_TRUE(cases[i].shows(in[i], SolveTyre(in[i]))) << Label(cases[i], step);
            }
    }
}

// Four lanes alike take or skip each branch together; a lone wheel is solved alone.
TEST(TyreBatchTest, EachWheelAloneAndInABatchOfItselfMatchesTheOneWheelSolve) {
    for (const Step step : kSteps) {
        const std::vector<TyreCase> cases = Cases();
        const std::vector<TyreInput> in = Inputs(cases, step);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const TyreOutput scalar = SolveTyre(in[i]);
            TyreOutput alone;
            SolveTyres(&in[i], &alone, 1);
            ExpectSameBits(alone, scalar, Label(cases[i], step) + ", alone");
            const TyreInput four[4] = {in[i], in[i], in[i], in[i]};
            TyreOutput out[4];
            SolveTyres(four, out, 4);
            for (int l = 0; l < 4; ++l) ExpectSameBits(out[l], scalar, Label(cases[i], step) + ", lane " + std::to_string(l) + " of four alike");
        }
    }
}

TEST(TyreBatchTest, WheelsInDifferentBranchesShareBatchesInAnyLane) {
    for (const Step step : kSteps) {
        const std::vector<TyreCase> cases = Cases();
        const std::vector<TyreInput> base = Inputs(cases, step);
        const std::size_t n = base.size();
        // Every rotation puts each case in each lane, beside different neighbours;
        // every count from one wheel to a whole table, so partial batches are covered.
        for (std::size_t shift = 0; shift < 4; ++shift) {
            for (std::size_t count = 1; count <= n; ++count) {
                std::vector<TyreInput> in;
                std::vector<std::size_t> which;
                for (std::size_t k = 0; k < count; ++k) {
                    // Case 5, for example, falls in lane 1, 0, 3 and 2 as the shift goes from 0 to
                    // 3. The modulo wraps the last places back to the start of the table.
                    which.push_back((k + shift) % n);
                    in.push_back(base[which.back()]);
                }
                std::vector<TyreOutput> out(count);
                SolveTyres(in.data(), out.data(), static_cast<int>(count));
                for (std::size_t k = 0; k < count; ++k)
                    ExpectSameBits(out[k], SolveTyre(in[k]),
                                   Label(cases[which[k]], step) + ", lane " + std::to_string(k % 4) + " of " + std::to_string(count));
            }
        }
    }
}

TEST(TyreBatchTest, AWheelOnAnotherStepIsSolvedOnItsOwn) {
    const std::vector<TyreCase> cases = Cases();
    std::vector<TyreInput> in = Inputs(cases, {0.02f, 6});
    // Seven wheels make one full batch of four and a partial one of three, and the edits below put
    // odd wheels in both. Wheel 0 is among them, so taking the settings of a batch's first wheel
    // for its neighbours would show up.
    in.resize(7);
    in[2].substeps = 9;  // another sub-step count
    in[5].dt = 0.01f;    // another step
    in[6].substeps = -3; // taken as one, like 0 and 1
    in[0].substeps = 1;
    std::vector<TyreOutput> out(in.size());
    SolveTyres(in.data(), out.data(), static_cast<int>(in.size()));
    for (std::size_t k = 0; k < in.size(); ++k) ExpectSameBits(out[k], SolveTyre(in[k]), cases[k].name);
}

// Many wheels drawn across and past the ranges a car sees, in batches of every size.
TEST(TyreBatchTest, ManyRandomWheelsMatchTheOneWheelSolve) {
    // The fixed seed makes a failing wheel's number repeatable from run to run. All draws share
    // this one state, so adding or moving a draw changes every wheel after it; the state also
    // carries over between step settings, giving each its own wheels.
    std::uint32_t seed = 12345u;
    auto uniform = [&](float lo, float hi) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, which this generator depends on.
        // Its low bits are the least random, so the next line drops eight of them; the 24 left fit
        // a float exactly, and dividing by 2^24 scales them to between 0 and 1.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    auto chance = [&](float p) { return uniform(0.0f, 1.0f) < p; };
    auto curve = [&] {
        WheelFrictionCurve c;
        c.extremumSlip = chance(0.05f) ? uniform(0.0f, 2e-4f) : uniform(0.02f, 1.0f);
        // Built on top of the extremum, so the asymptote never comes before it; one time in ten
        // they coincide and the curve has no easing span.
        c.asymptoteSlip = c.extremumSlip + (chance(0.1f) ? 0.0f : uniform(0.0f, 1.5f));
        c.extremumValue = chance(0.05f) ? 0.0f : uniform(0.2f, 2.0f);
        c.asymptoteValue = chance(0.05f) ? 0.0f : uniform(0.1f, 2.0f);
        c.stiffness = chance(0.05f) ? 0.0f : uniform(0.1f, 3.0f);
        return c;
    };
    for (const Step step : kSteps) {
        std::vector<TyreInput> in;
        for (int i = 0; i < 3000; ++i) {
            TyreInput t;
            t.dt = step.dt;
            t.substeps = step.substeps;
            const float speed = chance(0.2f) ? uniform(-0.4f, 0.4f) : uniform(-60.0f, 60.0f);
            t.vx = speed;
            t.vy = chance(0.2f) ? uniform(-0.4f, 0.4f) : uniform(-15.0f, 15.0f);
            t.radius = uniform(0.2f, 0.6f);
            // Three in ten wheels spin within 20% of rolling speed, where the tyre grips; an
            // independent draw up to 200 rad/s would mostly give gross slip. Speed and radius must
            // already be drawn.
            t.omega = chance(0.3f) ? speed / t.radius * uniform(0.8f, 1.2f) : uniform(-200.0f, 200.0f);
            t.load = chance(0.15f) ? 0.0f : uniform(-500.0f, 12000.0f);
            t.motorTorque = chance(0.4f) ? 0.0f : uniform(-3000.0f, 3000.0f) * (chance(0.05f) ? 1000.0f : 1.0f);
            t.brakeTorque = chance(0.5f) ? 0.0f : uniform(0.0f, 5000.0f) * (chance(0.05f) ? 1000.0f : 1.0f);
            t.inertia = chance(0.03f) ? 0.0f : uniform(0.2f, 3.0f);
            t.dampingRate = uniform(0.0f, 2.0f);
            t.effectiveMass = chance(0.03f) ? 0.0f : uniform(20.0f, 2000.0f);
            t.forward = curve();
            t.sideways = curve();
            t.holdLateral = chance(0.15f);
            // Here a forward hold comes only together with a sideways one, on about half of those
            // wheels. The table's "held, no load" case covers the forward hold alone.
            t.holdLongitudinal = t.holdLateral && chance(0.5f);
            in.push_back(t);
        }
        std::vector<TyreOutput> out(in.size());
        // Batches of 1 to 8 wheels, as vehicles of that many wheels would call it.
        for (std::size_t first = 0, size = 1; first < in.size(); first += size, size = size % 8 + 1) {
            // The last batch takes what is left. Sizes 1 to 8 add up to 36, so 83 rounds use 2988
            // of the 3000 wheels, sizes 1 to 4 use ten more, and the batch due to hold five gets
            // two.
            const std::size_t count = std::min(size, in.size() - first);
            SolveTyres(&in[first], &out[first], static_cast<int>(count));
        }
        for (std::size_t k = 0; k < in.size(); ++k) {
            const TyreOutput scalar = SolveTyre(in[k]);
            ExpectSameBits(out[k], scalar, "random wheel " + std::to_string(k) + ", x" + std::to_string(step.substeps));
            if (::testing::Test::HasFailure()) return; // one wheel's story is enough
        }
    }
}

} // namespace
