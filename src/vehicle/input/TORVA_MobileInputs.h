#pragma once
#include "platform/core/Object.h"
#include "platform/core/Reference.h"
#include "platform/core/SceneObject.h"
#include "vehicle/core/TORVA_GenericComponent.h"
#include "vehicle/input/TORVA_UIController.h"
#include "vehicle/input/TORVA_UI_Joystick.h"
#include "vehicle/input/TORVA_UI_SteeringWheelController.h"

class TORVA_SceneManager;

// Gathers the on-screen driving controls into five values every frame, and
// shows only the controls of the selected mobile controller type and the
// nitrous button only for a vehicle with nitrous. One per scene.
class TORVA_MobileInputs : public TORVA_GenericComponent {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_MobileInputs"; }

    engine::ObjectRef<engine::SceneObject> mobileCanvas; // holds every mobile control
    engine::ObjectRef<TORVA_UIController> throttle;
    engine::ObjectRef<TORVA_UIController> brake;
    engine::ObjectRef<TORVA_UIController> left;
    engine::ObjectRef<TORVA_UIController> right;
    engine::ObjectRef<TORVA_UIController> ebrake;
    engine::ObjectRef<TORVA_UIController> nos;
    engine::ObjectRef<TORVA_UI_SteeringWheelController> steeringWheel;
    engine::ObjectRef<TORVA_UI_Joystick> joystick;

    float throttleInput = 0.0f; // 0..1
    float steerInput = 0.0f;    // -1..1
    float brakeInput = 0.0f;    // 0..1
    float ebrakeInput = 0.0f;   // 0..1
    float nosInput = 0.0f;      // 0..1

    // The one in the scene, looked for on first use (and again once it is gone); may be null.
    static TORVA_MobileInputs* Instance();

    void Update() override;
    void Describe(engine::FieldVisitor& v) override;

private:
    TORVA_SceneManager* Registry(); // the scene's vehicle registry, or null

    static inline engine::Ref<TORVA_MobileInputs> instance_;
    engine::Ref<TORVA_SceneManager> registry_;
};
