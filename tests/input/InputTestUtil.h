/*
 * Supplies the shared parts of the input tests: a fixture that joins an engine, an input system
 * and a scripted device, a recorder of action notifications, and a builder for small JSON
 * definitions. A test queues changes on the scripted device, calls Frame to let the engine step
 * the system, and then reads the result.
 */
#pragma once
// A real input system with the scripted device, stepped by a real engine frame.
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace inputtest {

constexpr float Frame60 = 1.0f / 60.0f;

class InputFixture : public ::testing::Test {
protected:
    explicit InputFixture(std::string axesAsset = {}) : system(engine::InputSettings{}, std::move(axesAsset)), scripted(system) {
        engine::Log::SetEcho(false);
        engine::Log::ClearTail();
        engine.AddSystem(&system);
    }
    // The engine holds a pointer to the system, and members are destroyed in reverse order, so the
    // system would go before the engine. It is therefore taken out first.
    ~InputFixture() override {
        engine.RemoveSystem(&system);
        engine::Log::SetEcho(true);
    }

    void Frame(float seconds = Frame60) { engine.Frame(seconds); }
    void Frames(int n, float seconds = Frame60) {
        for (int i = 0; i < n; ++i) Frame(seconds);
    }

    // The order of these members matters: scripted is built from system and must come after it.
    engine::Engine engine;
    engine::InputSystem system;
    engine::ScriptedInput scripted;
};

// Records every notification of one action as "started", "performed" and "canceled".
class Recorder {
public:
    // The callbacks capture this, so the recorder must stay where it is while subscribed. The
    // action must outlive it, since the destructor unsubscribes through the pointer.
    explicit Recorder(engine::InputAction* action) : action_(action) {
        ids_[0] = action->started.Subscribe([this](const engine::InputActionCallbackContext& c) { Add("started", c); });
        ids_[1] = action->performed.Subscribe([this](const engine::InputActionCallbackContext& c) { Add("performed", c); });
        ids_[2] = action->canceled.Subscribe([this](const engine::InputActionCallbackContext& c) { Add("canceled", c); });
    }
    ~Recorder() {
        action_->started.Unsubscribe(ids_[0]);
        action_->performed.Unsubscribe(ids_[1]);
        action_->canceled.Unsubscribe(ids_[2]);
    }
    // The calls since the last Take, joined by spaces.
    std::string Take() {
        std::string s;
        for (const std::string& c : calls_) s += (s.empty() ? "" : " ") + c;
        calls_.clear();
        return s;
    }
    // Counts since the last Take, which empties the list.
    int Count(std::string_view phase) const {
        int n = 0;
        for (const std::string& c : calls_) n += c == phase;
        return n;
    }
    engine::Vector3 lastValue;

private:
    void Add(const char* phase, const engine::InputActionCallbackContext& c) {
        calls_.emplace_back(phase);
        lastValue = c.value;
    }
    engine::InputAction* action_;
    engine::SubscriptionId ids_[3] = {};
    std::vector<std::string> calls_;
};

// A one-map definition with the given actions and bindings (JSON array texts).
inline std::string Definition(std::string_view actions, std::string_view bindings, std::string_view map = "Test") {
    // The texts are inserted as they are, so they must already be valid JSON.
    return std::string(R"({"name": "Defs", "maps": [{"name": ")") + std::string(map) + R"(", "actions": )" +
           std::string(actions) + R"(, "bindings": )" + std::string(bindings) + "}]}";
}

} // namespace inputtest
