#pragma once
#include "VehicleScene.h"
#include "platform/app/HeadlessRunner.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/VehicleTypes.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/input/TORVA_InputManager.h"
#include "vehicle/input/TORVA_Inputs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A real engine run headless with the scripted devices (a keyboard and a mouse
// from the start), ticked by hand: a frame is one 0.02 s physics step unless a
// test runs frames without one. The settings asset is fresh for every test.
class DriveFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.02f;

    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Assets::UnloadAll();
        RegisterVehicleTypes();
        engine::HeadlessRunner::Options options;
        options.frameTime = kFrame;
        options.fixedDeltaTime = kFrame;
        options.ui = withUi;
        runner = std::make_unique<engine::HeadlessRunner>(options);
        keyboard = runner->scriptedInput().AddKeyboard();
        mouse = runner->scriptedInput().AddMouse();
        settings = TORVA_Settings::Instance();
        ASSERT_NE(settings, nullptr);
        // Presets retune a vehicle a step after it is enabled; these tests
        // want the components' own defaults.
        settings->overrideBehavior = false;
        engine::Log::ClearTail();
    }
    void TearDown() override {
        runner.reset();
        engine::Assets::UnloadAll();
        engine::Log::SetEcho(true);
    }

    engine::ScriptedInput& Devices() { return runner->scriptedInput(); }
    void Frame(int frames = 1) { runner->Step(frames); }
    // A frame of per-frame work only: no physics step, so wheels keep the
    // slips a test gave them and bodies the velocities.
    void FrameWithoutPhysics(float dt = 0.01f) {
        engine::Time::Current().accumulator = 0.0f;
        runner->engine().Frame(dt);
    }
    // Presses a control for one frame and lets it go in the next.
    void Tap(const std::string& path) {
        Devices().Press(path);
        Frame();
        Devices().Release(path);
        Frame();
    }

    // The usual car with its input component switched on, so it shapes the
    // input manager's record. Without a floor, and nudged only by tests.
    vehicletest::Car DrivenCar(vehicletest::CarOptions options = {}) {
        vehicletest::Car car = vehicletest::BuildCar(options);
        if (car.input) car.input->SetEnabled(true);
        return car;
    }
    // Sets the body moving along its forward axis at `kmh` (negative backwards).
    static void Roll(vehicletest::Car& car, float kmh) {
        car.body->SetVelocity(car.root->transform().forward() * (kmh / 3.6f));
    }

    bool withUi = false; // set in a constructor to run the UI system too
    std::unique_ptr<engine::HeadlessRunner> runner;
    engine::InputDevice* keyboard = nullptr;
    engine::InputDevice* mouse = nullptr;
    TORVA_Settings* settings = nullptr;
};

// Every raise of one of the input manager's events, by name, for as long as it lives.
class CommandLog {
public:
    CommandLog();
    ~CommandLog();
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    // The raises since the last Take, joined by spaces ("OnStartEngine OnLookBackCamera(true)").
    std::string Take();
    int Count(const std::string& entry) const;

private:
    void Add(std::string entry) { entries_.push_back(std::move(entry)); }
    std::vector<std::string> entries_;
    std::vector<std::function<void()>> unsubscribe_;
};
