/*
 * Turns control paths and values into timed changes and plays them into devices registered with
 * the input system. Set and LoadScript both go through Queue, which resolves a path to a device id
 * and control index at once, so the device must be added before its changes are queued. Poll
 * writes the changes that have come due, from the front of the time-ordered list. The system owns
 * the devices; this class keeps plain pointers to them.
 */
#include "platform/input/ScriptedInput.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputLayout.h"
#include "platform/input/InputSystem.h"
#include "platform/input/InputText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

ScriptedInput::ScriptedInput(InputSystem& system) : system_(&system) { system.AddBackend(this); }

ScriptedInput::~ScriptedInput() {
    if (system_) system_->RemoveBackend(this); // removes our devices too
}

// Runs from the system's destructor, which frees the devices itself, so the pointers are just
// dropped. With system_ null, later AddDevice calls return null and our destructor leaves the
// system alone.
void ScriptedInput::OnSystemDestroyed(InputSystem& system) {
    if (system_ == &system) system_ = nullptr;
    devices_.clear();
    pending_.clear();
}

InputDevice* ScriptedInput::AddDevice(const InputLayout& layout, std::string usage, std::string product) {
    if (!system_) return nullptr;
    if (product.empty()) product = "Scripted " + layout.name();
    InputDevice* d = system_->AddDevice(layout, std::move(product), std::move(usage), this);
    devices_.push_back(d);
    return d;
}

InputDevice* ScriptedInput::AddDevice(std::string_view layoutName, std::string usage) {
    const InputLayout* layout = InputLayout::Find(layoutName);
    if (!layout) {
        Log::Error("scripted input: no layout " + inputtext::Quote(layoutName));
        return nullptr;
    }
    return AddDevice(*layout, std::move(usage));
}

InputDevice* ScriptedInput::AddKeyboard() { return AddDevice(InputLayout::Keyboard()); }
InputDevice* ScriptedInput::AddMouse() { return AddDevice(InputLayout::Mouse()); }
InputDevice* ScriptedInput::AddGamepad() { return AddDevice(InputLayout::Gamepad()); }
InputDevice* ScriptedInput::AddJoystick() { return AddDevice(InputLayout::Joystick()); }
InputDevice* ScriptedInput::AddG920() {
    return AddDevice(InputLayout::G920(), {}, "Logitech G920 Driving Force Racing Wheel for Xbox One");
}
InputDevice* ScriptedInput::AddTouchscreen() { return AddDevice(InputLayout::Touchscreen()); }
InputDevice* ScriptedInput::AddAccelerometer() { return AddDevice(InputLayout::Accelerometer()); }
InputDevice* ScriptedInput::AddOculusTouch(std::string hand) {
    return AddDevice(InputLayout::OculusTouchController(), std::move(hand));
}

void ScriptedInput::RemoveDevice(InputDevice* device) {
    // Devices of other back ends are ignored here, since the system's RemoveDevice would remove
    // those too.
    if (!device || std::find(devices_.begin(), devices_.end(), device) == devices_.end()) return;
    // Changes still pending for the device stay queued. Poll finds no device with their id and
    // drops them when they come due.
    std::erase(devices_, device);
    if (system_) system_->RemoveDevice(device);
}

bool ScriptedInput::Queue(std::string_view path, const Vector3& value, double atTime) {
    InputControlPath parsed;
    std::string why;
    // A path may parse and yet name no control. It is refused too, and the message then has no
    // reason in brackets if the parser gave none.
    if (!InputControlPath::Parse(path, parsed, why) || parsed.control.empty()) {
        Log::Error("scripted input: malformed path " + inputtext::Quote(path) + (why.empty() ? std::string() : " (" + why + ")"));
        return false;
    }
    for (InputDevice* d : devices_) {
        if (!parsed.MatchesDevice(*d)) continue;
        const int control = d->FindControl(parsed.control);
        // A matching device without this control is passed over, so a later one can still take the
        // change.
        if (control < 0) continue;
        Change c{atTime, d->id(), control, value};
        // The upper bound puts a change after those of equal time: a new 2 goes to the end of 1,
        // 2, 2. NextFrame is minus infinity, so it sorts ahead of every finite time.
        auto at = std::upper_bound(pending_.begin(), pending_.end(), atTime,
                                   [](double t, const Change& other) { return t < other.time; });
        pending_.insert(at, c);
        return true;
    }
    Log::Error("scripted input: no scripted device has " + inputtext::Quote(path));
    return false;
}

bool ScriptedInput::Set(std::string_view path, float value, double atTime) { return Queue(path, {value, 0.0f, 0.0f}, atTime); }
bool ScriptedInput::Set(std::string_view path, Vector2 value, double atTime) {
    return Queue(path, {value.x, value.y, 0.0f}, atTime);
}
bool ScriptedInput::Set(std::string_view path, Vector3 value, double atTime) { return Queue(path, value, atTime); }

int ScriptedInput::LoadScript(std::string_view json, std::string_view sourceName) {
    using Json = nlohmann::ordered_json;
    const std::string source = inputtext::Quote(sourceName);
    // With exceptions off, bad JSON comes back as a discarded value, tested next.
    const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
    if (root.is_discarded() || !root.is_array()) {
        Log::Error("input script " + source + ": expected a JSON array of changes; nothing queued");
        return 0;
    }
    int queued = 0;
    for (std::size_t i = 0; i < root.size(); ++i) {
        const Json& e = root[i];
        const std::string where = "input script " + source + ", entry #" + std::to_string(i);
        if (!e.is_object() || !e.contains("path") || !e["path"].is_string()) {
            Log::Error(where + ": needs a \"path\" text; skipped");
            continue;
        }
        // An entry without a time is due at the next Poll.
        double time = NextFrame;
        if (auto t = e.find("time"); t != e.end()) {
            if (!t->is_number()) {
                Log::Error(where + ": \"time\" must be a number; skipped");
                continue;
            }
            time = t->get<double>();
        }
        Vector3 value;
        auto v = e.find("value");
        // Guards each use of v below, as a missing "value" leaves v at the end iterator.
        bool ok = v != e.end();
        if (ok && v->is_number()) value.x = v->get<float>();
        else if (ok && v->is_boolean()) value.x = v->get<bool>() ? 1.0f : 0.0f;
        else if (ok && v->is_array() && v->size() >= 2 && v->size() <= 3 &&
                 std::all_of(v->begin(), v->end(), [](const Json& n) { return n.is_number(); })) {
            // [0.5, -1] becomes (0.5, -1, 0), as z keeps its default when only two numbers are
            // given.
            value.x = (*v)[0].get<float>();
            value.y = (*v)[1].get<float>();
            if (v->size() == 3) value.z = (*v)[2].get<float>();
        } else {
            ok = false;
        }
        if (!ok) {
            Log::Error(where + ": \"value\" must be a number, true/false, or an array of 2 or 3 numbers; skipped");
            continue;
        }
        // Queue logs its own error, so a refused path is merely left out of the count.
        if (Queue(e["path"].get<std::string>(), value, time)) ++queued;
    }
    return queued;
}

void ScriptedInput::Poll(InputSystem& system) {
    (void)system;
    const double now = Time::unscaledTime();
    std::size_t applied = 0;
    // The list is in time order, so the first change still ahead ends the search. With times 0.5,
    // 1.0 and 2.0 at now = 1.2, two are applied and erased and 2.0 waits.
    for (; applied < pending_.size() && pending_[applied].time <= now; ++applied) {
        const Change& c = pending_[applied];
        // Looked up by id, not pointer, because the device may have been removed since the change
        // was queued. Ids are not used again within a system.
        for (InputDevice* d : devices_)
            if (d->id() == c.device) d->Write(c.control, c.value);
    }
    if (applied) pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(applied));
}

} // namespace engine
