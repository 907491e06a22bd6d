// Small scene builders shared by the physics tests.
#pragma once

#include <string>

#include "platform/physics/box_collider.h"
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

}  // namespace engine::test
