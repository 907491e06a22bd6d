/*
 * Holds both sides of exclusive toggles: the group's member list and the toggle's own state
 * change. A toggle joins its group while enabled and leaves on disable; Set flips the state, lets
 * the group turn the others off, then updates the check mark and reports.
 */
#include "platform/ui/toggle.h"

#include "platform/ui/toggle_group.h"
#include "platform/ui/ui_image.h"

namespace engine {

bool ToggleGroup::AnyTogglesOn() const {
    for (const auto& t : toggles_)
        if (t && t->IsOn()) return true;
    return false;
}

void ToggleGroup::Register(Toggle& t) {
    for (const auto& x : toggles_)
        if (x.Get() == &t) return;
    toggles_.emplace_back(&t);
}

void ToggleGroup::Unregister(Toggle& t) {
    // References whose toggle is gone are dropped along the way.
    std::erase_if(toggles_, [&](const Ref<Toggle>& x) { return !x || x.Get() == &t; });
}

void ToggleGroup::NotifyToggleOn(Toggle& chosen) {
    // A copy: a report may change the group.
    std::vector<Ref<Toggle>> toggles = toggles_;
    for (const auto& ref : toggles)
        if (Toggle* t = ref.Get(); t && t != &chosen && t->IsOn()) t->SetIsOn(false);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (joined_) joined_->Unregister(*this);
    joined_ = nullptr;
    group = g;
    if (g && IsActiveAndEnabled()) {
        g->Register(*this);
        joined_ = g;
    }
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group.Get()) {
        g->Register(*this);
        joined_ = g;
    }
    UpdateGraphic();
}

void Toggle::OnDisable() {
    // joined_ is only compared here, not followed; the group is reached through its handle.
    if (ToggleGroup* g = group.Get(); g && g == joined_) g->Unregister(*this);
    joined_ = nullptr;
}

void Toggle::Set(bool value, bool notify) {
    if (isOn == value) return;
    isOn = value;
    ToggleGroup* g = group.Get();
    if (g && IsActiveAndEnabled()) {
        // isOn is already written, so AnyTogglesOn counts this toggle's new state. If the only
        // toggle on is set to false and allowSwitchOff is false, none is on, so it goes back to
        // true and leaves below without a report.
        if (isOn || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            isOn = true;
            // The others report first; this toggle reports last, below.
            if (notify) g->NotifyToggleOn(*this);
            else
                for (const auto& ref : g->Toggles())
                    if (Toggle* t = ref.Get(); t && t != this) t->SetIsOnWithoutNotify(false);
        }
        // Also taken when a listener of another toggle switched this one back during the reports.
        if (isOn == !value) return;  // refused: the last one on stays on
    }
    UpdateGraphic();
    if (notify) {
        OnValueChanged.Raise(isOn);
        onValueChanged.Invoke(ActionArg::Of(isOn));
    }
}

void Toggle::UpdateGraphic() {
    if (UiImage* check = graphic.Get()) check->CrossFadeAlpha(isOn ? 1.0f : 0.0f, 0.0f, true);
}

void Toggle::PointerUp(Vector2 at, bool inside) {
    // Read before the base call, which clears it.
    bool wasPressed = Pressed();
    Selectable::PointerUp(at, inside);
    if (wasPressed && inside && Usable()) SetIsOn(!isOn);
}

}  // namespace engine
