// One drive of a whole vehicle on a real body: idle, pull-away on the automatic
// clutch, up-shifts at the threshold, down-shifts while braking, reverse and park.
#include "VehicleFixture.h"

#include "support/AllocationCounter.h"

#include <cmath>
#include <vector>

namespace {

class DriveTest : public VehicleFixture {
protected:
    void SetUp() override {
        VehicleFixture::SetUp();
        Floor();
        car = BuildCar();
    }
    // Runs frames while `each` returns true, at most `seconds` of them.
    template <class F>
    int DriveFor(float seconds, F&& each) {
        const int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            Frame();
            if (!each()) return i + 1;
        }
        return frames;
    }
    Car car;
};

struct Shift {
    int from, to;
    float rpm, speed, target;
};

} // namespace

TEST_F(DriveTest, IdlePullAwayShiftsBrakingReverseAndPark) {
    TORVA_CarController& c = *car.controller;
    TORVA_Gearbox& g = *car.gearbox;

    // Idle: the engine holds itself above idle speed with the clutch out.
    DriveFor(2.0f, [] { return true; });
    EXPECT_GT(c.engineRPM, 750.0f);
    EXPECT_LT(c.engineRPM, 1000.0f);
    EXPECT_EQ(car.clutch->clutchInput, 1.0f);
    EXPECT_NEAR(c.speed, 0.0f, 0.5f);
    EXPECT_TRUE(c.IsGrounded());
    EXPECT_EQ(g.currentGear, 0);

    // Pull away: the clutch comes in as the engine passes its engage speed.
    car.input->throttleInput = 1.0f;
    bool engaged = false;
    DriveFor(3.0f, [&] {
        engaged = car.clutch->clutchInput == 0.0f;
        return !engaged;
    });
    ASSERT_TRUE(engaged);
    EXPECT_GT(c.engineRPM, car.clutch->engageRPM);
    EXPECT_GT(c.speed, 0.5f);

    // Up-shifts, each at the engine's up-shift speed and the gear's target speed.
    std::vector<Shift> shifts;
    bool wasShifting = false;
    int lastGear = g.currentGear;
    DriveFor(20.0f, [&] {
        if (g.shiftingNow && !wasShifting) {
            const float target = g.targetSpeeds[static_cast<std::size_t>(lastGear)];
            // The gearbox decided on the snapshot of the frame before this one's.
            shifts.push_back({lastGear, -1, c.engineRPM, c.speed, target});
        }
        if (!g.shiftingNow && wasShifting) shifts.back().to = g.currentGear;
        wasShifting = g.shiftingNow;
        lastGear = g.currentGear;
        return c.speed < 120.0f;
    });
    ASSERT_GE(shifts.size(), 2u);
    for (const Shift& s : shifts) {
        SCOPED_TRACE(::testing::Message() << s.from << " -> " << s.to);
        EXPECT_EQ(s.to, s.from + 1);
        EXPECT_GE(s.rpm, g.shiftUpRPM - 300.0f);
        EXPECT_GE(s.speed, s.target - 1.0f);
    }
    EXPECT_GT(c.maximumSpeed, 200.0f);
    const int topGear = g.currentGear;

    // Coasting, the wheels roll with the road: their speed matches the body's.
    car.input->throttleInput = 0.0f;
    DriveFor(1.0f, [] { return true; });
    EXPECT_NEAR(c.wheelRPM2Speed, c.speed, c.speed * 0.05f);
    EXPECT_GE(topGear, 2);

    // Braking: down-shifts as the engine slows, and the car comes to a stop.
    car.input->throttleInput = 0.0f;
    car.input->brakeInput = 1.0f;
    int lowest = topGear;
    bool downShifted = false;
    DriveFor(15.0f, [&] {
        if (g.currentGear < lowest) {
            downShifted = true;
            EXPECT_LE(c.engineRPM, g.shiftDownRPM + 1500.0f);
        }
        lowest = std::min(lowest, g.currentGear);
        return std::fabs(c.speed) > 0.3f;
    });
    EXPECT_TRUE(downShifted);
    EXPECT_LT(lowest, topGear);
    EXPECT_LT(std::fabs(c.speed), 0.5f);

    // Reverse at a standstill; the throttle now drives the car backwards.
    car.input->brakeInput = 0.0f;
    DriveFor(1.0f, [] { return true; });
    g.ShiftReverse();
    DriveFor(1.0f, [&] { return g.shiftingNow; });
    ASSERT_TRUE(g.reverseGearEngaged);
    car.input->throttleInput = 0.6f;
    DriveFor(3.0f, [&] { return c.speed > -8.0f; });
    EXPECT_EQ(c.direction, -1);
    EXPECT_LT(c.speed, -5.0f);

    // Park: whatever the pedals say, the car stops and stays.
    car.input->throttleInput = 1.0f;
    g.transmissionType = TORVA_Gearbox::TransmissionType::Automatic_DNRP;
    g.automaticGearSelector = TORVA_Gearbox::SemiAutomaticDNRPGear::P;
    DriveFor(3.0f, [] { return true; });
    EXPECT_EQ(g.gearInput, 0.0f);
    EXPECT_EQ(car.differential->producedTorqueAsNM, 0.0f);
    const engine::Vector3 parked = car.root->transform().position();
    DriveFor(2.0f, [] { return true; });
    EXPECT_LT((car.root->transform().position() - parked).Magnitude(), 0.02f);
    EXPECT_LT(std::fabs(c.speed), 0.1f);
    EXPECT_GT(c.engineRPM, 1000.0f); // revving freely, disconnected from the wheels
}

TEST_F(DriveTest, DrivingAllocatesNothingOnceRunning) {
    car.input->throttleInput = 1.0f;
    DriveFor(4.0f, [] { return true; }); // warmed up: first shift done, every list sized
    int shiftsCounted = 0;
    int gear = car.gearbox->currentGear;
    std::size_t allocations = 0;
    {
        testsupport::AllocationScope scope;
        for (int i = 0; i < 1200; ++i) {
            if (i == 700) {
                car.input->throttleInput = 0.0f;
                car.input->brakeInput = 1.0f;
            }
            car.input->steerInput = (i / 50) % 2 ? 0.1f : -0.1f;
            Frame();
            if (car.gearbox->currentGear != gear) ++shiftsCounted;
            gear = car.gearbox->currentGear;
        }
        allocations = scope.Allocations();
    }
    EXPECT_GE(shiftsCounted, 3); // up-shifts and braking down-shifts inside the counted frames
    EXPECT_EQ(allocations, 0u);
}
