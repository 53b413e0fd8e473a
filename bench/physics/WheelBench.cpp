// Cost per vehicle per physics step: our four-wheel rig (casts once per step, tyre
// and spin sub-stepped, static grip, bump stop) against Bullet's btRaycastVehicle
// (four rays, no sub-steps), for 1, 10, 100 and 1000 vehicles on a plane and on
// an 80,000-triangle mesh. Same chassis, masses, wheel layout, suspension and step.
// Both kinds of vehicle drive back and forth so they stay on the ground and awake.
// The plane is also run in a level of 10,000 static boxes (posts, kerbs, walls
// away from the road) that nothing touches: what a step pays for geometry that
// does not move.
// Beside them, the tyre solve of a vehicle's four wheels: side by side in one
// batch against one wheel at a time, same wheels, at both sub-step counts a car uses.
#include "platform/core/Log.h"
#include "platform/physics/FourWheelRig.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/internal/WheelModel.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 50.0f;
constexpr int kGrid = 200;         // quads per side: 80,000 triangles
constexpr float kCell = 1.2f;      // m
constexpr float kSpacing = 7.0f;   // m between vehicles
constexpr int kVehicleLayer = 8;
constexpr int kPropSide = 100;     // static boxes per side of the prop field
constexpr float kPropSpacing = 3.0f;
constexpr float kPropField = 2000.0f; // m from the vehicles along x

// Where the static props stand: a field well clear of every vehicle.
btVector3 PropPosition(int i) {
    return btVector3(kPropField + static_cast<float>(i % kPropSide) * kPropSpacing, 0.5f,
                     static_cast<float>(i / kPropSide) * kPropSpacing);
}

float GroundHeight(int x, int z) { return 0.08f * std::sin(0.37f * static_cast<float>(x)) * std::cos(0.23f * static_cast<float>(z)); }

// The mesh ground, shared by both worlds.
struct Grid {
    std::vector<engine::Vector3> vertices;
    std::vector<int> indices;
    Grid() {
        const float half = 0.5f * kGrid * kCell;
        for (int z = 0; z <= kGrid; ++z)
            for (int x = 0; x <= kGrid; ++x)
                vertices.push_back({static_cast<float>(x) * kCell - half, GroundHeight(x, z), static_cast<float>(z) * kCell - half});
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x) {
                const int a = z * (kGrid + 1) + x;
                indices.insert(indices.end(), {a, a + kGrid + 1, a + 1, a + 1, a + kGrid + 1, a + kGrid + 2});
            }
    }
};
const Grid& TheGrid() {
    static Grid g;
    return g;
}

engine::Vector3 Slot(int i, int n) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    const float x = (static_cast<float>(i % side) - 0.5f * static_cast<float>(side - 1)) * kSpacing;
    const float z = (static_cast<float>(i / side) - 0.5f * static_cast<float>(side - 1)) * kSpacing;
    return {x, 0.0f, z};
}

// Drive forward and back in turns of 2 s; same schedule for both.
float Drive(int step) { return ((step / 100) % 2 == 0) ? 1.0f : -1.0f; }

const engine::FourWheelRigSettings& Rig() {
    static engine::FourWheelRigSettings s = [] {
        engine::FourWheelRigSettings r;
        r.bodyLayer = kVehicleLayer;
        r.wheelLayer = kVehicleLayer;
        r.sleepThreshold = 0.0f; // costs of moving vehicles
        return r;
    }();
    return s;
}
constexpr float kTorque = 150.0f; // N*m per wheel

// ---------------------------------------------------------------- ours

struct OurScene {
    engine::PhysicsWorld world;
    std::vector<std::unique_ptr<engine::FourWheelRig>> rigs;
    int step = 0;

    OurScene(int n, bool mesh, int props) {
        world.IgnoreLayerCollision(kVehicleLayer, kVehicleLayer);
        engine::ColliderDesc ground;
        if (mesh) {
            auto data = std::make_shared<engine::MeshData>();
            data->vertices = TheGrid().vertices;
            data->indices = TheGrid().indices;
            ground.shape.type = engine::ShapeType::ConcaveMesh;
            ground.shape.mesh = data;
        } else {
            ground.shape.type = engine::ShapeType::Plane;
        }
        world.CreateCollider(ground, engine::Pose{});
        engine::ColliderDesc prop;
        prop.shape.type = engine::ShapeType::Box;
        for (int i = 0; i < props; ++i) {
            const btVector3 p = PropPosition(i);
            world.CreateCollider(prop, engine::Pose{{p.x(), p.y(), p.z()}, engine::Quaternion::Identity()});
        }
        for (int i = 0; i < n; ++i) {
            const engine::Vector3 p = Slot(i, n) + engine::Vector3(0, 0.55f, 0);
            rigs.push_back(std::make_unique<engine::FourWheelRig>(world, engine::Pose{p, engine::Quaternion::Identity()}, Rig()));
        }
        for (int i = 0; i < 100; ++i) Step();
    }
    void Step() {
        const float t = kTorque * Drive(step++);
        for (auto& r : rigs) r->SetMotorTorque(t);
        world.Step(kStep);
    }
};

// ---------------------------------------------------------------- btRaycastVehicle

struct BulletScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::unique_ptr<btCollisionShape> groundShape;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<float> vertices;
    std::vector<int> indices;
    std::unique_ptr<btRigidBody> ground;
    btBoxShape propShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> props;
    btBoxShape chassisBox;
    btCompoundShape chassisShape;
    btDefaultVehicleRaycaster raycaster{&world};
    btRaycastVehicle::btVehicleTuning tuning;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    int step = 0;

    BulletScene(int n, bool meshGround, int propCount) : chassisBox(btVector3(0.9f, 0.25f, 2.1f)) {
        world.setGravity(btVector3(0, -9.81f, 0));
        if (meshGround) {
            for (const engine::Vector3& v : TheGrid().vertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
            indices = TheGrid().indices;
            mesh = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                                                 static_cast<int>(vertices.size() / 3), vertices.data(), 3 * sizeof(float));
            groundShape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true);
        } else {
            groundShape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0.0f);
        }
        ground = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, groundShape.get()));
        world.addRigidBody(ground.get(), 1, -1);
        for (int i = 0; i < propCount; ++i) {
            auto prop = std::make_unique<btCollisionObject>();
            prop->setCollisionShape(&propShape);
            prop->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            prop->setWorldTransform(btTransform(btQuaternion::getIdentity(), PropPosition(i)));
            world.addCollisionObject(prop.get(), 1, -1);
            props.push_back(std::move(prop));
        }

        const engine::FourWheelRigSettings& s = Rig();
        // Same chassis: the box sits 0.3 m above the body origin, which is the centre of mass.
        chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 0)), &chassisBox);
        btVector3 inertia;
        chassisShape.calculateLocalInertia(s.mass, inertia);
        // Bullet's suspension stiffness and damping are per kilogram of chassis.
        tuning.m_suspensionStiffness = s.spring.spring / s.mass;
        tuning.m_suspensionDamping = s.spring.damper / s.mass;
        tuning.m_suspensionCompression = s.spring.damper / s.mass;
        tuning.m_maxSuspensionTravelCm = s.suspensionDistance * 100.0f;
        tuning.m_frictionSlip = s.forwardFriction.extremumValue;
        tuning.m_maxSuspensionForce = 1e5f;
        // Rest length so the static sag matches ours: a quarter of the weight on each spring.
        const float sag = 0.25f * s.mass * 9.81f / s.spring.spring;
        const float restLength = s.suspensionDistance * (1.0f - s.spring.targetPosition) + sag;
        for (int i = 0; i < n; ++i) {
            const engine::Vector3 p = Slot(i, n) + engine::Vector3(0, 0.55f, 0);
            btRigidBody::btRigidBodyConstructionInfo info(s.mass, nullptr, &chassisShape, inertia);
            auto body = std::make_unique<btRigidBody>(info);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body.get(), 2, 1); // vehicles meet the ground, not each other
            auto v = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
            v->setCoordinateSystem(0, 1, 2);
            for (int w = 0; w < 4; ++w) {
                const float x = (w % 2 == 0 ? -0.5f : 0.5f) * s.track;
                const float z = (w < 2 ? 0.5f : -0.5f) * s.wheelBase;
                v->addWheel(btVector3(x, s.mountHeight, z), btVector3(0, -1, 0), btVector3(-1, 0, 0), restLength, s.wheelRadius, tuning, w < 2);
            }
            world.addVehicle(v.get());
            bodies.push_back(std::move(body));
            vehicles.push_back(std::move(v));
        }
        for (int i = 0; i < 100; ++i) Step();
    }
    ~BulletScene() {
        for (auto& v : vehicles) world.removeVehicle(v.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& p : props) world.removeCollisionObject(p.get());
        world.removeRigidBody(ground.get());
    }
    void Step() {
        const float f = kTorque / Rig().wheelRadius * Drive(step++);
        for (auto& v : vehicles)
            for (int w = 0; w < 4; ++w) v->applyEngineForce(f, w);
        world.stepSimulation(kStep, 0, kStep);
    }
};

template <class Scene>
void Run(benchmark::State& state, bool mesh, int props = 0) {
    engine::Log::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    Scene scene(n, mesh, props);
    for (auto _ : state) scene.Step();
    state.SetItemsProcessed(state.iterations() * n); // vehicle steps
}

void Ours_Plane(benchmark::State& s) { Run<OurScene>(s, false); }
void Ours_Mesh(benchmark::State& s) { Run<OurScene>(s, true); }
void Bullet_Plane(benchmark::State& s) { Run<BulletScene>(s, false); }
void Bullet_Mesh(benchmark::State& s) { Run<BulletScene>(s, true); }
void Ours_PlaneInProps(benchmark::State& s) { Run<OurScene>(s, false, kPropSide * kPropSide); }
void Bullet_PlaneInProps(benchmark::State& s) { Run<BulletScene>(s, false, kPropSide * kPropSide); }

BENCHMARK(Ours_Plane)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Bullet_Plane)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_Mesh)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Bullet_Mesh)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_PlaneInProps)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Bullet_PlaneInProps)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- the tyre solve

constexpr int kTyreVehicles = 16;

// Four wheels each of sixteen vehicles in the states a drive passes through:
// driving off, braking, cornering and coasting, at a spread of speeds and loads.
std::vector<engine::TyreInput> TyreWheels(int substeps) {
    std::vector<engine::TyreInput> wheels;
    for (int k = 0; k < kTyreVehicles; ++k) {
        const float speed = 2.0f + 3.0f * static_cast<float>(k % 8);
        for (int w = 0; w < 4; ++w) {
            engine::TyreInput t;
            t.dt = kStep;
            t.substeps = substeps;
            t.radius = Rig().wheelRadius;
            t.inertia = 0.5f * Rig().wheelMass * t.radius * t.radius;
            t.effectiveMass = 0.25f * Rig().mass;
            t.forward = Rig().forwardFriction;
            t.sideways = Rig().sidewaysFriction;
            t.load = 0.25f * Rig().mass * 9.81f * (w < 2 ? 1.1f : 0.9f) + 40.0f * static_cast<float>(k);
            t.vx = speed;
            t.omega = speed / t.radius;
            switch (k % 4) {
            case 0: // driving off on the rear wheels
                if (w >= 2) t.motorTorque = 900.0f, t.omega *= 1.15f;
                break;
            case 1: // braking hard
                t.brakeTorque = 1500.0f, t.omega *= 0.7f;
                break;
            case 2: // cornering
                t.vy = (w % 2 == 0 ? 1.0f : 1.2f) * (k % 8 < 4 ? 1.0f : -1.0f);
                if (w >= 2) t.motorTorque = 200.0f;
                break;
            default: // coasting
                break;
            }
            wheels.push_back(t);
        }
    }
    return wheels;
}

void Tyres(benchmark::State& state, bool batch) {
    const std::vector<engine::TyreInput> in = TyreWheels(static_cast<int>(state.range(0)));
    std::vector<engine::TyreOutput> out(in.size());
    for (auto _ : state) {
        for (std::size_t v = 0; v < in.size(); v += 4) {
            if (batch)
                engine::SolveTyres(&in[v], &out[v], 4);
            else
                for (std::size_t w = v; w < v + 4; ++w) out[w] = engine::SolveTyre(in[w]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTyreVehicles); // vehicle solves
}
void Tyres_OneAtATime(benchmark::State& s) { Tyres(s, false); }
void Tyres_Batch(benchmark::State& s) { Tyres(s, true); }
// The argument is the sub-step count.
BENCHMARK(Tyres_OneAtATime)->Arg(6)->Arg(9)->Unit(benchmark::kNanosecond);
BENCHMARK(Tyres_Batch)->Arg(6)->Arg(9)->Unit(benchmark::kNanosecond);

// Collects each run's time per vehicle step so both can be printed side by side.
class SideBySide : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // With repetitions, the median stands for the run; otherwise the run itself.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            if (r.iterations == 0 && !median) continue;
            const int n = std::stoi(r.run_name.args);
            const bool tyres = r.run_name.function_name.rfind("Tyres_", 0) == 0; // the argument is sub-steps
            auto& slot = perVehicle[r.run_name.function_name];
            if (!median && medians[r.run_name.function_name].count(n)) continue;
            if (median) medians[r.run_name.function_name][n] = true;
            slot[n] = r.GetAdjustedRealTime() / (tyres ? kTyreVehicles : n); // the run's unit
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nCost per vehicle per physics step (us), ours / btRaycastVehicle:\n");
        std::printf("%-12s %8s %14s %14s %8s\n", "ground", "vehicles", "ours", "bullet", "ratio");
        for (const char* ground : {"Plane", "Mesh", "PlaneInProps"}) {
            for (int n : {1, 10, 100, 1000}) {
                const auto& o = perVehicle["Ours_" + std::string(ground)];
                const auto& b = perVehicle["Bullet_" + std::string(ground)];
                if (!o.count(n) || !b.count(n)) continue;
                std::printf("%-12s %8d %14.3f %14.3f %8.2f\n", ground, n, o.at(n), b.at(n), o.at(n) / b.at(n));
            }
        }
        const auto& single = perVehicle["Tyres_OneAtATime"];
        const auto& batch = perVehicle["Tyres_Batch"];
        if (single.empty() || batch.empty()) return;
        std::printf("\nTyre solve of a vehicle's four wheels (ns), side by side / one at a time:\n");
        std::printf("%9s %14s %14s %8s\n", "substeps", "side by side", "one at a time", "ratio");
        for (const auto& [substeps, t] : batch) {
            if (!single.count(substeps)) continue;
            std::printf("%9d %14.1f %14.1f %8.2f\n", substeps, t, single.at(substeps), t / single.at(substeps));
        }
    }
    std::map<std::string, std::map<int, double>> perVehicle;
    std::map<std::string, std::map<int, bool>> medians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
