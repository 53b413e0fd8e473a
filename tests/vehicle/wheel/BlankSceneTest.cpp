// The shipped sedan in the shipped Blank scene, driven headless: what a driver
// would check on a test ground.
#include "SceneFixture.h"

#include "platform/math/Quaternion.h"
#include "platform/math/Random.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <vector>

namespace {

class BlankSceneTest : public SceneFixture {
protected:
    void SetUp() override {
        LoadScene("Blank");
        RunFor(1.0f); // settled on its springs
    }
    engine::Vector3 Position() const { return car->transform().position(); }
    // Full throttle until `kmh`; the seconds it took, or -1.
    float AccelerateTo(float kmh, float limit = 20.0f) {
        Drive(1.0f, 0.0f);
        float t = 0.0f;
        RunFor(limit, [&] {
            t += runner->options().frameTime;
            return car->speed < kmh;
        });
        return car->speed >= kmh ? t : -1.0f;
    }
};

bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

TEST_F(BlankSceneTest, AStandingStartShiftsUpThroughTheGearsAndPasses100InAPlausibleTime) {
    std::vector<int> gears{car->currentGear};
    Drive(1.0f, 0.0f);
    float t = 0.0f;
    float t100 = -1.0f;
    RunFor(20.0f, [&] {
        t += kFrame;
        if (car->currentGear != gears.back()) gears.push_back(car->currentGear);
        if (t100 < 0.0f && car->speed >= 100.0f) t100 = t;
        return car->speed < 120.0f;
    });
    // 300 N*m and 1,400 kg: a brisk family saloon, traction-limited off the line.
    EXPECT_GE(t100, 5.0f);
    EXPECT_LE(t100, 12.0f);
    ASSERT_GE(gears.size(), 3u); // at least first, second and third
    for (std::size_t i = 1; i < gears.size(); ++i) EXPECT_EQ(gears[i], gears[i - 1] + 1) << "shift " << i;
    EXPECT_EQ(gears.front(), 0);
}

TEST_F(BlankSceneTest, FullBrakingFrom100StopsWithinARealisticDistance) {
    ASSERT_GT(AccelerateTo(100.0f), 0.0f);
    const engine::Vector3 start = Position();
    Drive(0.0f, 1.0f);
    RunFor(10.0f, [&] { return car->speed > 0.5f; });
    const float distance = (Position() - start).Magnitude();
    EXPECT_GE(distance, 35.0f);
    EXPECT_LE(distance, 55.0f);
    // Straight: the car stopped where it was heading.
    EXPECT_LT(std::fabs(Position().x - start.x), 1.0f);
}

TEST_F(BlankSceneTest, ASteadyTurnAtConstantSpeedHoldsItsRadius) {
    // A driver holding 40 km/h on a fixed steering input.
    const float target = 40.0f;
    auto hold = [&](float steer) {
        const float error = target - car->speed;
        Drive(std::clamp(0.25f + 0.15f * error, 0.0f, 1.0f), error < -3.0f ? 0.3f : 0.0f, steer);
        return true;
    };
    RunFor(8.0f, [&] { return hold(0.0f); });
    RunFor(8.0f, [&] { return hold(0.2f); }); // into the turn, settled
    std::vector<float> radii;
    float minSpeed = 1e9f, maxSpeed = -1e9f;
    RunFor(10.0f, [&] {
        hold(0.2f);
        const engine::Vector3 v = body->velocity();
        const float yawRate = body->angularVelocity().y;
        radii.push_back(std::sqrt(v.x * v.x + v.z * v.z) / std::fabs(yawRate));
        minSpeed = std::min(minSpeed, car->speed);
        maxSpeed = std::max(maxSpeed, car->speed);
        return true;
    });
    float mean = 0.0f;
    for (float r : radii) mean += r;
    mean /= static_cast<float>(radii.size());
    float spread = 0.0f;
    for (float r : radii) spread = std::max(spread, std::fabs(r - mean));
    EXPECT_GT(mean, 8.0f);
    EXPECT_LT(mean, 60.0f);
    EXPECT_LT(spread, 0.05f * mean) << "mean radius " << mean;
    EXPECT_GT(minSpeed, target - 3.0f);
    EXPECT_LT(maxSpeed, target + 3.0f);
    EXPECT_GT(std::fabs(body->angularVelocity().y), 0.2f); // it is turning
}

TEST_F(BlankSceneTest, WheelsReportTheGroundTheyStandOn) {
    struct Case {
        const char* name;
        engine::Vector3 at;
        int index;
    };
    // The terrain's corner is at (60, 60), its texels 5 m: gravel by the
    // corner (layer 2), sand along the near edge (layer 1), grass beyond (layer 0).
    const Case cases[] = {{"asphalt", {0.0f, 0.3f, -100.0f}, 0},
                          {"grass patch", {-20.0f, 0.35f, 0.0f}, 1},
                          {"sand patch", {-20.0f, 0.35f, 20.0f}, 2},
                          {"gravel patch", {-20.0f, 0.35f, 40.0f}, 3},
                          {"terrain gravel layer", {72.0f, 0.35f, 70.0f}, 3},
                          {"terrain sand layer", {112.0f, 0.35f, 70.0f}, 2},
                          {"terrain grass layer", {72.0f, 0.6f, 115.0f}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(c.at, engine::Quaternion::Identity());
        Drive(0.0f, 1.0f);
        RunFor(1.0f);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(Wheel(i)->isGrounded);
            EXPECT_EQ(Wheel(i)->groundIndex, c.index);
        }
    }
}

TEST_F(BlankSceneTest, WithTheHandbrakeOnItDoesNotCreepOnTheSlope) {
    // The 15% grade rises along +z from (-50, 0, -20); face up it and down it.
    const float grade = std::atan(0.15f) * 180.0f / 3.14159265f;
    struct Case {
        const char* name;
        engine::Quaternion rotation;
    };
    const Case cases[] = {{"facing uphill", engine::Quaternion::Euler(-grade, 0.0f, 0.0f)},
                          {"facing downhill", engine::Quaternion::Euler(grade, 180.0f, 0.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place({-50.0f, 3.0f + 0.35f, 0.0f}, c.rotation);
        Drive(0.0f, 0.0f, 0.0f, 1.0f);
        RunFor(3.0f);
        ASSERT_TRUE(car->IsGrounded());
        const engine::Vector3 held = Position();
        RunFor(10.0f);
        EXPECT_LT((Position() - held).Magnitude(), 0.02f);
        EXPECT_LT(body->velocity().Magnitude(), 0.01f);
    }
}

TEST_F(BlankSceneTest, ThirtySecondsOfAggressiveDrivingLeaveNoNaN) {
    engine::Random::InitState(11);
    int bad = 0;
    float steer = 0.0f, throttle = 1.0f, brake = 0.0f, handbrake = 0.0f;
    int frame = 0;
    RunFor(30.0f, [&] {
        // A new whim every quarter second: flat out, slammed brakes, full lock, handbrake turns.
        if (frame++ % 12 == 0) {
            steer = engine::Random::Range(-1.0f, 1.0f) > 0.0f ? 1.0f : -1.0f;
            const float mood = engine::Random::Value();
            throttle = mood < 0.6f ? 1.0f : 0.0f;
            brake = mood >= 0.6f && mood < 0.8f ? 1.0f : 0.0f;
            handbrake = mood >= 0.8f ? 1.0f : 0.0f;
        }
        Drive(throttle, brake, steer, handbrake);
        bool ok = Finite(Position()) && Finite(body->velocity()) && Finite(body->angularVelocity()) &&
                  std::isfinite(car->engineRPM) && std::isfinite(car->speed) &&
                  std::isfinite(car->producedEngineTorque) && std::isfinite(car->producedDifferentialTorque);
        for (int i = 0; i < 4; ++i) {
            const TORVA_WheelCollider& w = *Wheel(i);
            ok = ok && std::isfinite(w.totalSlip) && std::isfinite(w.wheelSlipAmountForward) &&
                 std::isfinite(w.wheelSlipAmountSideways) && std::isfinite(w.bumpForce) &&
                 std::isfinite(w.wheelRotation) && std::isfinite(w.WheelCollider()->rpm()) &&
                 std::isfinite(w.WheelCollider()->motorTorque()) && Finite(w.wheelModel->transform().position());
        }
        if (!ok) ++bad;
        return bad == 0;
    });
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

TEST_F(BlankSceneTest, DrivingAllocatesNothingOnceRunning) {
    // Along the open south edge of the ground, heading west, clear of every patch.
    Place({150.0f, 0.3f, -170.0f}, engine::Quaternion::Euler(0.0f, -90.0f, 0.0f));
    RunFor(1.0f);
    // Warmed up: through the first gears, skidding once, every list sized.
    ASSERT_GT(AccelerateTo(70.0f), 0.0f);
    Drive(0.0f, 0.0f, 0.0f, 1.0f);
    RunFor(1.0f);
    Drive(0.5f, 0.0f);
    RunFor(2.0f);
    // Held in its gear: a gear change plays a new one-shot sound, made on demand.
    car->Gearbox()->transmissionType = TORVA_Gearbox::TransmissionType::Manual;
    const int gear = car->currentGear;
    std::size_t allocations = 0;
    {
        testsupport::AllocationScope scope;
        int frame = 0;
        RunFor(5.0f, [&] {
            ++frame;
            // Weaving on part throttle, then a handbrake slide: the tyres' grip,
            // slip, skid sound and visual wheels all change every frame.
            const bool slide = frame > 150 && frame < 180;
            Drive(slide ? 0.0f : 0.45f, 0.0f, (frame / 25) % 2 ? 0.3f : -0.3f, slide ? 1.0f : 0.0f);
            return true;
        });
        allocations = scope.Allocations();
    }
    ASSERT_EQ(car->currentGear, gear);
    EXPECT_EQ(allocations, 0u);
}
