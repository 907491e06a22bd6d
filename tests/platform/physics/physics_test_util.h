// Small scene builders shared by the physics tests.
#pragma once

#include <string>

#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"

namespace engine::test {

// A box collider centred at `position`, with full edge lengths `size`,
// turned by Euler angles in degrees.
inline SceneObject& MakeBox(Engine& engine, const Vector3& position, const Vector3& size,
                            const Vector3& euler = Vector3(0.0f), const std::string& name = "Box") {
    SceneObject& o = engine.CreateObject(name);
    o.GetTransform().SetPositionAndRotation(position, Euler(euler));
    o.AddComponent<BoxCollider>().size = size;
    return o;
}

inline int Layer(const char* name) { return LayerFromName(name); }

// One frame's motion as the Player makes it for a walk of `walk` m/s
// (horizontal): on the ground a push down by the step offset; in the air the
// last move's velocity less g × dt, from rest just off the ground (not from
// the push down). `wasGrounded` carries the flag of the frame before.
inline Vector3 PlayerFrameMotion(const CapsuleController& capsule, const Vector3& walk, float dt, bool& wasGrounded) {
    Vector3 motion(walk.x * dt, 0, walk.z * dt);
    if (capsule.IsGrounded())
        motion.y = -capsule.stepOffset;
    else
        motion.y = ((wasGrounded ? 0.0f : capsule.Velocity().y) - 9.81f * dt) * dt;
    wasGrounded = capsule.IsGrounded();
    return motion;
}

}  // namespace engine::test
