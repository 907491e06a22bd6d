// PlaneBehaviour: a supply plane made by the AirDropController: flies
// straight ahead along its own facing, releases its crate once it finds
// itself within 0.2 m of its drop point, and removes itself after its life
// time. A component on the plane template's root; its frame step moves it
// and its two timed routines (life timer, drop watch) do the rest.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/object_template.h"
#include "platform/scene/routine.h"

class PlaneBehaviour : public engine::Component {
public:
    // How near (m) the plane must find itself to its drop point in some frame
    // to release the crate. The check runs once per frame, so a plane moving
    // more than twice this per frame can fly past the point and drop nothing.
    static constexpr float kDropDistance = 0.2f;

    float speed = 0;          // m/s along the plane's facing
    float timeToDestroy = 0;  // s from start until the plane is removed (a released crate stays)
    float distanceTargetDrop = 0;  // m to pointToDrop, written each frame until the drop
    engine::Vector3 pointToDrop{0.0f};  // where the crate is released, at flying height
    engine::ObjectTemplate drop;        // the crate
    bool dropped = false;               // the crate has been released: at most one

    template <class V> void describe(V& v) {
        v.field("speed", speed);
        v.field("timeToDestroy", timeToDestroy);
        v.field("pointToDrop", pointToDrop);
        v.field("drop", drop);
    }

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Routine LifeTimer();
    engine::Routine DropWatch();
};
