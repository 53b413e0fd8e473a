// The parts a vehicle reads every physics step are remembered between steps;
// each way a remembered part can go or change must show at the next read.
#include "VehicleFixture.h"

#include "platform/core/Scene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_WheelCollider.h"

namespace {

class RememberedPartsTest : public VehicleFixture {
protected:
    void SetUp() override {
        VehicleFixture::SetUp();
        Floor();
        car = BuildCar();
        Frame(3); // every look-up has been made and remembered
    }
    Car car;
};

} // namespace

TEST_F(RememberedPartsTest, ADestroyedPartReadsAsNoneAndANewOneIsFound) {
    TORVA_CarController* root = car.controller;
    ASSERT_EQ(root->Engine(), car.engine);
    ASSERT_EQ(root->Gearbox(), car.gearbox);
    ASSERT_EQ(root->Rigid(), car.body);
    ASSERT_EQ(car.wheels[0]->WheelCollider(), car.physicalWheels[0]);

    engine::Destroy(car.engine);
    engine::Destroy(car.physicalWheels[0]);
    engine::Destroy(car.body);
    Frame(); // the wheel steps on without its physics wheel, the car without its engine and body
    EXPECT_EQ(root->Engine(), nullptr);
    EXPECT_EQ(root->Gearbox(), car.gearbox) << "untouched parts still answer";
    EXPECT_EQ(root->Rigid(), nullptr);
    EXPECT_EQ(car.wheels[0]->WheelCollider(), nullptr);
    EXPECT_EQ(car.wheels[1]->WheelCollider(), car.physicalWheels[1]);

    auto* replacement = AddChild<TORVA_Engine>(car.root, "New engine");
    EXPECT_EQ(root->Engine(), replacement);
}

TEST_F(RememberedPartsTest, APartLosingItsRootReadsAsNone) {
    ASSERT_EQ(car.front->CarController(), car.controller);
    engine::Destroy(car.controller);
    Frame();
    EXPECT_EQ(car.front->CarController(), nullptr);
    EXPECT_EQ(car.wheels[0]->CarController(), nullptr);
}

TEST_F(RememberedPartsTest, AnAxleFollowsWheelReferencesSetFromOutside) {
    TORVA_Axle* axle = car.front;
    ASSERT_EQ(axle->leftWheelCollider.Get(), car.wheels[0]);
    ASSERT_EQ(car.wheels[0]->connectedAxle.Get(), axle);

    // The axles swap their left wheels, and a rear wheel is told (wrongly)
    // it sits on the front axle: the next step puts every wheel right.
    ASSERT_TRUE(axle->leftWheelCollider.Assign(car.wheels[2]));
    ASSERT_TRUE(car.rear->leftWheelCollider.Assign(car.wheels[0]));
    ASSERT_TRUE(car.wheels[3]->connectedAxle.Assign(axle));
    Frame();
    EXPECT_EQ(car.wheels[2]->connectedAxle.Get(), axle);
    EXPECT_EQ(car.wheels[0]->connectedAxle.Get(), car.rear);
    EXPECT_EQ(car.wheels[3]->connectedAxle.Get(), car.rear);
    EXPECT_EQ(car.wheels[1]->connectedAxle.Get(), axle);
}
