/*
 * Keeps a device's state as a flat array of floats, the slots, and computes each control's value
 * from the slots its layout names. Writes go the other way, from a control to its slots, and pass
 * through WriteSlot, which holds back a release that comes too soon after its press. BeginFrame
 * must run before the frame's writes: it saves the old slots for the press and release tests,
 * clears the deltas and applies the held releases.
 */
#include "platform/input/InputDevice.h"

#include "platform/input/InputText.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// The point at which a button slot counts as down for keeping taps.
constexpr float kTapPoint = 0.5f;
} // namespace

// The layout is kept by pointer and not copied, so it must outlive the device. Its slot count
// fixes the size of all four arrays.
InputDevice::InputDevice(int id, const InputLayout& layout, std::string product, std::string usage)
    : id_(id), layout_(&layout), product_(std::move(product)), usage_(std::move(usage)) {
    const auto n = static_cast<std::size_t>(layout.slotCount());
    state_.assign(n, 0.0f);
    previous_.assign(n, 0.0f);
    heldRelease_.assign(n, 0.0f);
    holdPending_.assign(n, 0);
}

bool InputDevice::HasUsage(std::string_view usage) const { return inputtext::EqualsIgnoreCase(usage_, usage); }

// Taking the array as an argument lets the same rules serve the current and the previous state. A
// d-pad uses four slots in the order up, down, left, right, so right minus left gives x and up
// minus down gives y.
Vector3 InputDevice::ReadFrom(const float* s, int control) const {
    const InputControlLayout& c = layout_->control(control);
    const auto at = [s](int slot) { return s[slot]; };
    switch (c.source) {
    case InputControlSource::Slot: return {at(c.slot), 0.0f, 0.0f};
    case InputControlSource::PositiveHalf: return {std::max(at(c.slot), 0.0f), 0.0f, 0.0f};
    // The negative half is reported as a positive amount: a slot at -0.4 reads 0.4 here and 0
    // through the positive half.
    case InputControlSource::NegativeHalf: return {std::max(-at(c.slot), 0.0f), 0.0f, 0.0f};
    case InputControlSource::Vector:
        return {at(c.slot), at(c.slot + 1), c.type == InputControlType::Vector3 ? at(c.slot + 2) : 0.0f};
    case InputControlSource::EitherOf: return {std::max(at(c.slot), at(c.slot2)), 0.0f, 0.0f};
    case InputControlSource::Dpad:
        return {at(c.slot + 3) - at(c.slot + 2), at(c.slot) - at(c.slot + 1), 0.0f};
    case InputControlSource::DpadX: return {at(c.slot + 3) - at(c.slot + 2), 0.0f, 0.0f};
    case InputControlSource::DpadY: return {at(c.slot) - at(c.slot + 1), 0.0f, 0.0f};
    }
    return {};
}

float InputDevice::Magnitude(int control) const {
    const Vector3 v = Read(control);
    switch (ControlType(control)) {
    case InputControlType::Vector2: return std::sqrt(v.x * v.x + v.y * v.y);
    case InputControlType::Vector3: return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    default: return std::fabs(v.x);
    }
}

// Compares the two saved states, so the answer stays the same however often it is asked, until a
// write or the next BeginFrame.
bool InputDevice::WasPressedThisFrame(int control, float pressPoint) const {
    return ReadFrom(state_.data(), control).x >= pressPoint && ReadFrom(previous_.data(), control).x < pressPoint;
}

bool InputDevice::WasReleasedThisFrame(int control, float pressPoint) const {
    return ReadFrom(state_.data(), control).x < pressPoint && ReadFrom(previous_.data(), control).x >= pressPoint;
}

void InputDevice::WriteSlot(int slot, float value) {
    const auto i = static_cast<std::size_t>(slot);
    // NaN or infinity would spread into every sum and comparison made from this slot, so it is
    // stored as rest.
    if (!std::isfinite(value)) value = 0.0f;
    if (layout_->slotKinds()[i] == InputSlotKind::Button) {
        // A button at 0 last frame that gets 1 and then 0 in this frame stays at 1, with the 0
        // kept for BeginFrame. A button already down last frame is released at once.
        const bool pressedThisFrame = state_[i] >= kTapPoint && previous_[i] < kTapPoint;
        if (value < kTapPoint && pressedThisFrame) {
            // Pressed and released inside one frame: the frame still sees the
            // press, the release lands at the start of the next one.
            heldRelease_[i] = value;
            holdPending_[i] = 1;
            anyHeld_ = true;
            return;
        }
        // A newer value replaces a release still waiting, or a button pressed again would drop at
        // the next frame.
        holdPending_[i] = 0;
    }
    state_[i] = value;
}

void InputDevice::Write(int control, const Vector3& v) {
    const InputControlLayout& c = layout_->control(control);
    switch (c.source) {
    case InputControlSource::Slot: WriteSlot(c.slot, v.x); break;
    case InputControlSource::PositiveHalf:
        // Both halves share one slot. With the stick at -0.6, writing 0 to the positive half must
        // not wipe out the push the other way, so zero is written only when this half is the one
        // in use.
        if (v.x > 0.0f || Slot(c.slot) > 0.0f) WriteSlot(c.slot, std::max(v.x, 0.0f));
        break;
    case InputControlSource::NegativeHalf:
        if (v.x > 0.0f || Slot(c.slot) < 0.0f) WriteSlot(c.slot, -std::max(v.x, 0.0f));
        break;
    case InputControlSource::Vector:
        WriteSlot(c.slot, v.x);
        WriteSlot(c.slot + 1, v.y);
        if (c.type == InputControlType::Vector3) WriteSlot(c.slot + 2, v.z);
        break;
    case InputControlSource::EitherOf:
        WriteSlot(c.slot, v.x);
        // The control reads the larger of its two slots, so a release must clear both, while a
        // press needs only the first.
        if (v.x <= 0.0f) WriteSlot(c.slot2, v.x);
        break;
    case InputControlSource::Dpad:
        WriteSlot(c.slot, std::max(v.y, 0.0f));
        WriteSlot(c.slot + 1, std::max(-v.y, 0.0f));
        WriteSlot(c.slot + 2, std::max(-v.x, 0.0f));
        WriteSlot(c.slot + 3, std::max(v.x, 0.0f));
        break;
    case InputControlSource::DpadX:
        WriteSlot(c.slot + 2, std::max(-v.x, 0.0f));
        WriteSlot(c.slot + 3, std::max(v.x, 0.0f));
        break;
    case InputControlSource::DpadY:
        WriteSlot(c.slot, std::max(v.x, 0.0f));
        WriteSlot(c.slot + 1, std::max(-v.x, 0.0f));
        break;
    }
}

// Steps add up within a frame: x steps of 3 and 4 read 7. Controls built from other sources ignore
// the call.
void InputDevice::Accumulate(int control, Vector2 delta) {
    const InputControlLayout& c = layout_->control(control);
    if (c.source == InputControlSource::Vector) {
        WriteSlot(c.slot, Slot(c.slot) + delta.x);
        WriteSlot(c.slot + 1, Slot(c.slot + 1) + delta.y);
    } else if (c.source == InputControlSource::Slot) {
        WriteSlot(c.slot, Slot(c.slot) + delta.x);
    }
}

void InputDevice::BeginFrame() {
    // Copy before anything is changed below, or the previous state would lose the last frame's
    // deltas and held taps.
    std::copy(state_.begin(), state_.end(), previous_.begin());
    const auto& kinds = layout_->slotKinds();
    for (std::size_t i = 0; i < state_.size(); ++i)
        if (kinds[i] == InputSlotKind::Delta) state_[i] = 0.0f;
    if (!anyHeld_) return;
    anyHeld_ = false;
    // The copy above still has the button down, so applying the release now makes
    // WasReleasedThisFrame true for this frame.
    for (std::size_t i = 0; i < state_.size(); ++i)
        if (holdPending_[i]) {
            state_[i] = heldRelease_[i];
            holdPending_[i] = 0;
        }
}

// The previous state is left alone, so a button that was down last frame still reports its
// release. Waiting releases are dropped because the slots are already at rest.
void InputDevice::ResetState() {
    std::fill(state_.begin(), state_.end(), 0.0f);
    std::fill(holdPending_.begin(), holdPending_.end(), std::uint8_t{0});
    anyHeld_ = false;
}

} // namespace engine
