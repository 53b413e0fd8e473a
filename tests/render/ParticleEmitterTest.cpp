/*
 * Drives particle emitters by hand with fixed time steps and checks how many particles live, where
 * they are and what quads they produce. The fixture's emitter starts with no emission over time,
 * long-lived particles and a fixed seed, so a test switches on just the source it studies and can
 * predict the count. An emitter must be told to Play before Simulate or Emit is used, and
 * BuildQuads then writes four vertices per particle into a buffer owned by the test. Quality
 * settings and the live particle total are shared between emitters, which is why the settings are
 * reset before a test.
 */
#include "AllocationCounter.h"

#include "platform/core/Log.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/render/QualitySettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace engine;

namespace {

class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests raise or lower the particle budget, and the setting would otherwise carry
        // over into the next test.
        QualitySettings::Reset();
        // Ten seconds outlasts the runs that keep this value, so no particle dies and the live
        // count equals the number emitted.
        e.main.startLifetime = {10, 10};
        e.main.randomSeed = 7;
        e.emission.rateOverTime = 0;
    }
    void Run(float seconds, float step = 0.1f, Vector3 from = Vector3::Zero(), Vector3 velocity = Vector3::Zero()) {
        // Adding a half rounds to the nearest whole step. A quotient that lands just under 8 would
        // otherwise be cut to 7.
        const int n = static_cast<int>(seconds / step + 0.5f);
        for (int i = 0; i < n; ++i) {
            // The position moves before the step, so the last step ends at the full distance. It
            // is a local copy, and a later Run starts again from its own argument.
            from += velocity * step;
            e.Simulate(step, from, Quaternion::Identity());
        }
    }
    ParticleEmitter e;
};

TEST_F(Particles, RateOverTimeEmitsThatManyPerSecond) {
    e.emission.rateOverTime = 10;
    e.Play();
    Run(2.0f);
    EXPECT_NEAR(e.particleCount(), 20, 1);
}

TEST_F(Particles, RateOverDistanceFollowsMovementNotTime) {
    e.emission.rateOverDistance = 2; // per metre
    e.Play();
    Run(1.0f);
    EXPECT_EQ(e.particleCount(), 0); // standing still
    // Five metres per second for one second, at two particles per metre, gives 10.
    Run(1.0f, 0.1f, Vector3::Zero(), Vector3(5, 0, 0));
    EXPECT_NEAR(e.particleCount(), 10, 1);
}

TEST_F(Particles, BurstsFireAtTheirTimesAndRepeatWithTheLoop) {
    e.main.duration = 1.0f;
    // The second burst emits 5 particles at 0.5 s and 5 more 0.2 s later. That makes 30 at the
    // start, 40 by 0.8 s, and 70 by 1.1 s, when the loop has restarted at 1.0 s and the first
    // burst has fired again.
    e.emission.bursts = {{0.0f, 30, 1, 0.01f}, {0.5f, 5, 2, 0.2f}};
    e.Play();
    // A step of zero length must still fire a burst that is due at time zero.
    e.Simulate(0.0f, Vector3::Zero(), Quaternion::Identity());
    EXPECT_EQ(e.particleCount(), 30);
    Run(0.8f);
    EXPECT_EQ(e.particleCount(), 40);
    Run(0.3f); // into the second loop: the first burst again
    EXPECT_EQ(e.particleCount(), 70);
}

TEST_F(Particles, OneShotEndsAfterItsDurationAndTheLastParticle) {
    e.main.looping = false;
    e.main.duration = 0.5f;
    e.main.startLifetime = {1, 1};
    e.emission.rateOverTime = 20;
    e.Play();
    Run(0.5f);
    EXPECT_FALSE(e.isEmitting());
    // Emission is over, but particles born just before the end have up to a second left. The
    // emitter counts as playing until the last of them is gone, hence the further 1.1 s.
    EXPECT_TRUE(e.isPlaying());
    Run(1.1f);
    EXPECT_EQ(e.particleCount(), 0);
    EXPECT_FALSE(e.isPlaying());
}

TEST_F(Particles, StopLetsParticlesFinishUnlessCleared) {
    e.main.startLifetime = {1, 1};
    e.emission.rateOverTime = 50;
    e.Play();
    Run(0.5f);
    const int alive = e.particleCount();
    ASSERT_GT(alive, 0);
    e.Stop();
    EXPECT_FALSE(e.isEmitting());
    EXPECT_TRUE(e.isPlaying());
    Run(0.2f);
    EXPECT_GT(e.particleCount(), 0);
    EXPECT_LE(e.particleCount(), alive);
    Run(1.0f);
    EXPECT_EQ(e.particleCount(), 0);
    EXPECT_FALSE(e.isPlaying());

    // The same emitter can be started again after it has finished. This time Stop(true) removes
    // the particles at once, so playing ends without another step.
    e.Play();
    Run(0.5f);
    e.Stop(true);
    EXPECT_EQ(e.particleCount(), 0);
    EXPECT_FALSE(e.isPlaying());
}

TEST_F(Particles, SwitchingEmissionOffStopsNewParticlesOnly) {
    e.emission.rateOverTime = 10;
    e.Play();
    Run(1.0f);
    const int n = e.particleCount();
    e.emission.enabled = false;
    Run(1.0f);
    // The particles live for 10 s, so an unchanged count means that none were added and none were
    // removed.
    EXPECT_EQ(e.particleCount(), n);
    EXPECT_TRUE(e.isPlaying());
    // Switched back on, the still playing emitter carries on without a new Play.
    e.emission.enabled = true;
    Run(1.0f);
    EXPECT_NEAR(e.particleCount(), n + 10, 1);
}

TEST_F(Particles, RateMultiplierScalesBothRatesButNotBursts) {
    struct Case {
        const char* name;
        float multiplier;
        int overTwoSeconds; // at 10 per second
        int overFiveMetres; // at 2 per metre
    };
    const Case cases[] = {
        {"as authored", 1.0f, 20, 10},
        {"an impulse twice the reference", 2.0f, 40, 20},
        {"half", 0.5f, 10, 5},
        {"none", 0.0f, 0, 0},
        {"negative reads as none", -3.0f, 0, 0},
        {"absurd impact fills the emitter and no more", 1e30f, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies keep the cases apart: the fixture's emitter is not played until the loop is
        // over.
        ParticleEmitter timed = e;
        timed.main.maxParticles = 100;
        timed.emission.rateOverTime = 10;
        timed.emission.rateMultiplier = c.multiplier;
        timed.Play();
        // Twenty steps of 0.1 s make the two seconds, so a multiplier of 2 gives 10 x 2 x 2 = 40.
        for (int i = 0; i < 20; ++i) timed.Simulate(0.1f, Vector3::Zero(), Quaternion::Identity());
        EXPECT_NEAR(timed.particleCount(), c.overTwoSeconds, 1);

        ParticleEmitter moved = e;
        moved.main.maxParticles = 100;
        moved.emission.rateOverDistance = 2;
        moved.emission.rateMultiplier = c.multiplier;
        moved.Play();
        // Eleven calls but ten moves: the first one sets the starting point at the origin, and the
        // rest cover 0.5 m each, five metres in all.
        for (int i = 0; i <= 10; ++i) moved.Simulate(0.1f, Vector3(0.5f * i, 0, 0), Quaternion::Identity());
        EXPECT_NEAR(moved.particleCount(), c.overFiveMetres, 1);
    }

    e.emission.rateMultiplier = 0.0f;
    e.emission.bursts = {{0.0f, 30, 1, 0.01f}};
    e.Play();
    e.Simulate(0.0f, Vector3::Zero(), Quaternion::Identity());
    // With the multiplier at zero both rates stop, yet the burst still delivers its full 30.
    EXPECT_EQ(e.particleCount(), 30);
}

TEST_F(Particles, StartValuesChangedWhilePlayingShapeOnlyLaterParticles) {
    e.shape.shape = ParticleEmitter::Shape::Point;
    e.main.startColor = Color::Red();
    e.main.startSize = 1.0f;
    e.main.startSpeed = 1.0f;
    e.Play();
    e.Emit(3);
    // As an exhaust does from the throttle every frame.
    e.main.startColor = Color::Blue();
    e.main.startSize = 3.0f;
    e.main.startSpeed = 4.0f;
    e.Emit(2);
    e.Simulate(1.0f, Vector3::Zero(), Quaternion::Identity());
    std::vector<ParticleVertex> q(20);
    ASSERT_EQ(e.BuildQuads(Vector3::Right(), Vector3::Up(), q.data(), 5), 5);
    // Quads come out in the order of emission, so the first three belong to the red, small, slow
    // particles and the last two to the changed ones.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i < 3 ? "emitted before the change" : "emitted after it");
        const bool later = i >= 3;
        const ParticleVertex& lo = q[i * 4];
        // Corners 0 and 3 lie diagonally opposite. With the camera's right along x, their
        // difference in x is the full width.
        const ParticleVertex& hi = q[i * 4 + 3];
        EXPECT_FLOAT_EQ(lo.r, later ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(lo.b, later ? 1.0f : 0.0f);
        EXPECT_NEAR(hi.x - lo.x, later ? 3.0f : 1.0f, 1e-5f); // quad width = size
        EXPECT_NEAR(lo.z, later ? 4.0f : 1.0f, 1e-5f);         // one second at the start speed along +z
    }
}

TEST_F(Particles, BudgetCapsAllEmittersTogether) {
    QualitySettings::Mutable().particleBudget = 50;
    // Emitters elsewhere in the process may already hold particles. They use up the same budget,
    // so they are subtracted: the second emitter gets 50 - 40 - before.
    const int before = ParticleEmitter::LiveParticles();
    ParticleEmitter other = e;
    e.Play();
    other.Play();
    e.Emit(40);
    other.Emit(40);
    EXPECT_EQ(e.particleCount(), 40);
    EXPECT_EQ(other.particleCount(), 10 - before);
    EXPECT_EQ(ParticleEmitter::LiveParticles(), 50);
    e.Clear();
    EXPECT_EQ(ParticleEmitter::LiveParticles(), other.particleCount() + before);
}

TEST_F(Particles, WorldParticlesStayBehindLocalOnesFollow) {
    e.main.startSpeed = {0, 0};
    e.main.startSize = {0.1f, 0.1f};
    e.shape.shape = ParticleEmitter::Shape::Point;
    // Copied before the space is changed to World, so this one keeps the default local space.
    ParticleEmitter local = e;
    e.main.simulationSpace = ParticleEmitter::SimulationSpace::World;
    for (ParticleEmitter* p : {&e, &local}) {
        p->Play();
        // Places the emitter at the origin before the particles are born. The next step moves it
        // to x = 10, which the local particles follow and the world ones do not.
        p->Simulate(0.0f, Vector3::Zero(), Quaternion::Identity());
        p->Emit(5);
        p->Simulate(0.1f, Vector3(10, 0, 0), Quaternion::Identity());
    }
    EXPECT_NEAR(e.bounds().center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(local.bounds().center.x, 10.0f, 1e-4f);
}

TEST_F(Particles, QuadsFaceTheCameraAndFadeOverLife) {
    e.main.startSpeed = {0, 0};
    e.main.startLifetime = {2, 2};
    e.main.startColor = Color(1, 0.5f, 0, 1);
    e.shape.shape = ParticleEmitter::Shape::Point;
    e.colorOverLifetime.enabled = true;
    e.colorOverLifetime.keys = {{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}};
    e.Play();
    e.Emit(1);
    e.Simulate(1.0f, Vector3::Zero(), Quaternion::Identity()); // half its life
    const Vector3 right = Vector3(1, 0, 1).Normalized(), up = Vector3::Up();
    ParticleVertex v[4];
    ASSERT_EQ(e.BuildQuads(right, up, v, 1), 1);
    const Vector3 forward = Vector3::Cross(right, up);
    for (const ParticleVertex& q : v) {
        EXPECT_NEAR(Vector3::Dot(Vector3(q.x, q.y, q.z), forward), 0.0f, 1e-5f);
        // One second of a two-second life is the midpoint between the alpha keys 1 and 0. Green
        // stays at the start colour's 0.5, since the keys multiply it by 1.
        EXPECT_NEAR(q.a, 0.5f, 1e-4f);
        EXPECT_NEAR(q.g, 0.5f, 1e-4f);
    }
    // The diagonal of a quad with the default size of 1.
    EXPECT_NEAR(Vector3::Distance(Vector3(v[0].x, v[0].y, v[0].z), Vector3(v[3].x, v[3].y, v[3].z)), std::sqrt(2.0f), 1e-4f);
}

TEST_F(Particles, StartColourIsExactUnlessARandomBlendIsAsked) {
    e.main.startColor = Color(0.2f, 0.4f, 0.6f, 1);
    e.Play();
    e.Emit(20);
    std::vector<ParticleVertex> q(80);
    ASSERT_EQ(e.BuildQuads(Vector3::Right(), Vector3::Up(), q.data(), 20), 20);
    for (const ParticleVertex& v : q) ASSERT_FLOAT_EQ(v.b, 0.6f);

    e.Clear();
    e.main.randomStartColor = true;
    e.main.startColorMax = Color(0.2f, 0.4f, 1.0f, 1);
    e.Emit(20);
    ASSERT_EQ(e.BuildQuads(Vector3::Right(), Vector3::Up(), q.data(), 20), 20);
    float lo = 1, hi = 0;
    for (const ParticleVertex& v : q) {
        lo = std::min(lo, v.b);
        hi = std::max(hi, v.b);
    }
    EXPECT_GE(lo, 0.6f);
    EXPECT_LE(hi, 1.0f);
    // Bounds alone would also hold for a constant colour, so the spread shows that the particles
    // really differ.
    EXPECT_GT(hi - lo, 0.1f);
}

TEST_F(Particles, AbsurdMaxParticlesIsClampedWithOneLine) {
    Log::SetEcho(false);
    Log::ClearTail();
    // The budget is raised well above the emitter's own limit, so that limit is what stops the
    // emission below.
    QualitySettings::Mutable().particleBudget = 1000000;
    e.main.maxParticles = 50000000;
    e.Play();
    e.Stop();
    // Starting a second time must not report the same bad value again.
    e.Play();
    e.Emit(ParticleEmitter::MaxParticlesPerEmitter + 10);
    EXPECT_EQ(e.particleCount(), ParticleEmitter::MaxParticlesPerEmitter);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("maxParticles 50000000"));
    Log::SetEcho(true);
}

TEST_F(Particles, SameSeedSameParticles) {
    e.main.startSpeed = {1, 5};
    e.shape.shape = ParticleEmitter::Shape::Sphere;
    e.emission.rateOverTime = 30;
    // The copy carries the same seed and settings, and both are then moved along the same path.
    ParticleEmitter twin = e;
    std::vector<ParticleVertex> a(400), b(400);
    for (ParticleEmitter* p : {&e, &twin}) {
        p->Play();
        for (int i = 0; i < 20; ++i) p->Simulate(1.0f / 60, Vector3(i * 0.1f, 0, 0), Quaternion::Euler(0, i * 3.0f, 0));
    }
    const int na = e.BuildQuads(Vector3::Right(), Vector3::Up(), a.data(), 100);
    const int nb = twin.BuildQuads(Vector3::Right(), Vector3::Up(), b.data(), 100);
    ASSERT_EQ(na, nb);
    ASSERT_GT(na, 0);
    // Compared exactly, without a tolerance, because equal seeds and equal steps must repeat the
    // same arithmetic.
    for (int i = 0; i < na * 4; ++i) ASSERT_EQ(a[i].x, b[i].x);
}

TEST_F(Particles, SimulatingAndBuildingAllocateNothingOnceStarted) {
    e.emission.rateOverTime = 500;
    e.main.startLifetime = {0.5f, 1};
    e.Play();
    std::vector<ParticleVertex> quads(4 * 1000);
    // One second is the longest lifetime, so by now births and deaths balance and the buffers have
    // reached their working size. Only then does the counting start.
    Run(1.0f, 1.0f / 60);
    testsupport::AllocationScope scope;
    for (int i = 0; i < 120; ++i) {
        e.Simulate(1.0f / 60, Vector3(i * 0.05f, 0, 0), Quaternion::Identity());
        e.BuildQuads(Vector3::Right(), Vector3::Up(), quads.data(), 1000);
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
