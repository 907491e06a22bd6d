// Button: a control that runs its click actions (bound by scene data) and
// raises OnClick when clicked while usable.
#pragma once

#include "platform/core/event.h"
#include "platform/scene/action_list.h"
#include "platform/ui/selectable.h"

namespace engine {

class Button : public Selectable {
public:
    ActionList onClick;
    Event<> OnClick;
    // What every click of a usable button also does, before its actions
    // (the game plays its interface click); empty: nothing.
    static inline Callback clickFeedback;

    // A click from code or the pointer; nothing while not usable.
    void Click();

    void PointerUp(Vector2 at, bool inside) override;

    template <class V> void describe(V& v) {
        v.field("interactable", interactable);
        v.field("onClick", onClick);
        v.action("Click", &Button::Click);
    }
};

}  // namespace engine
