#pragma once
#include "platform/input/InputAction.h"
#include "platform/input/InputBinding.h"
#include "platform/input/InputBindingComposite.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputControlRef.h"
#include "platform/input/InputInteraction.h"
#include "platform/input/InputProcessor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputActionAsset;
struct InputSettings;

// A named group of actions and their bindings ("Vehicle", "Camera"), enabled
// and disabled together. Owned by its asset. Bindings are matched to the
// connected devices when the map is first used and again whenever a device
// comes or goes or the mask changes; a frame's update allocates nothing.
class InputActionMap {
public:
    ~InputActionMap();
    InputActionMap(const InputActionMap&) = delete;
    InputActionMap& operator=(const InputActionMap&) = delete;

    const std::string& name() const { return name_; }
    const std::string& id() const { return id_; }
    InputActionAsset* asset() const { return asset_; }
    const std::vector<InputAction*>& actions() const { return actionList_; }
    // Every binding in definition order, composites followed by their parts.
    const std::vector<InputBinding>& bindings() const { return bindings_; }

    // By name (case-insensitive) or id; null when missing, with an error line
    // when `throwIfNotFound` asks for a match.
    InputAction* FindAction(std::string_view nameOrId, bool throwIfNotFound = false) const;

    void Enable();
    void Disable();
    // True while any of its actions is enabled.
    bool enabled() const;

    // Only bindings matching the mask take part (together with the asset's mask).
    const std::optional<InputBinding>& bindingMask() const { return bindingMask_; }
    void SetBindingMask(std::optional<InputBinding> mask);
    // Only these devices (by id) take part; none set: the asset's list, or all.
    const std::optional<std::vector<int>>& devices() const { return devices_; }
    void SetDevices(std::optional<std::vector<int>> deviceIds);

    // Whether binding `index` takes part now (loaded cleanly, bound, inside the
    // masks), and how many controls it is matched to.
    bool IsBindingActive(int index);
    int ResolvedControlCount(int index);

private:
    friend class InputAction;
    friend class InputActionAsset;

    struct BindingData {
        bool valid = false;   // loaded without problems
        bool unbound = false; // empty path: never actuates, no error
        InputControlPath path;
        std::vector<InputProcessor> processors;
        bool hasInteraction = false;
        InputInteraction interaction;
        bool isComposite = false;
        InputBindingComposite composite;
        std::vector<int> parts; // composite: its part bindings
        bool negativeBound = false; // 1DAxis: some negative part has a path
        int part = -1;          // part: its index within the composite
        int parent = -1;        // part: its composite
        int action = -1;        // index into actions_
        // Matched to devices:
        bool included = false;
        int controlsBegin = 0;
        int controlsEnd = 0;
        // A binding already actuated when an action without an initial state
        // check was enabled is ignored until its value changes.
        bool waitForChange = false;
        Vector3 waitValue;
    };

    InputActionMap(InputActionAsset* asset, std::string name, std::string id);

    void ActionEnabled(InputAction& action);
    void Update(double time, const InputSettings& settings);
    void EnsureResolved();
    void Resolve();
    void Invalidate() { dirty_ = true; }
    bool PassesMasks(const InputBinding& binding) const;
    // Value, magnitude and driving control of binding `index`; false when it takes no part.
    bool Evaluate(int index, Vector3& value, int& dimensions, float& magnitude, InputControlRef& control,
                  const InputSettings& settings) const;
    Vector3 ReadControl(const InputControlRef& ref, int& dimensions) const;

    InputActionAsset* asset_;
    std::string name_;
    std::string id_;
    std::vector<std::unique_ptr<InputAction>> actions_;
    std::vector<InputAction*> actionList_;
    std::vector<InputBinding> bindings_;
    std::vector<BindingData> data_;
    std::vector<InputControlRef> controls_;
    std::optional<InputBinding> bindingMask_;
    std::optional<std::vector<int>> devices_;
    std::uint64_t resolvedGeneration_ = 0;
    bool dirty_ = true;
};

} // namespace engine
