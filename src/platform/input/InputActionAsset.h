#pragma once
#include "platform/input/InputActionMap.h"
#include "platform/input/InputBinding.h"
#include "platform/input/InputControlScheme.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputDevice;
struct InputSettings;

// A set of action maps and control schemes built from a definition text (JSON:
// "name", "maps" with "actions" and "bindings", "controlSchemes"). Loading is
// tolerant of members it does not know, and strict about what it cannot run:
// an unknown path, processor, interaction or composite, or a malformed one, gets
// one error line naming the asset, map, action and binding, and that binding is
// skipped; everything else loads and works.
//
// Every live asset is updated by the input system at the start of each frame.
// Do not destroy an asset from inside one of its own notifications.
class InputActionAsset {
public:
    // Never null: a text that is not JSON gives an empty asset and one error line.
    // `sourceName` names the text in error lines (the asset's "name" when empty).
    static std::unique_ptr<InputActionAsset> FromJson(std::string_view json, std::string_view sourceName = {});
    ~InputActionAsset();
    InputActionAsset(const InputActionAsset&) = delete;
    InputActionAsset& operator=(const InputActionAsset&) = delete;

    const std::string& name() const { return name_; }
    const std::vector<InputActionMap*>& actionMaps() const { return mapList_; }
    const std::vector<InputControlScheme>& controlSchemes() const { return controlSchemes_; }
    // Every binding of every map, in map order.
    const std::vector<InputBinding>& bindings() const { return allBindings_; }
    // Problems reported while loading (each was one error line).
    std::size_t loadErrorCount() const { return loadErrors_; }

    InputActionMap* FindActionMap(std::string_view nameOrId, bool throwIfNotFound = false) const;
    // "Map/Action", an action name (first map that has it) or an id.
    InputAction* FindAction(std::string_view nameOrId, bool throwIfNotFound = false) const;
    // Index in bindings() of the first binding matching `mask`, and its action; -1 and null when none.
    int FindBinding(const InputBinding& mask, InputAction*& action) const;
    // Position of the scheme called `name` (case-insensitive), or -1.
    int FindControlSchemeIndex(std::string_view name) const;
    bool Contains(const InputAction* action) const;

    // Every action of every map, in order.
    std::vector<InputAction*>::const_iterator begin() const { return allActions_.begin(); }
    std::vector<InputAction*>::const_iterator end() const { return allActions_.end(); }

    void Enable();
    void Disable();
    bool enabled() const;

    const std::optional<InputBinding>& bindingMask() const { return bindingMask_; }
    void SetBindingMask(std::optional<InputBinding> mask);
    const std::optional<std::vector<int>>& devices() const { return devices_; }
    void SetDevices(std::optional<std::vector<int>> deviceIds);

    // Updates every live asset: called by the input system once per frame.
    static void UpdateAll(double time, const InputSettings& settings);
    // A device is about to go away: every action driven by it lets go of it now.
    static void ForgetDeviceEverywhere(const InputDevice* device);

private:
    InputActionAsset();
    void Load(std::string_view json, std::string_view sourceName);
    void Error(const std::string& text);

    std::string name_;
    std::string sourceName_;
    std::vector<std::unique_ptr<InputActionMap>> maps_;
    std::vector<InputActionMap*> mapList_;
    std::vector<InputAction*> allActions_;
    std::vector<InputBinding> allBindings_;
    std::vector<InputControlScheme> controlSchemes_;
    std::optional<InputBinding> bindingMask_;
    std::optional<std::vector<int>> devices_;
    std::size_t loadErrors_ = 0;
};

} // namespace engine
