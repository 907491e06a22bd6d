#include "player/modules/pick_up_module.h"

#include <cmath>

#include "platform/input/virtual_input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace Kestrum::Modules {

void PickUpModule::AfterUpdate() {
    engine::SceneObject* camera = Camera();
    // Not blocked while the player's controls are off (an on-screen button
    // or the bot presses it as well as a key), but nothing is grabbed or let
    // go behind a pause's panel or an advertisement.
    const engine::VirtualInput& input = engine::VirtualInput::Get();
    if (input.GetButtonDown(PickUpButton) && !input.GamePaused()) {
        if (target) {
            target = nullptr;
        } else if (camera) {
            const engine::Transform& t = camera->GetTransform();
            engine::RaycastHit hit;
            if (engine::PhysicsWorld::Get().Raycast(t.Position(), t.Forward(), hit, MaxPickupDistance)) {
                engine::RigidBody* body = hit.rigidBody.Get();
                if (body && !body->isKinematic && body->mass <= MaxPickupMass) {
                    target = body;
                    originalRotation = body->Rotation();
                }
            }
        }
    }
    if (target && camera) Carry(*camera);
}

void PickUpModule::Carry(engine::SceneObject& camera) {
    engine::RigidBody& body = *target.Get();
    const engine::Transform& t = camera.GetTransform();
    const engine::Vector3 holdPoint = t.Position() + t.Forward() * MaxPickupDistance;
    const engine::Quaternion wanted = t.Rotation() * engine::Inverse(originalRotation);
    const engine::Quaternion turn = glm::normalize(wanted * engine::Inverse(body.Rotation()));
    // Angle and axis of the turn, the angle in [0, 360): no turn at all has no
    // axis, and then nothing is set this frame.
    const engine::Vector3 v(turn.x, turn.y, turn.z);
    const float sinHalf = engine::Length(v);
    if (sinHalf == 0.0f) return;
    float angle = 2.0f * std::acos(engine::Clamp(turn.w, -1.0f, 1.0f)) * engine::kRad2Deg;
    const engine::Vector3 axis = v / sinHalf;
    if (angle > 180.0f) angle -= 360.0f;
    engine::Vector3 angular = engine::Normalize(axis) * (angle * 0.015707962f * MoveForce);
    if (engine::SqrLength(angular) <= 0.05f) angular = engine::Vector3(0.0f);
    body.SetAngularVelocity(angular);
    body.SetVelocity(MoveForce * (holdPoint - body.Position()));
}

}  // namespace Kestrum::Modules
