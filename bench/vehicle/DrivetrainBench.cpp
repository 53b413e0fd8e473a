// Cost of one vehicle's drivetrain per frame (one frame = one physics step at
// 50 Hz), on a car that keeps accelerating, shifting, braking and steering.
// Every benchmark fails when the timed frames allocate.
#include "VehicleScene.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "support/AllocationCounter.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/core/VehicleCoreTypes.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr float kStep = 0.02f;

struct Drive {
    std::unique_ptr<engine::Engine> engine;
    vehicletest::Car car;
    int frame = 0;

    Drive() {
        engine::Log::SetEcho(false);
        RegisterVehicleCoreTypes();
        engine = std::make_unique<engine::Engine>();
        engine::Time::SetFixedDeltaTime(kStep);
        vehicletest::Floor();
        car = vehicletest::BuildCar();
        for (int i = 0; i < 200; ++i) Advance(); // settled, first shifts done, every list sized
    }
    ~Drive() { engine::Log::SetEcho(true); }

    // 6 s of full throttle, then 4 s of braking, weaving gently all along.
    void SetInputs() {
        const int phase = frame % 500;
        car.input->throttleInput = phase < 300 ? 1.0f : 0.0f;
        car.input->brakeInput = phase < 300 ? 0.0f : 1.0f;
        car.input->steerInput = (frame / 50) % 2 ? 0.1f : -0.1f;
        ++frame;
    }
    void Advance() {
        SetInputs();
        engine->Frame(kStep);
    }
};

template <class F>
void Timed(benchmark::State& state, F&& frame) {
    std::size_t allocations = 0;
    for (auto _ : state) {
        testsupport::AllocationScope scope;
        frame();
        allocations += scope.Allocations();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) state.SkipWithError("the drive allocated after start-up");
}

// The whole frame: drivetrain, wheels, and the physics world step with one body.
void BM_VehicleFrame(benchmark::State& state) {
    Drive drive;
    Timed(state, [&] { drive.Advance(); });
}
BENCHMARK(BM_VehicleFrame);

// The vehicle's own work alone: every drivetrain component's physics step,
// then its frame step, in the engine's order, without the world step.
void BM_DrivetrainStepAndFrame(benchmark::State& state) {
    Drive drive;
    vehicletest::Car& c = drive.car;
    engine::Component* physicsStep[] = {c.engine, c.clutch, c.gearbox, c.differential, c.front,
                                        c.rear,   c.wheels[0], c.wheels[1], c.wheels[2], c.wheels[3]};
    engine::Component* frameStep[] = {c.controller, c.engine, c.clutch, c.gearbox, c.front, c.rear};
    engine::Time::State& time = engine::Time::Current();
    Timed(state, [&] {
        drive.SetInputs();
        time.inFixedTimeStep = true;
        for (engine::Component* component : physicsStep) component->FixedUpdate();
        time.inFixedTimeStep = false;
        for (engine::Component* component : frameStep) component->Update();
    });
    benchmark::DoNotOptimize(c.controller->engineRPM);
}
BENCHMARK(BM_DrivetrainStepAndFrame);

} // namespace
