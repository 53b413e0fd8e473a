#pragma once
#include "platform/app/HeadlessRunner.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/camera/VehicleCameraTypes.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_Axles.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Clutch.h"
#include "vehicle/core/TORVA_Differential.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_Input.h"
#include "vehicle/core/TORVA_WheelCollider.h"
#include "vehicle/core/VehicleCoreTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A shipped scene run through the headless runner with the sedan in it, driven
// by writing its input component's outputs, as the player's shaped inputs.
class SceneFixture : public ::testing::Test {
protected:
    // Seconds of game time per frame: one physics step of 0.02 s each.
    static constexpr float kFrame = 0.02f;

    void LoadScene(const std::string& name, float frameTime = kFrame) {
        engine::Log::SetEcho(false);
        engine::Log::ClearTail();
        engine::Assets::UnloadAll();
        RegisterVehicleCoreTypes();
        RegisterVehicleCameraTypes(); // the scene holds the camera rig
        engine::HeadlessRunner::Options options;
        options.frameTime = frameTime;
        options.fixedDeltaTime = 0.02f;
        runner = std::make_unique<engine::HeadlessRunner>(options);
        ASSERT_TRUE(engine::SceneManager::LoadScene(name));
        car = runner->scene().FindFirstActive<TORVA_CarController>();
        ASSERT_NE(car, nullptr);
        body = car->Rigid();
        input = car->Inputs();
        ASSERT_NE(body, nullptr);
        ASSERT_NE(input, nullptr);
        // The test is the driver: with the input component switched off, what
        // it writes there is what the root reads, whatever devices the scene has.
        input->SetEnabled(false);
    }
    void TearDown() override {
        runner.reset();
        engine::Assets::UnloadAll();
        engine::Log::SetEcho(true);
    }

    void Drive(float throttle, float brake, float steer = 0.0f, float handbrake = 0.0f) {
        input->throttleInput = throttle;
        input->brakeInput = brake;
        input->steerInput = steer;
        input->handbrakeInput = handbrake;
    }
    // Frames until `seconds` have passed or `each` returns false; the seconds run.
    template <class F>
    float RunFor(float seconds, F&& each) {
        const int frames = static_cast<int>(seconds / runner->options().frameTime + 0.5f);
        for (int i = 0; i < frames; ++i) {
            runner->Step();
            if (!each()) return static_cast<float>(i + 1) * runner->options().frameTime;
        }
        return seconds;
    }
    void RunFor(float seconds) {
        RunFor(seconds, [] { return true; });
    }
    // Places the car (root) at rest.
    void Place(const engine::Vector3& position, const engine::Quaternion& rotation) {
        body->SetVelocity(engine::Vector3::Zero());
        body->SetAngularVelocity(engine::Vector3::Zero());
        car->transform().SetPositionAndRotation(position, rotation);
    }
    TORVA_WheelCollider* Wheel(int i) { return car->AllWheelColliders()[static_cast<std::size_t>(i)].Get(); }

    std::unique_ptr<engine::HeadlessRunner> runner;
    TORVA_CarController* car = nullptr;
    engine::Rigidbody* body = nullptr;
    TORVA_Input* input = nullptr;
};
