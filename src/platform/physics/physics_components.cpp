/*
 * Binds each concrete physics component type to a text name in the registry; the abstract Collider
 * base has no entry, since it cannot be instantiated.
 */
#include "platform/physics/physics_components.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/capsule_controller.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/scene/registry.h"

namespace engine {

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    // Scene files refer to these strings, so renaming one breaks scenes that use it.
    registry.Add<BoxCollider>("BoxCollider");
    registry.Add<SphereCollider>("SphereCollider");
    registry.Add<CapsuleCollider>("CapsuleCollider");
    registry.Add<MeshCollider>("MeshCollider");
    registry.Add<RigidBody>("RigidBody");
    registry.Add<CapsuleController>("CapsuleController");
}

}  // namespace engine
