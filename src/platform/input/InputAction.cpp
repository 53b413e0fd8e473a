/*
 * Turns control readings into the started, performed and canceled callbacks of an action. Process
 * stores a reading, updates the press flags, then hands over to pass-through, press or plain value
 * handling, which move phase_ and call Notify. Listeners run in the middle of these steps and may
 * disable the action, so enabled_ is checked again before the phase moves on.
 */
#include "platform/input/InputAction.h"

#include "platform/core/Time.h"
#include "platform/input/InputActionMap.h"
#include "platform/input/InputSettings.h"

namespace engine {
namespace {
bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
} // namespace

Vector3 InputAction::CurrentValue() const {
    if (type_ == InputActionType::PassThrough) return enabled_ ? value_ : Vector3{};
    return IsInProgress() ? value_ : Vector3{};
}

void InputAction::Enable() {
    if (enabled_) return;
    enabled_ = true;
    phase_ = InputActionPhase::Waiting;
    value_ = notifiedValue_ = Vector3{};
    magnitude_ = 0.0f;
    activeControl_ = {};
    activeInteraction_ = nullptr;
    waitingForRelease_ = pressed_ = false;
    // The map hears of it last, when the action is already waiting with its old state cleared.
    if (map_) map_->ActionEnabled(*this);
}

void InputAction::Disable() {
    if (!enabled_) return;
    // Read before enabled_ and phase_ change. The cancel below goes out before the control is
    // cleared, so listeners still learn which one was active.
    const bool inProgress = IsInProgress();
    enabled_ = false;
    if (inProgress) {
        phase_ = InputActionPhase::Canceled;
        Notify(InputActionPhase::Canceled, Time::unscaledTime());
    }
    phase_ = InputActionPhase::Disabled;
    value_ = notifiedValue_ = Vector3{};
    magnitude_ = 0.0f;
    activeControl_ = {};
    waitingForRelease_ = pressed_ = false;
}

// Process only ever sets these flags, so this has to run before a new update's readings or old
// edges would show again.
void InputAction::BeginUpdate() { pressedThisFrame_ = releasedThisFrame_ = performedThisFrame_ = false; }

void InputAction::Notify(InputActionPhase phase, double time) {
    InputActionCallbackContext context;
    context.action = this;
    context.phase = phase;
    context.time = time;
    context.startTime = startTime_;
    context.control = activeControl_;
    context.interaction = activeInteraction_;
    context.value = phase == InputActionPhase::Canceled ? Vector3{} : value_;
    switch (phase) {
    case InputActionPhase::Started: started.Invoke(context); break;
    case InputActionPhase::Performed:
        performedThisFrame_ = true;
        // Recorded before the listeners run: if one disables the action, the zero written by
        // Disable stays.
        notifiedValue_ = value_;
        performed.Invoke(context);
        break;
    case InputActionPhase::Canceled: canceled.Invoke(context); break;
    default: break;
    }
}

void InputAction::Cancel(double time) {
    phase_ = InputActionPhase::Canceled;
    waitingForRelease_ = false;
    Notify(InputActionPhase::Canceled, time);
    // A cancel listener may have disabled the action, and its Disabled phase must then stand.
    if (enabled_) phase_ = InputActionPhase::Waiting;
    activeControl_ = {};
    notifiedValue_ = Vector3{};
}

void InputAction::ForgetDevice(const void* device) {
    if (activeControl_.device == device) activeControl_ = {};
}

void InputAction::Process(const Vector3& value, float magnitude, InputControlRef control,
                          const InputInteraction* interaction, double time, const InputSettings& settings) {
    value_ = value;
    magnitude_ = magnitude;
    // A zero reading keeps the last control, so the cancel it causes can still name it.
    if (magnitude > 0.0f) activeControl_ = control;

    const InputInteraction* chosen = interaction ? interaction : (hasInteraction_ ? &interaction_ : nullptr);
    const float pressPoint =
        chosen && chosen->pressPoint() > 0.0f ? chosen->pressPoint() : settings.defaultButtonPressPoint;
    // The lower release point stops flicker around the press point. With a press point of 0.5 and
    // a threshold of 0.75 it is 0.375, so a press that sags to 0.4 still holds.
    const float releasePoint = pressPoint * settings.buttonReleaseThreshold;

    // The test against zero matters when the press point is 0, where an idle control would
    // otherwise count as pressed.
    if (!pressed_ && magnitude >= pressPoint && magnitude > 0.0f) {
        pressed_ = true;
        pressedThisFrame_ = true;
    } else if (pressed_ && magnitude <= releasePoint) {
        pressed_ = false;
        releasedThisFrame_ = true;
    }

    if (type_ == InputActionType::PassThrough) {
        if (magnitude > 0.0f || control) activeControl_ = control;
        // Performs on any change of value, including the return to zero; no start or cancel is
        // sent from here.
        if (!Same(value_, notifiedValue_)) {
            phase_ = InputActionPhase::Performed;
            Notify(InputActionPhase::Performed, time);
        }
        return;
    }
    if (chosen || type_ == InputActionType::Button) {
        activeInteraction_ = chosen;
        ProcessPress(chosen, pressPoint, releasePoint, time);
    } else {
        activeInteraction_ = nullptr;
        ProcessValue(time);
    }
}

// Readings of 0.4, 0.4, 0.7 and 0 give started and performed, then nothing, then performed, then
// canceled.
void InputAction::ProcessValue(double time) {
    if (magnitude_ > 0.0f) {
        if (phase_ == InputActionPhase::Waiting) {
            startTime_ = time;
            phase_ = InputActionPhase::Started;
            Notify(InputActionPhase::Started, time);
            if (!enabled_) return;
            phase_ = InputActionPhase::Performed;
            Notify(InputActionPhase::Performed, time);
        } else if (!Same(value_, notifiedValue_)) {
            phase_ = InputActionPhase::Performed;
            Notify(InputActionPhase::Performed, time);
        }
    } else if (IsInProgress()) {
        Cancel(time);
    }
}

// For PressOnly with press point 0.5 and release point 0.375: 0.2 starts, 0.6 performs, 0.4 does
// nothing, 0.3 starts anew and 0 cancels. The lambdas return enabled_, so callers can stop once a
// listener has disabled the action.
void InputAction::ProcessPress(const InputInteraction* interaction, float pressPoint, float releasePoint, double time) {
    using Behavior = InputInteraction::Behavior;
    const Behavior behavior = interaction ? interaction->behavior() : Behavior::PressOnly;
    const float m = magnitude_;
    const auto start = [&] {
        startTime_ = time;
        phase_ = InputActionPhase::Started;
        Notify(InputActionPhase::Started, time);
        return enabled_;
    };
    const auto perform = [&] {
        phase_ = InputActionPhase::Performed;
        Notify(InputActionPhase::Performed, time);
        return enabled_;
    };

    if (waitingForRelease_) {
        if (m > releasePoint) return;
        waitingForRelease_ = false;
        if (behavior == Behavior::PressOnly) {
            if (m == 0.0f) Cancel(time);
            else start();
            return;
        }
        // Released: ReleaseOnly and PressAndRelease perform now.
        if (!perform()) return;
        // A full release ends in Waiting without a cancel, since the release itself performed. A
        // partial one starts the next press at once.
        if (m == 0.0f) {
            phase_ = InputActionPhase::Waiting;
            activeControl_ = {};
        } else {
            start();
        }
        return;
    }
    if (m >= pressPoint && m > 0.0f) {
        if (phase_ == InputActionPhase::Waiting && !start()) return;
        // Set before performing, so that a listener's Disable can clear it, and so that further
        // readings above the release point do not perform again.
        waitingForRelease_ = true;
        if (behavior != Behavior::ReleaseOnly) perform();
    } else if (m > 0.0f && phase_ == InputActionPhase::Waiting) {
        start();
    } else if (m == 0.0f && phase_ == InputActionPhase::Started) {
        // The control went back to zero before reaching the press point.
        Cancel(time);
    }
}

} // namespace engine
