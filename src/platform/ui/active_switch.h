// ActiveSwitch: lets interface controls and scene events show and hide an
// object (menus opening panels): bound operations that activate or
// deactivate the object this component sits on. It acts on its own object,
// so it is called while that object is inactive too (a bound action reaches
// a disabled component directly).
#pragma once

#include "platform/scene/component.h"

namespace engine {

class ActiveSwitch : public Component {
public:
    void SetActive(bool active) { Object().SetActive(active); }
    void Show() { SetActive(true); }
    void Hide() { SetActive(false); }
    void Toggle() { SetActive(!Object().ActiveSelf()); }

    template <class V> void describe(V& v) {
        v.action("SetActive", &ActiveSwitch::SetActive);
        v.action("Show", &ActiveSwitch::Show);
        v.action("Hide", &ActiveSwitch::Hide);
        v.action("Toggle", &ActiveSwitch::Toggle);
    }
};

}  // namespace engine
