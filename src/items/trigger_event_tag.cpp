/*
 * Passes the three trigger callbacks through one tag test, each with its own action list.
 */
#include "items/trigger_event_tag.h"

#include "platform/physics/collider.h"

void Trigger_Event_Tag::Fire(const engine::Collider& other, const engine::ActionList& actions) const {
    // Only the collider's own object is tested, not its parents.
    if (other.Object().Tag() == otherTagName) actions.Invoke();
}

void Trigger_Event_Tag::OnTriggerEnter(engine::Collider& other) { Fire(other, onTriggerEnter); }
void Trigger_Event_Tag::OnTriggerStay(engine::Collider& other) { Fire(other, onTriggerStay); }
void Trigger_Event_Tag::OnTriggerExit(engine::Collider& other) { Fire(other, onTriggerExit); }
