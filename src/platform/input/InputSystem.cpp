/*
 * Owns the connected devices and runs one input frame: deltas are cleared, back ends polled, the
 * classic axes updated, then the action assets. Systems form a chain through previous_, with the
 * newest one current. The shared generation number moves on when the current system changes or one
 * of its devices comes or goes. devices_, deviceOwners_ and deviceList_ must change together, as
 * AddDevice and RemoveDevice do.
 */
#include "platform/input/InputSystem.h"

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputAxes.h"
#include "platform/input/InputBackend.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputLayout.h"

#include <algorithm>

namespace engine {
namespace {
InputSystem* g_current = nullptr;
std::uint64_t g_generation = 1;
} // namespace

InputSystem::InputSystem(const InputSettings& settings, std::string axesAsset) : axes_(std::make_unique<InputAxes>()) {
    InputSettings::Global() = settings;
    previous_ = g_current;
    g_current = this;
    ++g_generation;
    if (!axesAsset.empty()) axes_->LoadAsset(axesAsset);
}

InputSystem::~InputSystem() {
    // A system that dies registered would be called by the engine afterwards.
    if (Engine::HasCurrent()) Engine::Current().RemoveSystem(this);
    // Back ends may hold raw pointers to this system and its devices, so they are told while both
    // still exist.
    for (InputBackend* b : backends_) b->OnSystemDestroyed(*this);
    if (g_current == this) g_current = previous_;
    ++g_generation;
}

InputSystem* InputSystem::Current() { return g_current; }
std::uint64_t InputSystem::DeviceGeneration() { return g_generation; }

void InputSystem::Bump() {
    // Actions read the current system's devices, so a change in another system need not make them
    // match again.
    if (g_current == this) ++g_generation;
}

void InputSystem::AddBackend(InputBackend* backend) {
    if (backend && std::find(backends_.begin(), backends_.end(), backend) == backends_.end()) backends_.push_back(backend);
}

void InputSystem::RemoveBackend(InputBackend* backend) {
    std::erase(backends_, backend);
    // Runs backwards because RemoveDevice erases from both vectors: with i at 2, erasing entry 2
    // leaves 0 and 1 where they were.
    for (std::size_t i = devices_.size(); i-- > 0;)
        if (deviceOwners_[i] == backend && backend) RemoveDevice(devices_[i].get());
}

InputDevice* InputSystem::AddDevice(const InputLayout& layout, std::string product, std::string usage, InputBackend* owner) {
    devices_.push_back(std::make_unique<InputDevice>(nextDeviceId_++, layout, std::move(product), std::move(usage)));
    deviceOwners_.push_back(owner);
    InputDevice* d = devices_.back().get();
    if (layout.IsA("Sensor")) d->SetEnabledState(false);
    deviceList_.push_back(d);
    Bump();
    return d;
}

void InputSystem::RemoveDevice(InputDevice* device) {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].get() != device) continue;
        // Must come before the erase below, which destroys the device.
        InputActionAsset::ForgetDeviceEverywhere(device);
        std::erase(deviceList_, device);
        devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
        deviceOwners_.erase(deviceOwners_.begin() + static_cast<std::ptrdiff_t>(i));
        Bump();
        return;
    }
}

InputDevice* InputSystem::FindDevice(std::string_view layout, std::string_view usage) const {
    for (InputDevice* d : deviceList_)
        if (d->layout().IsA(layout) && (usage.empty() || d->HasUsage(usage))) return d;
    return nullptr;
}

InputDevice* InputSystem::FindDeviceById(int id) const {
    for (InputDevice* d : deviceList_)
        if (d->id() == id) return d;
    return nullptr;
}

void InputSystem::SetDeviceEnabled(InputDevice* device, bool enabled) {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        // A null device equals no entry, so the first test skips it before enabled() is reached.
        // An unchanged state tells the owner nothing.
        if (devices_[i].get() != device || device->enabled() == enabled) continue;
        device->SetEnabledState(enabled);
        if (!enabled) device->ResetState();
        if (deviceOwners_[i]) deviceOwners_[i]->OnDeviceEnabledChanged(*device);
        return;
    }
}

void InputSystem::Update() {
    // Must precede polling: back ends add this frame's deltas during Poll, and clearing later
    // would wipe them.
    for (auto& d : devices_) d->BeginFrame();
    // A back end may add or remove devices (its own) while polling.
    for (std::size_t i = 0; i < backends_.size(); ++i) backends_[i]->Poll(*this);
    axes_->Update(Time::unscaledDeltaTime());
    // Left to the current system, so that two live systems do not advance the actions twice in a
    // frame.
    if (g_current == this) InputActionAsset::UpdateAll(Time::unscaledTime(), InputSettings::Global());
}

} // namespace engine
