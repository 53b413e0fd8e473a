#pragma once
#include "platform/core/EngineSystem.h"
#include "platform/input/InputSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputAxes;
class InputBackend;
class InputDevice;
class InputLayout;

// The input service: owns the connected devices, polls the back ends, updates
// every live action asset and the classic axes, once per frame before anything
// else (OnFrameBegin). One is current at a time (the last one made); actions
// and queries read its devices. Register it with Engine::AddSystem, or call
// Update yourself. Main thread only.
class InputSystem : public EngineSystem {
public:
    // `axesAsset` names the classic axes asset; empty: no classic axes.
    explicit InputSystem(const InputSettings& settings = {}, std::string axesAsset = "input/InputAxes");
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The current system, or null.
    static InputSystem* Current();
    // Changes whenever a device comes or goes or the current system changes;
    // action maps match their bindings again when it does.
    static std::uint64_t DeviceGeneration();

    // Back ends are not owned and must outlive their registration.
    void AddBackend(InputBackend* backend);
    void RemoveBackend(InputBackend* backend);

    // For back ends: a new connected device (owned by the system). Sensors start disabled.
    InputDevice* AddDevice(const InputLayout& layout, std::string product = {}, std::string usage = {},
                           InputBackend* owner = nullptr);
    void RemoveDevice(InputDevice* device);
    const std::vector<InputDevice*>& devices() const { return deviceList_; }
    // The first device of a layout (or one that counts as it), with the usage if given.
    InputDevice* FindDevice(std::string_view layout, std::string_view usage = {}) const;
    InputDevice* FindDeviceById(int id) const;
    // Sensors are off until enabled; the owning back end is told.
    void SetDeviceEnabled(InputDevice* device, bool enabled);

    // One frame of input: deltas zeroed, back ends polled, axes and actions updated.
    void Update();
    void OnFrameBegin() override { Update(); }
    int SystemOrder() const override { return -100; }

    // The classic named axes and key queries (see Input.h for the static facade).
    InputAxes& axes() { return *axes_; }
    const InputSettings& settings() const { return InputSettings::Global(); }

private:
    void Bump();

    std::vector<std::unique_ptr<InputDevice>> devices_;
    std::vector<InputDevice*> deviceList_;
    std::vector<InputBackend*> deviceOwners_; // parallel to devices_
    std::vector<InputBackend*> backends_;
    std::unique_ptr<InputAxes> axes_;
    int nextDeviceId_ = 1;
    InputSystem* previous_ = nullptr;
};

} // namespace engine
