#include "vehicle/input/TORVA_MobileInputs.h"

#include "platform/core/Scene.h"
#include "platform/input/InputAxes.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputSystem.h"
#include "platform/math/Mathf.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_OtherAddons.h"
#include "vehicle/core/TORVA_SceneManager.h"
#include "vehicle/core/TORVA_Settings.h"

namespace {

// Shows or hides a control's object, switching only when its state differs.
template <class T>
void Show(const engine::ObjectRef<T>& control, bool shown) {
    if (!control) return;
    engine::SceneObject& o = control->sceneObject();
    if (o.activeSelf() != shown) o.SetActive(shown);
}

// The accelerometer of the current input system, or null.
engine::InputDevice* Accelerometer() {
    engine::InputSystem* system = engine::InputSystem::Current();
    return system ? system->FindDevice("Accelerometer") : nullptr;
}

} // namespace

TORVA_MobileInputs* TORVA_MobileInputs::Instance() {
    if (!instance_) instance_.Reset(engine::Scene::Current().FindFirstActive<TORVA_MobileInputs>());
    return instance_.Get();
}

// Looked up, never made: the on-screen controls have no business creating a
// registry (and with it the registry's frame-rate and physics overrides).
TORVA_SceneManager* TORVA_MobileInputs::Registry() {
    if (!registry_) registry_.Reset(engine::Scene::Current().FindFirstActive<TORVA_SceneManager>());
    return registry_.Get();
}

void TORVA_MobileInputs::Update() {
    TORVA_Settings* settings = TORVASettings();
    if (!settings) return;
    engine::SceneObject* canvas = mobileCanvas.Get();
    if (!settings->mobileControllerEnabled) {
        if (canvas && canvas->activeSelf()) canvas->SetActive(false);
        return;
    }
    if (canvas && !canvas->activeSelf()) canvas->SetActive(true);

    // The nitrous button only for a vehicle that has nitrous; without a player
    // vehicle it stays as the scene left it.
    if (TORVA_SceneManager* registry = Registry(); registry && registry->activePlayerVehicle) {
        TORVA_OtherAddons* addons = registry->activePlayerVehicle->OtherAddonsManager();
        Show(nos, addons && addons->Nos());
    }

    using Type = TORVA_Settings::MobileController;
    const Type type = settings->mobileController;
    Show(steeringWheel, type == Type::SteeringWheel);
    Show(joystick, type == Type::Joystick);
    Show(left, type == Type::TouchScreen);
    Show(right, type == Type::TouchScreen);
    engine::InputDevice* accelerometer = Accelerometer();
    if (type == Type::Gyro && accelerometer && !accelerometer->enabled())
        engine::InputSystem::Current()->SetDeviceEnabled(accelerometer, true);

    // A missing control adds nothing. (Keeping last frame's value instead would
    // make the sums below grow frame by frame without the arrow buttons or the
    // throttle button.)
    throttleInput = throttle ? throttle->input : 0.0f;
    steerInput = left && right ? right->input - left->input : 0.0f;
    if (steeringWheel) steerInput += steeringWheel->input;
    if (joystick) steerInput += joystick->inputHorizontal();
    brakeInput = brake ? brake->input : 0.0f;
    ebrakeInput = ebrake ? ebrake->input : 0.0f;
    nosInput = nos ? nos->input : 0.0f;
    throttleInput += nosInput; // nitrous opens the throttle too
    if (type == Type::Gyro && accelerometer && accelerometer->enabled())
        steerInput += accelerometer->Read(accelerometer->FindControl("acceleration")).x * settings->gyroSensitivity;

    throttleInput = engine::Mathf::Clamp01(throttleInput);
    brakeInput = engine::Mathf::Clamp01(brakeInput);
    ebrakeInput = engine::Mathf::Clamp01(ebrakeInput);
    nosInput = engine::Mathf::Clamp01(nosInput);
    steerInput = engine::Mathf::Clamp(steerInput, -1.0f, 1.0f);
}

void TORVA_MobileInputs::Describe(engine::FieldVisitor& v) {
    Visit(v, "mobileCanvas", mobileCanvas);
    Visit(v, "throttle", throttle);
    Visit(v, "brake", brake);
    Visit(v, "left", left);
    Visit(v, "right", right);
    Visit(v, "ebrake", ebrake);
    Visit(v, "nos", nos);
    Visit(v, "steeringWheel", steeringWheel);
    Visit(v, "joystick", joystick);
}
