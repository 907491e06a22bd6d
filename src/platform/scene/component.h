// Component: the base of every behaviour attached to a scene object. The
// object owns its components; the Engine calls their lifecycle hooks:
//   OnCreate   once, when the object is first active in the hierarchy
//   OnEnable   each time it becomes enabled and active in the hierarchy
//   OnStart    once, just before its first frame step (or physics step)
//   OnFixedUpdate / OnUpdate / OnLateUpdate   each physics step / frame
//   OnDisable  each time it stops being enabled and active (also before
//              destruction); its timed routines end here
//   OnDestroy  once, when it (or its object) is destroyed, if OnCreate ran
// A component that is not enabled is skipped by the frame loop but can still
// be called directly. An exception thrown by a hook is logged and ends that
// component's hook for this frame only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/handle.h"
#include "platform/scene/routine.h"

namespace engine {

class SceneObject;
class Transform;
class Engine;
class Collider;
namespace detail {
class SceneFileLoader;
}

class Component : public Handled {
public:
    Component() = default;
    ~Component() override;

    SceneObject& Object() const { return *object_; }
    Transform& GetTransform() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, created and its object active in the hierarchy.
    bool IsActiveAndEnabled() const { return active_; }

    // The registered type name ("GameController"), or "" for unregistered types.
    std::string_view TypeName() const { return typeName_; }

    // Timed routines (see routine.h). Starting runs the routine up to its
    // first wait at once. A routine of an inactive object is not started.
    void StartRoutine(Routine routine);
    void StopAllRoutines();
    int RoutineCount() const { return routineCount_; }

    // Look-ups on the owning object (see SceneObject).
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // Trigger volumes: the physics delivers these to the enabled components of
    // the trigger's object, with the collider that entered, stayed or left.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFixedUpdate() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Engine;
    friend class detail::SceneFileLoader;
    friend class RoutineScheduler;
    friend class ComponentRegistry;

    SceneObject* object_ = nullptr;
    std::string_view typeName_;
    bool enabled_ = true;
    bool created_ = false;  // OnCreate has run
    bool started_ = false;  // OnStart has run
    bool active_ = false;   // OnEnable has run, OnDisable not since
    bool destroying_ = false;
    bool startPending_ = false;
    int frameListIndex_ = -1;  // slot in the engine's frame list, -1 if none
    int routineCount_ = 0;
};

}  // namespace engine

#include "platform/scene/scene_object.h"

namespace engine {

template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return object_->GetComponentInParent<T>(); }

}  // namespace engine
