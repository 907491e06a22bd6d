// Registration of the physics components (BoxCollider, SphereCollider,
// CapsuleCollider, MeshCollider, RigidBody, CapsuleController) with their
// serialised fields, so scene files can declare them.
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace engine
