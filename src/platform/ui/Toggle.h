#pragma once
#include "platform/core/Reference.h"
#include "platform/core/SerializedEvent.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/ToggleGroup.h"

namespace engine {

// An on/off switch flipped by a click. Its graphic (the checkmark) shows
// while it is on. In a group, switching one on switches the others off, and
// unless the group allows it the one that is on cannot be clicked off.
// Listeners hear each change once.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    static constexpr const char* TypeNameStatic() { return "Toggle"; }

    ObjectRef<Graphic> graphic; // shown while on
    SerializedEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    // Shows the state without telling listeners (others in the group still follow).
    void SetIsOnWithoutNotify(bool on);

    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& e) override;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Describe(FieldVisitor& v) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();

    ObjectRef<ToggleGroup> group_;
    Ref<ToggleGroup> registeredWith_; // the group whose list holds this toggle
    bool isOn_ = true;
};

} // namespace engine
