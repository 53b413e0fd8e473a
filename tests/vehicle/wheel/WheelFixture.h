#pragma once
#include "platform/app/HeadlessRunner.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/TerrainData.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_Axles.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Input.h"
#include "vehicle/core/TORVA_SceneManager.h"
#include "vehicle/core/TORVA_WheelCollider.h"
#include "vehicle/core/VehicleCoreTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Grounds and terrains built in code, with the shipped sedan template and the
// shipped ground materials, run through the headless runner (0.02 s frames,
// one physics step each).
class WheelFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.02f;
    enum { FL = 0, FR = 1, RL = 2, RR = 3 };

    void SetUp() override { UseFrameTime(kFrame); }
    // A fresh run whose frames last `frameTime` (physics steps stay 0.02 s);
    // call before building anything.
    void UseFrameTime(float frameTime) {
        runner.reset();
        engine::Log::SetEcho(false);
        engine::Log::ClearTail();
        engine::Assets::UnloadAll();
        RegisterVehicleCoreTypes();
        engine::HeadlessRunner::Options options;
        options.frameTime = frameTime;
        options.fixedDeltaTime = kFrame;
        runner = std::make_unique<engine::HeadlessRunner>(options);
    }
    void TearDown() override {
        runner.reset();
        engine::Assets::UnloadAll();
        engine::Log::SetEcho(true);
    }

    static engine::PhysicMaterial* Material(const std::string& ground) {
        return engine::Assets::Load<engine::PhysicMaterial>("materials/physics/" + ground);
    }
    // A static slab whose top is at `top` (y), centred on (x, z).
    static engine::SceneObject* Slab(const std::string& name, const engine::Vector3& top, float width, float depth,
                                     engine::PhysicMaterial* material) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->transform().SetPosition(top);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetSize({width, 1.0f, depth});
        box->SetCenter({0.0f, -0.5f, 0.0f});
        box->SetSharedMaterial(material);
        return o;
    }
    // A flat terrain 0.2 m high whose corner is at `corner`, `size` m square,
    // with a 4 x 4 splat map of three layers; `weights(x, z, layer)` fills it.
    static engine::Terrain* FlatTerrain(const std::string& name, const engine::Vector3& corner, float size,
                                        const std::function<float(int, int, int)>& weights,
                                        engine::PhysicMaterial* material) {
        auto data = std::make_shared<engine::TerrainData>();
        EXPECT_TRUE(data->SetSize({size, 2.0f, size}));
        EXPECT_TRUE(data->SetHeights(5, std::vector<float>(25, 0.1f)));
        std::vector<float> w;
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 4; ++x)
                for (int k = 0; k < 3; ++k) w.push_back(weights(x, z, k));
        EXPECT_TRUE(data->SetAlphamaps(4, 4, 3, w));
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->transform().SetPosition(corner);
        auto* terrain = o->AddComponent<engine::Terrain>();
        terrain->SetTerrainData(data);
        o->AddComponent<engine::TerrainCollider>()->SetSharedMaterial(material);
        return terrain;
    }
    // The scene's registry; it caches the terrains over its first physics steps.
    static TORVA_SceneManager* Registry() { return TORVA_SceneManager::Instance(); }

    // A copy of the shipped sedan, its root at `position` (about 0.13 m above
    // the ground it settles on), facing +z unless turned.
    TORVA_CarController* Sedan(const engine::Vector3& position,
                               const engine::Quaternion& rotation = engine::Quaternion::Identity()) {
        auto* t = engine::Assets::Load<engine::Template>("templates/Sedan");
        EXPECT_NE(t, nullptr);
        engine::SceneObject* root = t ? t->Instantiate(position, rotation) : nullptr;
        car = root ? root->GetComponent<TORVA_CarController>() : nullptr;
        EXPECT_NE(car, nullptr);
        if (car) car->Inputs()->SetEnabled(false);
        return car;
    }
    TORVA_WheelCollider* Wheel(int i) const {
        const auto& all = car->AllWheelColliders();
        // Hierarchy order: front left, front right, rear left, rear right.
        return all[static_cast<std::size_t>(i)].Get();
    }
    engine::WheelCollider* Physical(int i) const { return Wheel(i)->WheelCollider(); }

    void Drive(float throttle, float brake, float steer = 0.0f, float handbrake = 0.0f) {
        TORVA_Input* input = car->Inputs();
        input->throttleInput = throttle;
        input->brakeInput = brake;
        input->steerInput = steer;
        input->handbrakeInput = handbrake;
    }
    void Frames(int n) { runner->Step(n); }

    std::unique_ptr<engine::HeadlessRunner> runner;
    TORVA_CarController* car = nullptr;
};
