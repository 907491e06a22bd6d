// Trigger_Event_Tag: a trigger volume that runs scene-bound actions when a
// collider whose object carries exactly the tag `otherTagName` enters it,
// stays in it (once per physics step) or leaves it. A component on the
// trigger's object; the physics delivers the contacts.
#pragma once

#include <string>

#include "platform/scene/action_list.h"
#include "platform/scene/component.h"

class Trigger_Event_Tag : public engine::Component {
public:
    std::string otherTagName;  // compared exactly, case included
    engine::ActionList onTriggerEnter;
    engine::ActionList onTriggerExit;
    engine::ActionList onTriggerStay;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    template <class V> void describe(V& v) {
        v.field("otherTagName", otherTagName);
        v.field("onTriggerEnter", onTriggerEnter);
        v.field("onTriggerExit", onTriggerExit);
        v.field("onTriggerStay", onTriggerStay);
    }

private:
    void Fire(const engine::Collider& other, const engine::ActionList& actions) const;
};
