#include "platform/math/AnimationCurve.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

TEST(AnimationCurve, HermiteBetweenKeysConstantBeyond) {
    // The default torque curve: (750, 0.8), (4500, 1), (7000, 0.85), flat tangents.
    const AnimationCurve c = AnimationCurve::FromPoints({{750, 0.8f}, {4500, 1.0f}, {7000, 0.85f}});
    EXPECT_FLOAT_EQ(c.Evaluate(0), 0.8f);
    EXPECT_FLOAT_EQ(c.Evaluate(750), 0.8f);
    EXPECT_FLOAT_EQ(c.Evaluate(4500), 1.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(9000), 0.85f);
    // Midway with flat tangents: h00 = h01 = 0.5.
    EXPECT_FLOAT_EQ(c.Evaluate(2625), 0.9f);
    // With tangents: keys (0,0,out 1) and (1,1,in 1) make the identity line.
    const AnimationCurve line({{0, 0, 0, 1}, {1, 1, 1, 0}});
    EXPECT_NEAR(line.Evaluate(0.25f), 0.25f, 1e-6f);
    EXPECT_NEAR(line.Evaluate(0.7f), 0.7f, 1e-6f);
    // Hand computed: t = 0.5 between (0,0,out 2) and (2,1,in 0): h00*0 + h10*2*2 + h01*1 + h11*2*0
    const AnimationCurve tangent({{0, 0, 0, 2}, {2, 1, 0, 0}});
    EXPECT_NEAR(tangent.Evaluate(1.0f), 0.125f * 4.0f + 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(3), 0.0f);
}

TEST(Smoothing, HelpersAsDefined) {
    EXPECT_FLOAT_EQ(Mathf::Clamp01(-2), 0);
    EXPECT_FLOAT_EQ(Mathf::Clamp01(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 1.5f), 4);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 1, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.9f, 1, 0.3f), 1.0f); // exact arrival
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(1, -1, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::RoundToEven(2.5f), 2);
    EXPECT_FLOAT_EQ(Mathf::RoundToEven(3.5f), 4);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
}

TEST(Smoothing, CriticallyDampedStepMatchesHandComputation) {
    // current 0, target 1000, velocity 0, smooth time 0.15, dt 0.02:
    // omega = 13.3333, x = 0.266667, e = 1/(1 + x + 0.48x^2 + 0.235x^3)
    float velocity = 0.0f;
    const float out = Mathf::SmoothDamp(0.0f, 1000.0f, velocity, 0.15f, Mathf::Infinity, 0.02f);
    const double omega = 2.0 / 0.15, x = omega * 0.02;
    const double e = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
    const double change = -1000.0, t = (0.0 + omega * change) * 0.02;
    const double expectedVelocity = (0.0 - omega * t) * e;
    const double expected = 1000.0 + (change + t) * e;
    EXPECT_NEAR(out, expected, 1e-2);
    EXPECT_NEAR(velocity, expectedVelocity, 1e-1);
    // Converges without overshooting.
    float v = 0.0f, value = 0.0f;
    for (int i = 0; i < 200; ++i) {
        value = Mathf::SmoothDamp(value, 1.0f, v, 0.1f, Mathf::Infinity, 0.02f);
        EXPECT_LE(value, 1.0f);
    }
    EXPECT_NEAR(value, 1.0f, 1e-4f);
}

TEST(Smoothing, ZeroStepAndOvershootStayFinite) {
    float velocity = 5.0f;
    EXPECT_FLOAT_EQ(Mathf::SmoothDamp(3.0f, 10.0f, velocity, 0.1f, Mathf::Infinity, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(velocity, 5.0f);
    velocity = 0.0f;
    // Already at the target: counts as arrival, velocity is zero, not 0/0.
    const float out = Mathf::SmoothDamp(1.0f, 1.0f, velocity, 0.1f, Mathf::Infinity, 0.0f);
    EXPECT_TRUE(std::isfinite(out));
    EXPECT_TRUE(std::isfinite(velocity));
    // A huge velocity towards the target overshoots: clamps to it, velocity zero.
    velocity = 1e6f;
    EXPECT_FLOAT_EQ(Mathf::SmoothDamp(0.0f, 1.0f, velocity, 0.1f, Mathf::Infinity, 0.02f), 1.0f);
    EXPECT_FLOAT_EQ(velocity, 0.0f);
}

TEST(Random, SeededSequencesRepeatAndRangesHold) {
    Random::InitState(42);
    float a[8];
    for (float& f : a) f = Random::Range(-1.0f, 1.0f);
    Random::InitState(42);
    for (float f : a) EXPECT_EQ(f, Random::Range(-1.0f, 1.0f));
    for (int i = 0; i < 1000; ++i) {
        const int r = Random::Range(0, 3);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 3);
        const float f = Random::Range(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 3.0f);
    }
    EXPECT_EQ(Random::Range(5, 5), 5);
}
