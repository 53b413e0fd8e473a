/*
 * Keeps a list of the enabled toggles that joined and enforces the limit on how many are on.
 * Toggle::Set calls NotifyToggleOn when a member comes on, and the others are switched off from
 * here. EnsureValidState repairs the starting state once, from Start.
 */
#include "platform/ui/ToggleGroup.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Toggle.h"

#include <algorithm>

namespace engine {

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Toggle* t) { return t->isOn(); });
}

Toggle* ToggleGroup::FirstActiveToggle() const {
    for (Toggle* t : toggles_)
        if (t->isOn()) return t;
    return nullptr;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
    // Index walk: a listener may switch toggles or leave the group.
    for (std::size_t i = 0; i < toggles_.size(); ++i) {
        Toggle* t = toggles_[i];
        if (t == &toggle || !t->isOn()) continue;
        // Written directly and not through Toggle::Set, so the group is not consulted again for
        // each member switched off.
        t->isOn_ = false;
        t->ShowGraphic();
        if (notify) t->onValueChanged.Invoke(false);
    }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const bool keep = allowSwitchOff;
    // Raised for the duration of the loop, since otherwise the last member on would refuse to go
    // off.
    allowSwitchOff = true;
    for (std::size_t i = 0; i < toggles_.size(); ++i) {
        Toggle* t = toggles_[i];
        if (notify) {
            t->SetIsOn(false);
        } else {
            t->SetIsOnWithoutNotify(false);
        }
    }
    allowSwitchOff = keep;
}

void ToggleGroup::Register(Toggle& t) {
    if (std::find(toggles_.begin(), toggles_.end(), &t) == toggles_.end()) toggles_.push_back(&t);
}

void ToggleGroup::Unregister(Toggle& t) { std::erase(toggles_, &t); }

void ToggleGroup::EnsureValidState() {
    if (allowSwitchOff || toggles_.empty()) return;
    // With none on, the first to join is switched on and its listeners are told. With A off and B
    // and C on, B stays and C goes off silently.
    if (!AnyTogglesOn()) toggles_.front()->SetIsOn(true);
    // Authored data may have left several on: keep the first, quietly, as if it had been authored so.
    if (Toggle* first = FirstActiveToggle()) NotifyToggleOn(*first, false);
}

void ToggleGroup::Start() { EnsureValidState(); }

void ToggleGroup::Describe(FieldVisitor& v) { Visit(v, "allowSwitchOff", allowSwitchOff); }

} // namespace engine
