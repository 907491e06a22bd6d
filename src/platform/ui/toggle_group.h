// ToggleGroup: makes its toggles exclusive. Turning one on turns the one that
// was on off first (it reports its change), and the newly chosen toggle
// reports its own change last. With allowSwitchOff false the last toggle
// that is on cannot be turned off by itself.
#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace engine {

class Toggle;

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    // Toggles that belong to the group, in the order they joined.
    const std::vector<Ref<Toggle>>& Toggles() const { return toggles_; }

    template <class V> void describe(V& v) { v.field("allowSwitchOff", allowSwitchOff); }

private:
    friend class Toggle;
    void Register(Toggle& t);
    void Unregister(Toggle& t);
    // Turns every other toggle that is on off, with their reports.
    void NotifyToggleOn(Toggle& chosen);
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
