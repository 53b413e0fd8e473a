// A vehicle authored as data: a template whose drivetrain is wired by
// receivers in the file, copied into the scene twice and driven.
#include "VehicleFixture.h"

#include "platform/core/Template.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Returns the JSON of one wheel object carrying both the physics wheel and the vehicle's wheel on
// top of it. The name is also used for the model path, so "FL" needs a "Models/FL" object in the
// template. It goes in unescaped and has to be plain text.
std::string Wheel(const char* name, float x, float z) {
    return std::string(R"({"name": ")") + name + R"(", "transform": {"position": {"x": )" + std::to_string(x) +
           R"(, "y": 0, "z": )" + std::to_string(z) + R"(}}, "components": [
      {"type": "WheelCollider", "radius": 0.34, "mass": 20, "suspensionDistance": 0.2,
       "suspensionSpring": {"spring": 35000, "damper": 3500, "targetPosition": 0.5}},
      {"type": "TORVA_WheelCollider", "wheelModel": {"path": "Models/)" + std::string(name) + R"("}}]})";
}

// Torque runs from engine to clutch, gearbox and differential through the outputEvent receivers,
// and from there to the rear axle through connectedAxle. Targets are paths from the template's
// root, so renaming or moving a child means changing each path that leads to it, including the
// axles' wheel paths, which must match the names given to Wheel().
std::string Sedan() {
    return R"({"type": "Template", "root": {
  "name": "Sedan", "transform": {"position": {"x": 0, "y": 0.6, "z": 0}},
  "components": [
    {"type": "Rigidbody", "mass": 1400},
    {"type": "BoxCollider", "center": {"x": 0, "y": 0.3, "z": 0}, "size": {"x": 1.8, "y": 0.5, "z": 4.2}},
    {"type": "TORVA_CarController"}],
  "children": [
    {"name": "Input", "components": [{"type": "TORVA_Input"}]},
    {"name": "Models", "children": [{"name": "FL"}, {"name": "FR"}, {"name": "RL"}, {"name": "RR"}]},
    {"name": "Engine", "components": [{"type": "TORVA_Engine", "maximumTorqueAsNM": 250,
      "outputEvent": [{"target": {"path": "Clutch", "type": "TORVA_Clutch"}, "call": "ReceiveOutput"}]}]},
    {"name": "Clutch", "components": [{"type": "TORVA_Clutch",
      "outputEvent": [{"target": {"path": "Gearbox", "type": "TORVA_Gearbox"}, "call": "ReceiveOutput"}]}]},
    {"name": "Gearbox", "components": [{"type": "TORVA_Gearbox", "gearRatios": [3.5, 2.2, 1.5, 1.1, 0.9],
      "outputEvent": [{"target": {"path": "Differential", "type": "TORVA_Differential"}, "call": "ReceiveOutput"}]}]},
    {"name": "Differential", "components": [{"type": "TORVA_Differential", "differentialType": 0,
      "connectedAxle": {"path": "Axles/Rear", "type": "TORVA_Axle"}}]},
    {"name": "Axles", "components": [{"type": "TORVA_Axles"}], "children": [
      {"name": "Front", "components": [{"type": "TORVA_Axle", "isSteer": true, "isBrake": true,
        "leftWheelCollider": {"path": "Axles/Front/FL", "type": "TORVA_WheelCollider"},
        "rightWheelCollider": {"path": "Axles/Front/FR", "type": "TORVA_WheelCollider"}}],
       "children": [)" + Wheel("FL", -0.8f, 1.3f) + ", " + Wheel("FR", 0.8f, 1.3f) + R"(]},
      {"name": "Rear", "components": [{"type": "TORVA_Axle", "isBrake": true, "isHandbrake": true,
        "leftWheelCollider": {"path": "Axles/Rear/RL", "type": "TORVA_WheelCollider"},
        "rightWheelCollider": {"path": "Axles/Rear/RR", "type": "TORVA_WheelCollider"}}],
       "children": [)" + Wheel("RL", -0.8f, -1.3f) + ", " + Wheel("RR", 0.8f, -1.3f) + R"(]}]}]}})";
}

class TemplateTest : public VehicleFixture {
protected:
    void SetUp() override {
        VehicleFixture::SetUp();
        // The process id keeps test processes running at the same time out of each other's
        // directories.
        dir = fs::temp_directory_path() / ("torva_vehicle_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything loads it.
        std::ofstream(dir / "Sedan.json") << Sedan();
        engine::Assets::AddRoot(dir);
    }
    void TearDown() override {
        // The engine and the loaded assets go first, the directory they came from after them.
        VehicleFixture::TearDown();
        fs::remove_all(dir);
    }
    fs::path dir;
};

} // namespace

TEST_F(TemplateTest, CopiesOfAnAuthoredVehicleDriveOnTheirOwnDrivetrains) {
    auto* sedan = engine::Assets::Load<engine::Template>("Sedan");
    ASSERT_NE(sedan, nullptr);
    Floor();
    // The copies stand 10 apart and are 1.8 wide, so neither can push the other while one drives.
    engine::SceneObject* a = sedan->Instantiate({-5.0f, 0.6f, 0.0f}, engine::Quaternion::Identity());
    engine::SceneObject* b = sedan->Instantiate({5.0f, 0.6f, 0.0f}, engine::Quaternion::Identity());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
    auto* carA = a->GetComponent<TORVA_CarController>();
    auto* carB = b->GetComponent<TORVA_CarController>();
    Frame(); // start-up collects every part
    ASSERT_NE(carA->Engine(), nullptr);
    // The five authored ratios replace the six the gearbox has by default.
    EXPECT_EQ(carA->Gearbox()->gearRatios, (std::vector<float>{3.5f, 2.2f, 1.5f, 1.1f, 0.9f}));
    EXPECT_EQ(carA->AllWheelColliders().size(), 4u);
    EXPECT_EQ(carA->FrontAxle()->sceneObject().name(), "Front");
    // The path in the file must lead to the axle of this very copy, not to the template's or the
    // other car's.
    EXPECT_EQ(carA->Differential()->connectedAxle.Get(), carA->RearAxle());
    EXPECT_NE(carA->Engine(), carB->Engine());

    // Only the first car is driven: torque must travel down its own chain.
    carA->Inputs()->SetEnabled(false); // so its output is ours to write
    carA->Inputs()->throttleInput = 1.0f;
    // 150 steps of 0.02 s give the car 3 s to pull away.
    Frame(150);
    EXPECT_GT(carA->Differential()->receivedTorqueAsNM, 0.0f);
    EXPECT_GT(carA->speed, 10.0f);
    // The template does not set isPower, so it has to come from the running drivetrain.
    EXPECT_TRUE(carA->RearAxle()->isPower);
    // Exactly zero: a receiver still bound to the wrong copy would leave torque here.
    EXPECT_EQ(carB->Differential()->receivedTorqueAsNM, 0.0f);
    EXPECT_NEAR(carB->speed, 0.0f, 0.5f);
}
