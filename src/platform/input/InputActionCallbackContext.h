#pragma once
#include "platform/input/InputControlRef.h"
#include "platform/input/InputValue.h"
#include "platform/math/Vector3.h"

namespace engine {

class InputAction;
class InputInteraction;

enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };

// What a started, performed or canceled notification carries. Valid only during
// the call; copy the value out to keep it.
struct InputActionCallbackContext {
    InputAction* action = nullptr;   // not owned
    InputActionPhase phase = InputActionPhase::Waiting;
    double time = 0.0;               // unscaled seconds, when the notification was raised
    double startTime = 0.0;          // when the action started
    InputControlRef control;         // the control that drives the action (none on cancel by disable)
    const InputInteraction* interaction = nullptr; // null when the action's type decides
    Vector3 value;                   // zero in canceled

    bool started() const { return phase == InputActionPhase::Started; }
    bool performed() const { return phase == InputActionPhase::Performed; }
    bool canceled() const { return phase == InputActionPhase::Canceled; }
    template <class T> T ReadValue() const { return InputValueAs<T>(value); }
    bool ReadValueAsButton() const { return InputValueAs<bool>(value); }
};

} // namespace engine
