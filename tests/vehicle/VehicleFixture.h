#pragma once
#include "VehicleScene.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/core/VehicleCoreTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A real engine with a vehicle tree built by hand, ticked frame by frame. The
// physics step is 0.02 s and a frame is one physics step unless a test says
// otherwise.
class VehicleFixture : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Log::ClearTail();
        engine::Assets::UnloadAll();
        RegisterVehicleCoreTypes();
        engineHolder = std::make_unique<engine::Engine>();
        engine::Time::SetFixedDeltaTime(kStep);
        // Presets retune every vehicle a step after it is enabled; tests of the
        // stages want their own defaults, and the preset tests switch them on.
        if (TORVA_Settings* settings = TORVA_Settings::Instance()) settings->overrideBehavior = false;
        // Tests count their own log lines only.
        engine::Log::ClearTail();
    }
    void TearDown() override {
        engineHolder.reset();
        engine::Assets::UnloadAll();
        engine::Log::SetEcho(true);
    }

    static engine::SceneObject* Child(engine::SceneObject* parent, const std::string& name,
                                      const engine::Vector3& localPosition = {}) {
        return vehicletest::Child(parent, name, localPosition);
    }
    template <class T>
    static T* AddChild(engine::SceneObject* parent, const std::string& name, const engine::Vector3& localPosition = {}) {
        return vehicletest::AddChild<T>(parent, name, localPosition);
    }
    using Car = vehicletest::Car;
    using CarOptions = vehicletest::CarOptions;
    static engine::SceneObject* Floor() { return vehicletest::Floor(); }
    static Car BuildCar(CarOptions options = {}) { return vehicletest::BuildCar(options); }

    void Frame(int frames = 1, float dt = kStep) {
        for (int i = 0; i < frames; ++i) engineHolder->Frame(dt);
    }
    // A frame without a physics step: only the per-frame work runs.
    void FrameWithoutPhysics(float dt = 0.001f) {
        engine::Time::Current().accumulator = 0.0f;
        engineHolder->Frame(dt);
    }

    std::unique_ptr<engine::Engine> engineHolder;
};
