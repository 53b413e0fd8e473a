// With many cars the step walk asks for each part's further lines (the parts it
// points at) before the part's turn, from addresses noted on its last step.
// Parts going away must leave those addresses harmless: the cars left drive on.
#include "VehicleFixture.h"

#include "platform/core/Scene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

#include <vector>

namespace {

class LongWalkTest : public VehicleFixture {
protected:
    // Enough cars for the walks to ask ahead (more than a hundred entries).
    static constexpr int kCars = 16;

    void SetUp() override {
        VehicleFixture::SetUp();
        Floor();
        for (int i = 0; i < kCars; ++i) {
            Car car = BuildCar();
            car.root->transform().SetPosition({static_cast<float>(i) * 12.0f, 0.6f, 0.0f});
            cars.push_back(car);
            inputs.emplace_back(car.input);
        }
    }
    void Drive(int frames) {
        for (int f = 0; f < frames; ++f) {
            for (const auto& input : inputs)
                if (input) input->throttleInput = 1.0f;
            Frame();
        }
    }
    std::vector<Car> cars;
    std::vector<engine::Ref<TORVA_Input>> inputs; // a destroyed car's reads as none
};

} // namespace

TEST_F(LongWalkTest, PartsThatGoLeaveTheOtherCarsDrivingOn) {
    Drive(60);
    engine::Destroy(cars[1].engine);
    engine::Destroy(cars[2].physicalWheels[3]);
    engine::Destroy(cars[3].body);
    engine::Destroy(cars[4].rear);
    engine::Destroy(&cars[5].wheels[2]->sceneObject());
    engine::Destroy(&cars[6].axles->sceneObject());
    engine::Destroy(cars[7].root);
    engine::Destroy(cars[8].differential);
    engine::Destroy(cars[9].clutch);
    Drive(60);

    EXPECT_EQ(cars[1].controller->Engine(), nullptr);
    EXPECT_EQ(cars[2].wheels[3]->WheelCollider(), nullptr);
    EXPECT_EQ(cars[3].controller->Rigid(), nullptr);
    for (int i : {0, 10, 11, 12, 13, 14, 15}) {
        SCOPED_TRACE(i);
        EXPECT_GT(cars[static_cast<std::size_t>(i)].controller->speed, 20.0f) << "an untouched car drives on";
    }

    // A replaced part is found and stepped again.
    auto* engine2 = AddChild<TORVA_Engine>(cars[1].root, "New engine");
    engine2->outputEvent.AddReceiver(cars[1].clutch, "ReceiveOutput");
    Drive(30);
    EXPECT_EQ(cars[1].controller->Engine(), engine2);
    EXPECT_GT(engine2->engineRPM, 0.0f);
}
