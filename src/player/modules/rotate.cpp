#include "player/modules/rotate.h"

#include "platform/scene/scene_object.h"

void rotate::OnUpdate() {
    engine::Transform& t = GetTransform();
    // About the world axes: the turn goes on the left of the rotation.
    t.SetRotation(engine::Euler(XSpeed, YSpeed, ZSpeed) * t.Rotation());
}
