#include "platform/physics/collider.h"

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace engine {

RigidBody* Collider::AttachedRigidBody() const {
    // Asked for each contact of each capsule move and at each catch-up of a
    // moved collider; the answer changes only with the scene's structure.
    const std::uint64_t now = SceneObject::StructureCount();
    if (attachedAt_ != now) {
        attachedBody_ = GetComponentInParent<RigidBody>();
        attachedAt_ = now;
    }
    return attachedBody_;
}

void Collider::FieldChanged() {
    if (slot_ >= 0) PhysicsWorld::FieldChanged(*this);
}

void Collider::OnEnable() { PhysicsWorld::Of(Engine::Get()).Add(*this); }

void Collider::OnDisable() {
    if (Engine* e = Engine::Current())
        if (auto* w = e->GetService<PhysicsWorld>()) w->Remove(*this);
}

}  // namespace engine
