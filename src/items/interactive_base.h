// InteractiveBase: the base of every object the player can use through the
// interaction controller's look ray (pick-ups, weapon pick-ups). A component
// on the usable object; InteractController calls Interact on the object
// looked at when the player presses the interaction control.
#pragma once

#include "platform/scene/component.h"

class InteractiveBase : public engine::Component {
public:
    // What using the object does.
    virtual void OnInteract() = 0;
    void Interact() { OnInteract(); }

    template <class V> void describe(V&) {}
};
