/*
 * Turns calls from game code into state that waits on the body. Setters store velocities and move
 * targets with a flag, while forces and torques add up. Enabling joins the PhysicsWorld, and
 * disabling leaves it.
 */
#include "platform/physics/rigid_body.h"

#include "platform/physics/physics_world.h"
#include "platform/scene/transform.h"

namespace engine {

Vector3 RigidBody::Position() const { return GetTransform().Position(); }
Quaternion RigidBody::Rotation() const { return GetTransform().Rotation(); }

void RigidBody::SetVelocity(const Vector3& velocity) {
    if (isKinematic) return;
    velocity_ = velocity;
    velocitySet_ = true;
}

void RigidBody::SetAngularVelocity(const Vector3& angularVelocity) {
    if (isKinematic) return;
    angularVelocity_ = angularVelocity;
    angularVelocitySet_ = true;
}

Vector3 RigidBody::WorldCenterOfMass() const {
    const Transform& t = GetTransform();
    // The offset is already in world-scaled units, so it is rotated but not scaled again.
    return t.Position() + Rotate(t.Rotation(), centerOfMassOffset_);
}

Vector3 RigidBody::GetPointVelocity(const Vector3& worldPoint) const {
    // With spin (0, 2, 0) and a point 3 m along +x from the centre, the cross product adds (0, 0,
    // -6).
    return velocity_ + Cross(angularVelocity_, worldPoint - WorldCenterOfMass());
}

void RigidBody::AddForce(const Vector3& force) { force_ += force; }

void RigidBody::AddForceAtPosition(const Vector3& force, const Vector3& worldPosition) {
    force_ += force;
    // The arm is taken from the pose at this call; a force through the centre adds no torque.
    torque_ += Cross(worldPosition - WorldCenterOfMass(), force);
}

void RigidBody::AddTorque(const Vector3& torque) { torque_ += torque; }

void RigidBody::MovePosition(const Vector3& position) {
    movePosition_ = position;
    hasMovePosition_ = true;
}

void RigidBody::MoveRotation(const Quaternion& rotation) {
    moveRotation_ = rotation;
    hasMoveRotation_ = true;
}

void RigidBody::FieldChanged() {
    if (slot_ >= 0) PhysicsWorld::FieldChanged(*this);
}

void RigidBody::OnEnable() { PhysicsWorld::Of(Engine::Get()).Add(*this); }

void RigidBody::OnDisable() {
    // Without a current engine or a physics world, there is nothing to leave.
    if (Engine* e = Engine::Current())
        if (auto* w = e->GetService<PhysicsWorld>()) w->Remove(*this);
}

}  // namespace engine
