/*
 * Checks the shape of a wheel friction curve: force rises from zero slip to a first named point,
 * eases to a second one and stays constant beyond it. A set of valid curves runs through one
 * shared test, which compares values and slopes at the named points and then samples both pieces.
 * Broken curves go through a separate test that sanitizes them before evaluating.
 */
#include "platform/core/Log.h"
#include "platform/physics/WheelFrictionCurve.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::WheelFrictionCurve;

namespace {

// The name also becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct CurveCase {
    const char* name;
    WheelFrictionCurve curve;
};

class FrictionCurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(FrictionCurveTest, PassesThroughItsPointsFlatAtBothAndConstantBeyond) {
    const WheelFrictionCurve& c = GetParam().curve;
    float slope = 1.0f;
    EXPECT_FLOAT_EQ(c.Evaluate(0.0f, slope), 0.0f);
    EXPECT_GT(slope, 0.0f); // a tyre grips linearly from zero slip
    EXPECT_FLOAT_EQ(c.Evaluate(c.extremumSlip, slope), c.extremumValue);
    EXPECT_NEAR(slope, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(c.Evaluate(c.asymptoteSlip, slope), c.asymptoteValue);
    EXPECT_NEAR(slope, 0.0f, 1e-5f);
    // Flat on both sides of the named points: the slope tends to zero there.
    const float w = c.asymptoteSlip - c.extremumSlip;
    // Steps and limits scale with each piece. For "forward", steepest2 is 1.5 * 0.5 / 0.4 = 1.875,
    // so the slope near the points must stay below about 0.02; "sharp", with a piece only 0.01
    // wide, is judged in its own proportion.
    const float h1 = 1e-3f * c.extremumSlip, h2 = 1e-3f * w;
    const float steepest1 = 2.0f * c.extremumValue / c.extremumSlip;
    const float steepest2 = 1.5f * std::fabs(c.asymptoteValue - c.extremumValue) / w;
    EXPECT_LT(std::fabs(c.Evaluate(c.extremumSlip) - c.Evaluate(c.extremumSlip - h1)) / h1, 0.01f * steepest1);
    EXPECT_LT(std::fabs(c.Evaluate(c.extremumSlip + h2) - c.Evaluate(c.extremumSlip)) / h2, 0.01f * steepest2 + 1e-3f);
    EXPECT_LT(std::fabs(c.Evaluate(c.asymptoteSlip) - c.Evaluate(c.asymptoteSlip - h2)) / h2, 0.01f * steepest2 + 1e-3f);
    for (float s : {c.asymptoteSlip * 1.01f, c.asymptoteSlip * 2.0f, 50.0f, 1e6f}) EXPECT_FLOAT_EQ(c.Evaluate(s), c.asymptoteValue);
    // Monotone on each piece, symmetric in the sign of the slip.
    float prev = 0.0f;
    for (int i = 1; i <= 100; ++i) {
        const float s = c.extremumSlip * static_cast<float>(i) / 100.0f;
        const float v = c.Evaluate(s);
        EXPECT_GE(v, prev - 1e-6f);
        prev = v;
        EXPECT_FLOAT_EQ(c.Evaluate(-s), v);
    }
    for (int i = 0; i <= 100; ++i) {
        const float s = c.extremumSlip + (c.asymptoteSlip - c.extremumSlip) * static_cast<float>(i) / 100.0f;
        const float v = c.Evaluate(s);
        // This piece falls in some cases and rises in "rising", so each sample is only held
        // between the two end values.
        EXPECT_GE(v, std::min(c.extremumValue, c.asymptoteValue) - 1e-5f);
        EXPECT_LE(v, std::max(c.extremumValue, c.asymptoteValue) + 1e-5f);
    }
    // The peak can be either point: 1.1 for "rising", at its second one.
    EXPECT_FLOAT_EQ(c.PeakValue(), std::max(c.extremumValue, c.asymptoteValue));
}

INSTANTIATE_TEST_SUITE_P(Curves, FrictionCurveTest,
                         ::testing::Values(CurveCase{"forward", {0.4f, 1.0f, 0.8f, 0.5f, 1.0f}},
                                           CurveCase{"sideways", {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}},
                                           CurveCase{"rising", {0.3f, 0.8f, 0.9f, 1.1f, 2.0f}},
                                           CurveCase{"sharp", {0.05f, 1.6f, 0.06f, 0.2f, 1.0f}}),
                         [](const auto& info) { return info.param.name; });

TEST(FrictionCurveEdgeTest, DegenerateCurvesEvaluateFiniteAndSanitizeToValid) {
    // In turn: both slips zero, the second slip before the first, a NaN slip, and negative and
    // infinite values.
    const WheelFrictionCurve bad[] = {{0.0f, 1.0f, 0.0f, 0.5f, 1.0f},
                                      {0.5f, 1.0f, 0.1f, 0.5f, 1.0f},
                                      {NAN, 1.0f, 0.8f, 0.5f, 1.0f},
                                      {0.4f, -2.0f, 0.8f, INFINITY, -1.0f}};
    for (const WheelFrictionCurve& c : bad) {
        EXPECT_FALSE(c.IsValid());
        const WheelFrictionCurve s = c.Sanitized();
        EXPECT_TRUE(s.IsValid());
        for (float slip : {0.0f, 0.05f, 0.3f, 1.0f, 10.0f}) EXPECT_TRUE(std::isfinite(s.Evaluate(slip)));
    }
    EXPECT_EQ(WheelFrictionCurve{}.Evaluate(NAN), 0.0f); // no force rather than a poisoned one
}

} // namespace
