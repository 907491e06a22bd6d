/*
 * Turns switches of the enabled flag and requests for routines into calls on the engine that holds
 * the component's object. Outside a world SetEnabled only stores the flag.
 */
#include "platform/scene/component.h"

#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const { return object_->GetTransform(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!object_ || !object_->inWorld_ || destroying_) return;
    Engine& e = *object_->engine_;
    // Without created_, OnEnable could run before OnCreate. Testing active_ keeps a component from
    // entering the frame list twice.
    if (enabled && created_ && object_->activeInHierarchy_ && !active_) e.ActivateComponent(*this);
    if (!enabled && active_) e.DeactivateComponent(*this);
}

void Component::StartRoutine(Routine routine) {
    if (!object_ || !object_->inWorld_ || !object_->activeInHierarchy_ || destroying_) {
        LogWarning("a routine of ", TypeName(), " on '", object_ ? object_->Name() : std::string("?"),
                   "' was not started: its object is not active");
        return;
    }
    Engine& e = *object_->engine_;
    // The start time and frame number are passed along for the scheduler.
    e.Routines().Start(*this, std::move(routine), e.Time().time, e.Time().frameCount);
}

void Component::StopAllRoutines() {
    if (routineCount_ > 0 && object_ && object_->engine_) object_->engine_->Routines().StopAll(*this);
}

}  // namespace engine
