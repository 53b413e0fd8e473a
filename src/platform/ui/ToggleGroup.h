#pragma once
#include "platform/core/Component.h"

#include <vector>

namespace engine {

class Toggle;

// At most one toggle of the group is on; with allowSwitchOff false, exactly
// one (once the group has any).
class ToggleGroup : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "ToggleGroup"; }

    bool allowSwitchOff = false;

    // Enabled toggles of the group, in the order they joined.
    const std::vector<Toggle*>& toggles() const { return toggles_; }
    bool AnyTogglesOn() const;
    Toggle* FirstActiveToggle() const;
    // Switches every other member off (telling their listeners when `notify`).
    void NotifyToggleOn(Toggle& toggle, bool notify = true);
    void SetAllTogglesOff(bool notify = true);

    void Start() override;
    void Describe(FieldVisitor& v) override;

private:
    friend class Toggle;
    void Register(Toggle& t);
    void Unregister(Toggle& t);
    void EnsureValidState();
    std::vector<Toggle*> toggles_;
};

} // namespace engine
