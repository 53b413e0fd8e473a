#pragma once
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_Axles.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Clutch.h"
#include "vehicle/core/TORVA_Differential.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Gearbox.h"
#include "vehicle/core/TORVA_Input.h"
#include "vehicle/core/TORVA_WheelCollider.h"

#include <string>

// Vehicle scenes built in code, shared by the tests and the benchmarks.
namespace vehicletest {

// An object under `parent` (or at the root), placed before any component is
// added so that creation steps see their ancestors.
inline engine::SceneObject* Child(engine::SceneObject* parent, const std::string& name,
                                  const engine::Vector3& localPosition = {}) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    if (parent) o->transform().SetParent(&parent->transform(), false);
    o->transform().SetLocalPosition(localPosition);
    return o;
}

template <class T>
T* AddChild(engine::SceneObject* parent, const std::string& name, const engine::Vector3& localPosition = {}) {
    return Child(parent, name, localPosition)->AddComponent<T>();
}

// A static floor whose top is at y = 0, long enough for a drive to top speed.
inline engine::SceneObject* Floor() {
    engine::SceneObject* ground = Child(nullptr, "Ground", {0.0f, -0.5f, 0.0f});
    ground->AddComponent<engine::BoxCollider>()->SetSize({4000.0f, 1.0f, 4000.0f});
    return ground;
}

// The usual vehicle: a root with a body, engine -> clutch -> gearbox ->
// differential (driving the rear axle), a steered and braked front axle and a
// braked, handbraked rear axle, each with two wheels, and an input component.
struct Car {
    engine::SceneObject* root = nullptr;
    TORVA_CarController* controller = nullptr;
    engine::Rigidbody* body = nullptr;
    TORVA_Input* input = nullptr;
    TORVA_Engine* engine = nullptr;
    TORVA_Clutch* clutch = nullptr;
    TORVA_Gearbox* gearbox = nullptr;
    TORVA_Differential* differential = nullptr;
    TORVA_Axles* axles = nullptr;
    TORVA_Axle* front = nullptr;
    TORVA_Axle* rear = nullptr;
    TORVA_WheelCollider* wheels[4] = {}; // front left, front right, rear left, rear right
    engine::WheelCollider* physicalWheels[4] = {};
};

struct CarOptions {
    bool body = true;
    bool wheels = true;
    bool input = true;
};

// A 1400 kg saloon: its wheels hang just above a floor at y = 0 and it settles
// onto it within a second.
inline Car BuildCar(CarOptions options = {}) {
    Car car;
    car.root = Child(nullptr, "Car", {0.0f, 0.6f, 0.0f});
    if (options.body) {
        car.body = car.root->AddComponent<engine::Rigidbody>();
        car.body->SetMass(1400.0f);
        auto* chassis = car.root->AddComponent<engine::BoxCollider>();
        chassis->SetSize({1.8f, 0.5f, 4.2f});
        chassis->SetCenter({0.0f, 0.3f, 0.0f});
        car.body->SetCenterOfMass({0.0f, 0.1f, 0.0f});
    }
    car.controller = car.root->AddComponent<TORVA_CarController>();
    if (options.input) {
        car.input = AddChild<TORVA_Input>(car.root, "Input");
        // Switched off, so a test drives by writing its outputs, which the root
        // copies every frame; switched on, it shapes the input manager's record
        // into them and overwrites what a test wrote.
        car.input->SetEnabled(false);
    }
    car.engine = AddChild<TORVA_Engine>(car.root, "Engine");
    car.clutch = AddChild<TORVA_Clutch>(car.root, "Clutch");
    car.gearbox = AddChild<TORVA_Gearbox>(car.root, "Gearbox");
    car.differential = AddChild<TORVA_Differential>(car.root, "Differential");
    car.engine->outputEvent.AddReceiver(car.clutch, "ReceiveOutput");
    car.clutch->outputEvent.AddReceiver(car.gearbox, "ReceiveOutput");
    car.gearbox->outputEvent.AddReceiver(car.differential, "ReceiveOutput");

    car.axles = AddChild<TORVA_Axles>(car.root, "Axles");
    car.front = AddChild<TORVA_Axle>(&car.axles->sceneObject(), "TORVA_Axle_Front");
    car.front->isSteer = true;
    car.front->isBrake = true;
    car.rear = AddChild<TORVA_Axle>(&car.axles->sceneObject(), "TORVA_Axle_Rear");
    car.rear->isBrake = true;
    car.rear->isHandbrake = true;
    car.rear->brakeMultiplier = 0.65f;
    car.differential->connectedAxle = car.rear;
    if (options.wheels) {
        const engine::Vector3 positions[4] = {{-0.8f, 0.0f, 1.3f}, {0.8f, 0.0f, 1.3f}, {-0.8f, 0.0f, -1.3f},
                                              {0.8f, 0.0f, -1.3f}};
        const char* names[4] = {"WheelCollider_FL", "WheelCollider_FR", "WheelCollider_RL", "WheelCollider_RR"};
        for (int i = 0; i < 4; ++i) {
            TORVA_Axle* axle = i < 2 ? car.front : car.rear;
            engine::SceneObject* o = Child(&axle->sceneObject(), names[i], positions[i]);
            engine::WheelCollider* physical = o->AddComponent<engine::WheelCollider>();
            physical->SetRadius(0.34f);
            physical->SetMass(20.0f);
            physical->SetSuspensionDistance(0.2f);
            physical->SetSuspensionSpring({35000.0f, 3500.0f, 0.5f});
            car.physicalWheels[i] = physical;
            car.wheels[i] = o->AddComponent<TORVA_WheelCollider>();
            // A wheel without a visual model switches itself off at start-up.
            car.wheels[i]->wheelModel = Child(&axle->sceneObject(), std::string(names[i]) + "_Model", positions[i]);
        }
        car.front->leftWheelCollider = car.wheels[0];
        car.front->rightWheelCollider = car.wheels[1];
        car.rear->leftWheelCollider = car.wheels[2];
        car.rear->rightWheelCollider = car.wheels[3];
    }
    return car;
}

} // namespace vehicletest
