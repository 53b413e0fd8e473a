/*
 * Holds an on/off state, shows it by fading the graphic in or out, and keeps it in agreement with
 * a toggle group. Clicks and both setters end in Set, which consults the group, updates the
 * graphic and then tells listeners. Membership lasts only while the toggle is enabled: `group_` is
 * the group it wants, `registeredWith_` the one it has joined.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/ToggleGroup.h"

namespace engine {

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    // Stored before the group is asked, so AnyTogglesOn sees the new state; if no other member is
    // on, the switch-off is taken back.
    isOn_ = on;
    ToggleGroup* g = registeredWith_.Get();
    if (g && g->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        // A group without switch-off keeps one member on: the last one cannot go.
        if (!isOn_ && !g->allowSwitchOff && !g->AnyTogglesOn()) isOn_ = true;
        if (isOn_) g->NotifyToggleOn(*this, notify);
    }
    ShowGraphic();
    // The state differs from `on` when the group refused the change or a listener switched this
    // toggle back meanwhile; nothing is announced then.
    if (notify && isOn_ == on) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) g->SetCrossFadeAlpha(isOn_ ? 1.0f : 0.0f);
}

void Toggle::SetGroup(ToggleGroup* group) {
    // The wish is kept even while the toggle is inactive; OnEnable does the joining later. The old
    // group is left before the new one is joined, so the toggle is never in two lists.
    group_ = group;
    if (registeredWith_ && registeredWith_.Get() != group) {
        registeredWith_->Unregister(*this);
        registeredWith_.Reset();
    }
    if (group && IsActiveAndEnabled() && registeredWith_.Get() != group) {
        registeredWith_.Reset(group);
        group->Register(*this);
        // Joining a group that already has one on: this one gives way.
        if (isOn_ && group->IsActiveAndEnabled()) group->NotifyToggleOn(*this, false);
    }
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left || !CanAct()) return;
    ToggleGroup* g = registeredWith_.Get();
    if (isOn_ && g && g->IsActiveAndEnabled() && !g->allowSwitchOff) return;
    SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group_.Get(); g && registeredWith_.Get() != g) {
        registeredWith_.Reset(g);
        g->Register(*this);
    }
    ShowGraphic();
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    // The group holds plain pointers, so the toggle has to leave the list here. `group_` stays
    // set, which lets OnEnable join again.
    if (ToggleGroup* g = registeredWith_.Get()) g->Unregister(*this);
    registeredWith_.Reset();
}

void Toggle::Start() {
    Selectable::Start();
    ShowGraphic();
}

void Toggle::Describe(FieldVisitor& v) {
    Selectable::Describe(v);
    Visit(v, "graphic", graphic);
    Visit(v, "group", group_);
    Visit(v, "isOn", isOn_);
    Visit(v, "onValueChanged", onValueChanged);
    VisitOperation(v, "SetIsOn", this, &Toggle::SetIsOn);
    VisitOperation(v, "SetIsOnWithoutNotify", this, &Toggle::SetIsOnWithoutNotify);
}

} // namespace engine
