// A whole car per physics step: the shipped sedan template (drivetrain, four
// wheels with their ground look-up, friction and skid sound, the body, its
// sound component) driven hard on asphalt through the headless runner, for 1
// and 1,000 cars, beside Bullet's own btRaycastVehicle carrying the same sedan
// numbers (mass, chassis, wheel geometry, springs) in the same run, and the
// chassis body alone in a Bullet world, the floor under both. One frame
// is one physics step of 0.02 s. Allocations in the timed frames are counted.
// Each frame is also split in two: its physics step (every FixedUpdate and the
// world step) and the rest (input, Update, LateUpdate, sound, the null render),
// which a game running faster than its physics rate pays per frame instead.
#include "platform/app/HeadlessRunner.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicMaterial.h"
#include "support/AllocationCounter.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Input.h"
#include "vehicle/core/VehicleCoreTypes.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

constexpr float kStep = 0.02f;
constexpr float kSpacing = 14.0f; // m between cars: they never meet

engine::Vector3 Slot(int i, int n) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    return {static_cast<float>(i % side) * kSpacing, 0.0f, static_cast<float>(i / side) * kSpacing * 4.0f};
}

// Throttle pulses with the steering sawing, the same pattern for every car.
struct Pattern {
    static constexpr int kCycle = 400; // steps of one throttle and brake cycle
    float throttle = 0.0f, steer = 0.0f, brake = 0.0f;
    void At(int step) {
        const int phase = step % kCycle;
        throttle = phase < 300 ? 1.0f : 0.0f;
        brake = phase < 300 ? 0.0f : 0.6f;
        steer = (step / 60) % 2 ? 0.25f : -0.25f;
    }
};

// ---------------------------------------------------------------- ours

using Clock = std::chrono::steady_clock;

// Runs first in both the physics step and the frame's Update, and notes when
// each begins.
class StepClock : public engine::Component {
public:
    static constexpr const char* TypeNameStatic() { return "BenchStepClock"; }
    static constexpr int kExecutionOrder = std::numeric_limits<int>::min();
    Clock::time_point fixedStart, updateStart;
    bool stepped = false;
    void FixedUpdate() override {
        if (stepped) return;
        stepped = true;
        fixedStart = Clock::now();
    }
    void Update() override { updateStart = Clock::now(); }
};

struct SedanScene {
    std::unique_ptr<engine::HeadlessRunner> runner;
    std::vector<TORVA_Input*> inputs;
    StepClock* clock = nullptr;
    Pattern pattern;
    int step = 0;

    explicit SedanScene(int n) {
        engine::Log::SetEcho(false);
        engine::Assets::UnloadAll();
        RegisterVehicleCoreTypes();
        engine::HeadlessRunner::Options options;
        options.frameTime = kStep;
        options.fixedDeltaTime = kStep;
        runner = std::make_unique<engine::HeadlessRunner>(options);
        engine::SceneObject* ground = engine::SceneObject::Create("Ground");
        auto* box = ground->AddComponent<engine::BoxCollider>();
        box->SetSize({4000.0f, 1.0f, 4000.0f});
        box->SetCenter({0.0f, -0.5f, 0.0f});
        box->SetSharedMaterial(engine::Assets::Load<engine::PhysicMaterial>("materials/physics/Asphalt"));
        auto* sedan = engine::Assets::Load<engine::Template>("templates/Sedan");
        for (int i = 0; i < n && sedan; ++i) {
            engine::SceneObject* root = sedan->Instantiate(Slot(i, n) + engine::Vector3(0.0f, 0.3f, 0.0f),
                                                           engine::Quaternion::Identity());
            auto* car = root->GetComponent<TORVA_CarController>();
            // The bench is the driver: what it writes is what the root reads.
            car->Inputs()->SetEnabled(false);
            inputs.push_back(car->Inputs());
        }
        clock = engine::SceneObject::Create("Bench clock")->AddComponent<StepClock>();
        // A whole cycle: settled, shifted up and down, skidded, so every list
        // and pool has met its largest need (the most one-shot sounds alive
        // at once) before the timing starts.
        for (int i = 0; i < Pattern::kCycle; ++i) Step();
    }
    ~SedanScene() {
        runner.reset();
        engine::Assets::UnloadAll();
    }
    void Step() {
        pattern.At(step++);
        for (TORVA_Input* in : inputs) {
            in->throttleInput = pattern.throttle;
            in->brakeInput = pattern.brake;
            in->steerInput = pattern.steer;
        }
        clock->stepped = false;
        runner->Step();
    }
    double PhysicsSeconds() const { return std::chrono::duration<double>(clock->updateStart - clock->fixedStart).count(); }
};

// ---------------------------------------------------------------- btRaycastVehicle

// A Bullet world with a ground plane, and the sedan's chassis bodies in it.
struct BulletWorld {
    static constexpr float kMass = 1400.0f;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0.0f};
    std::unique_ptr<btRigidBody> ground;
    btBoxShape chassisBox{btVector3(0.88f, 0.25f, 2.25f)};
    btCompoundShape chassisShape;
    btVector3 chassisInertia;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        ground = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
        world.addRigidBody(ground.get(), 1, -1);
        chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.45f, 0.05f)), &chassisBox);
        chassisShape.calculateLocalInertia(kMass, chassisInertia);
    }
    ~BulletWorld() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeRigidBody(ground.get());
    }
    // A chassis body at `p`, awake for good, meeting the ground and not the other cars.
    btRigidBody* AddChassis(const engine::Vector3& p) {
        btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &chassisShape, chassisInertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get(), 2, 1);
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }
};

struct BulletScene : BulletWorld {
    btDefaultVehicleRaycaster raycaster{&world};
    btRaycastVehicle::btVehicleTuning tuning;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    Pattern pattern;
    int step = 0;

    // The sedan's numbers: 1,400 kg, chassis box 1.76 x 0.5 x 4.5 m centred
    // 0.45 m above the mounts' frame, wheels of 0.33 m on a 2.7 m wheelbase and
    // 1.56 m track, 0.2 m of travel on 38,000 N/m springs and 3,800 N*s/m dampers.
    explicit BulletScene(int n) {
        const float mass = kMass;
        tuning.m_suspensionStiffness = 38000.0f / mass;
        tuning.m_suspensionDamping = 3800.0f / mass;
        tuning.m_suspensionCompression = 3800.0f / mass;
        tuning.m_maxSuspensionTravelCm = 20.0f;
        tuning.m_frictionSlip = 1.0f;
        tuning.m_maxSuspensionForce = 1e5f;
        const float sag = 0.25f * mass * 9.81f / 38000.0f;
        const float restLength = 0.1f + sag;
        for (int i = 0; i < n; ++i) {
            btRigidBody* body = AddChassis(Slot(i, n) + engine::Vector3(0.0f, 0.6f, 0.0f));
            auto v = std::make_unique<btRaycastVehicle>(tuning, body, &raycaster);
            v->setCoordinateSystem(0, 1, 2);
            for (int w = 0; w < 4; ++w) {
                const float x = w % 2 == 0 ? -0.78f : 0.78f;
                const float z = w < 2 ? 1.36f : -1.34f;
                v->addWheel(btVector3(x, 0.3f, z), btVector3(0, -1, 0), btVector3(-1, 0, 0), restLength, 0.33f, tuning,
                            w < 2);
            }
            world.addVehicle(v.get());
            vehicles.push_back(std::move(v));
        }
        for (int i = 0; i < 150; ++i) Step();
    }
    ~BulletScene() {
        for (auto& v : vehicles) world.removeVehicle(v.get());
    }
    void Step() {
        pattern.At(step++);
        // 300 N*m through a middle gear to the rear wheels.
        const float force = pattern.throttle * 300.0f * 1.45f * 4.3f / 0.33f * 0.5f;
        for (auto& v : vehicles) {
            v->applyEngineForce(force, 2);
            v->applyEngineForce(force, 3);
            for (int w = 0; w < 4; ++w) v->setBrake(pattern.brake * 40.0f, w);
            v->setSteeringValue(-pattern.steer * 0.66f, 0);
            v->setSteeringValue(-pattern.steer * 0.66f, 1);
        }
        world.stepSimulation(kStep, 0, kStep);
    }
};

// ---------------------------------------------------------------- a bare body

// The floor under any car in a Bullet world: the chassis body alone, resting on
// the plane and pushed to and fro so its contacts stay live, no wheels at all.
struct BareBodyScene : BulletWorld {
    Pattern pattern;
    int step = 0;

    explicit BareBodyScene(int n) {
        for (int i = 0; i < n; ++i) AddChassis(Slot(i, n));
        for (int i = 0; i < 150; ++i) Step();
    }
    void Step() {
        pattern.At(step++);
        const btVector3 push(0.0f, 0.0f, (pattern.throttle - pattern.brake) * 6000.0f);
        for (auto& b : bodies) b->applyCentralForce(push);
        world.stepSimulation(kStep, 0, kStep);
    }
};

// ---------------------------------------------------------------- runs

void Ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SedanScene scene(n);
    // Without the template the scene would time an empty world and report it as cars.
    if (static_cast<int>(scene.inputs.size()) != n) {
        state.SkipWithError("\"templates/Sedan\" did not load: check the assets folder (TORVA_ASSETS_PATH)");
        return;
    }
    std::size_t allocations = 0;
    double physics = 0.0;
    for (auto _ : state) {
        testsupport::AllocationScope scope;
        scene.Step();
        allocations += scope.Allocations();
        physics += scene.PhysicsSeconds();
    }
    state.SetItemsProcessed(state.iterations() * n); // car steps
    state.counters["physics_us/car"] = benchmark::Counter(physics * 1e6 / static_cast<double>(state.iterations() * n));
    // Gear changes play one-shot sounds, which are made on demand.
    state.counters["allocations/step"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void Bullet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BulletScene scene(n);
    for (auto _ : state) scene.Step();
    state.SetItemsProcessed(state.iterations() * n);
}

void BareBody(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BareBodyScene scene(n);
    for (auto _ : state) scene.Step();
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(Ours)->Name("FullSedan")->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Bullet)->Name("btRaycastVehicle")->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareBody)->Name("BulletBody")->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Prints each run's time per car per physics step, side by side.
class PerCar : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0) continue;
            // With repetitions, the median stands for the run; the other
            // aggregates (mean, spread) are not times per car.
            const bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate && r.aggregate_name != "median") continue;
            if (!aggregate && r.repetitions > 1) continue;
            const std::string name = r.run_name.function_name;
            const std::string args = r.run_name.args;
            const int n = std::stoi(args);
            perCar[name][n] = r.GetAdjustedRealTime() / n;
            if (auto it = r.counters.find("physics_us/car"); it != r.counters.end()) physicsPerCar[n] = it->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nCost per car per physics step (us); ratios against btRaycastVehicle. \"bare body\" is\n"
                    "the chassis alone in a Bullet world, the floor under any car built on it.\n");
        std::printf("%8s %12s %14s %18s %10s %12s %12s\n", "cars", "whole frame", "physics step", "btRaycastVehicle",
                    "bare body", "ratio frame", "ratio step");
        for (int n : {1, 1000}) {
            const auto& o = perCar["FullSedan"];
            const auto& b = perCar["btRaycastVehicle"];
            const auto& bare = perCar["BulletBody"];
            if (!o.count(n) || !b.count(n)) continue;
            const double step = physicsPerCar.count(n) ? physicsPerCar.at(n) : 0.0;
            const double floor = bare.count(n) ? bare.at(n) : 0.0;
            std::printf("%8d %12.3f %14.3f %18.3f %10.3f %12.2f %12.2f\n", n, o.at(n), step, b.at(n), floor,
                        o.at(n) / b.at(n), step / b.at(n));
        }
    }
    std::map<std::string, std::map<int, double>> perCar;
    std::map<int, double> physicsPerCar;
};

} // namespace

// Stays on the core it starts on. Moved between cores by the scheduler (a shared
// machine does that often), the run loses its caches at each move and the same
// binary reads anywhere between 1x and 2x; every peer runs on the same core.
void StayOnThisCore() {
#ifdef __linux__
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);
#endif
}

int main(int argc, char** argv) {
    StayOnThisCore();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PerCar reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
