// Toggle: an on/off control. Changing its state raises OnValueChanged and
// runs its scene-bound actions with the new state; inside a ToggleGroup it is
// exclusive (see toggle_group.h for the order of the reports). The group
// counts it while the toggle is active and enabled.
#pragma once

#include "platform/core/event.h"
#include "platform/scene/action_list.h"
#include "platform/scene/handle.h"
#include "platform/ui/selectable.h"

namespace engine {

class ToggleGroup;
class UiImage;

class Toggle : public Selectable {
public:
    bool isOn = false;
    Ref<ToggleGroup> group;
    Ref<UiImage> graphic;  // the check mark: shown while on
    ActionList onValueChanged;
    Event<bool> OnValueChanged;

    bool IsOn() const { return isOn; }
    // Sets the state and reports a change (nothing when it stays the same).
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }
    void SetGroup(ToggleGroup* g);

    void PointerUp(Vector2 at, bool inside) override;

    template <class V> void describe(V& v) {
        v.field("interactable", interactable);
        v.field("isOn", isOn);
        v.ref("group", group);
        v.ref("graphic", graphic);
        v.field("onValueChanged", onValueChanged);
        v.action("SetIsOn", &Toggle::SetIsOn);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(bool value, bool notify);
    void UpdateGraphic();
    ToggleGroup* joined_ = nullptr;
};

}  // namespace engine
