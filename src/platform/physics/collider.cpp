#include "platform/physics/collider.h"

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace engine {

RigidBody* Collider::AttachedRigidBody() const { return GetComponentInParent<RigidBody>(); }

void Collider::FieldChanged() {
    if (slot_ >= 0) PhysicsWorld::FieldChanged(*this);
}

void Collider::OnEnable() { PhysicsWorld::Of(Engine::Get()).Add(*this); }

void Collider::OnDisable() {
    if (Engine* e = Engine::Current())
        if (auto* w = e->GetService<PhysicsWorld>()) w->Remove(*this);
}

}  // namespace engine
