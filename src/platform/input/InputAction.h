#pragma once
#include "platform/core/Event.h"
#include "platform/input/InputActionCallbackContext.h"
#include "platform/input/InputInteraction.h"
#include "platform/input/InputProcessor.h"
#include "platform/input/InputValue.h"
#include "platform/math/Vector3.h"

#include <string>
#include <vector>

namespace engine {

class InputActionMap;
struct InputSettings;

// Value: continuous, started on first actuation, performed on every change,
// canceled at rest. Button: a press (performed once per press). PassThrough:
// performed whenever the value changes (back to zero included), no started or
// canceled.
enum class InputActionType { Value, Button, PassThrough };

// One action of a map: its definition, its current phase and value, and the
// started, performed and canceled notifications. Owned by its map. Values are
// refreshed once per frame by the input system; reads between updates return
// the same value.
class InputAction {
public:
    const std::string& name() const { return name_; }
    const std::string& id() const { return id_; }
    InputActionType type() const { return type_; }
    const std::string& expectedControlType() const { return expectedControlType_; }
    const std::string& processors() const { return processorsText_; }
    const std::string& interactions() const { return interactionsText_; }
    bool initialStateCheck() const { return initialStateCheck_; }
    InputActionMap* actionMap() const { return map_; }

    bool enabled() const { return enabled_; }
    // Enabling one action of a map; enabling the map enables all of them.
    void Enable();
    // An action in progress is canceled (with the notification) first.
    void Disable();

    InputActionPhase phase() const { return phase_; }
    bool IsInProgress() const { return phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed; }
    // The current value while the action is in progress, zero otherwise
    // (PassThrough actions: always the current value).
    template <class T> T ReadValue() const { return InputValueAs<T>(CurrentValue()); }
    Vector3 CurrentValue() const;
    // The magnitude of the driving binding (before the action's own processors).
    float magnitude() const { return magnitude_; }
    // The control that drives the action now; none at rest.
    InputControlRef activeControl() const { return activeControl_; }

    // Held at or past the press point, released below press point x release threshold.
    bool IsPressed() const { return pressed_; }
    bool WasPressedThisFrame() const { return pressedThisFrame_; }
    bool WasReleasedThisFrame() const { return releasedThisFrame_; }
    bool WasPerformedThisFrame() const { return performedThisFrame_; }

    // Indices of this action's own bindings in its map (composites, not their parts).
    const std::vector<int>& bindingIndices() const { return bindingIndices_; }

    Event<const InputActionCallbackContext&> started;
    Event<const InputActionCallbackContext&> performed;
    Event<const InputActionCallbackContext&> canceled;

private:
    friend class InputActionMap;
    friend class InputActionAsset;

    // Feeds one update's winning binding to the phase logic.
    void Process(const Vector3& value, float magnitude, InputControlRef control, const InputInteraction* interaction,
                 double time, const InputSettings& settings);
    void BeginUpdate();
    void Notify(InputActionPhase phase, double time);
    void Cancel(double time);
    void ForgetDevice(const void* device);

    void ProcessValue(double time);
    void ProcessPress(const InputInteraction* interaction, float pressPoint, float releasePoint, double time);

    InputActionMap* map_ = nullptr;
    std::string name_;
    std::string id_;
    InputActionType type_ = InputActionType::Value;
    std::string expectedControlType_;
    std::string processorsText_;
    std::string interactionsText_;
    bool initialStateCheck_ = false;
    int dimensions_ = 0; // 1, 2 or 3; 0 follows the driving binding
    std::vector<InputProcessor> processorList_;
    bool hasInteraction_ = false;
    InputInteraction interaction_;
    std::vector<int> bindingIndices_;

    bool enabled_ = false;
    InputActionPhase phase_ = InputActionPhase::Disabled;
    Vector3 value_;
    Vector3 notifiedValue_;
    float magnitude_ = 0.0f;
    InputControlRef activeControl_;
    const InputInteraction* activeInteraction_ = nullptr;
    double startTime_ = 0.0;
    bool waitingForRelease_ = false;
    bool pressed_ = false;
    bool pressedThisFrame_ = false;
    bool releasedThisFrame_ = false;
    bool performedThisFrame_ = false;
};

} // namespace engine
