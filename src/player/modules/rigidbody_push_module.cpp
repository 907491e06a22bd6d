/*
 * Listens to the player's collision event and turns each contact with a non-kinematic body into a
 * force at the contact point.
 */
#include "player/modules/rigidbody_push_module.h"

#include "platform/physics/rigid_body.h"
#include "player/player.h"

namespace Kestrum::Modules {

void RigidbodyPushModule::Initialize() {
    Player()->CollisionDetected.Subscribe(engine::Bind(this, &RigidbodyPushModule::Player_CollisionDetected));
}

void RigidbodyPushModule::Player_CollisionDetected(const engine::CapsuleContact& hit) {
    if (!Enabled()) return;  // the event reaches the module regardless
    engine::RigidBody* body = hit.rigidBody.Get();
    if (!body || body->isKinematic) return;
    const engine::Vector3 move = Player()->FinalMovement();
    // Vertical speed is left out, so a straight fall adds no force; 5 m/s across gives 50 by
    // default.
    const float speed = engine::Length(engine::Vector3(move.x, 0.0f, move.z));
    body->AddForceAtPosition(engine::Normalize(hit.moveDirection) * speed * PushForce, hit.point);
}

}  // namespace Kestrum::Modules
