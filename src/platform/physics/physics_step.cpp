#include "platform/physics/physics_world_internal.h"

#include "platform/scene/transform.h"

namespace engine {
using namespace physics_detail;

void PhysicsWorld::PhysicsStep(float dt) {
    Impl& m = *impl_;
    if (dt <= 0) return;
    // 1. Kinematic moves (and placements of dynamic bodies by code).
    for (BodyRecord& b : m.bodies) {
        b.movedByCode = false;
        if (!b.body) continue;
        RigidBody& c = *b.body;
        Transform& t = c.GetTransform();
        if (!c.isKinematic) {
            if (c.hasMovePosition_ || c.hasMoveRotation_)
                t.SetPositionAndRotation(c.hasMovePosition_ ? c.movePosition_ : t.Position(),
                                         c.hasMoveRotation_ ? c.moveRotation_ : t.Rotation());
            c.hasMovePosition_ = c.hasMoveRotation_ = false;
            continue;
        }
        const Vector3 oldPos = t.Position();
        const Quaternion oldRot = t.Rotation();
        const Vector3 newPos = c.hasMovePosition_ ? c.movePosition_ : oldPos;
        const Quaternion newRot = c.hasMoveRotation_ ? glm::normalize(c.moveRotation_) : oldRot;
        const bool moving = c.hasMovePosition_ || c.hasMoveRotation_;
        c.hasMovePosition_ = c.hasMoveRotation_ = false;
        c.force_ = c.torque_ = VectorZero();
        if (!moving) {
            c.velocity_ = c.angularVelocity_ = VectorZero();
            continue;
        }
        const Vector3 oldCom = oldPos + Rotate(oldRot, c.centerOfMassOffset_);
        const Vector3 newCom = newPos + Rotate(newRot, c.centerOfMassOffset_);
        c.velocity_ = (newCom - oldCom) / dt;
        float degrees = 0;
        Vector3 axis(1, 0, 0);
        ToAngleAxis(newRot * Inverse(oldRot), degrees, axis);
        c.angularVelocity_ = degrees > 1e-6f ? axis * (degrees * kDeg2Rad / dt) : VectorZero();
        t.SetPositionAndRotation(newPos, newRot);
        b.movedByCode = true;
    }
    // 2. Catch up with every moved object and changed field.
    m.Sync(true);
    // 3. Velocities set and forces added by code.
    for (BodyRecord& b : m.bodies) {
        if (!b.body || !b.rb || b.kinematic) continue;
        RigidBody& c = *b.body;
        btRigidBody& rb = *b.rb;
        if (c.velocitySet_) rb.setLinearVelocity(ToBt(c.velocity_));
        if (c.angularVelocitySet_) rb.setAngularVelocity(ToBt(c.angularVelocity_));
        const bool pushed = SqrLength(c.force_) > 0 || SqrLength(c.torque_) > 0;
        if (pushed) {
            rb.applyCentralForce(ToBt(c.force_));
            rb.applyTorque(ToBt(c.torque_));
        }
        if (pushed || c.velocitySet_ || c.angularVelocitySet_) rb.activate(true);
        c.velocitySet_ = c.angularVelocitySet_ = false;
        c.force_ = c.torque_ = VectorZero();
    }
    // 4. One Bullet step of exactly dt (Bullet clears the forces after it).
    m.world.stepSimulation(dt, 0, dt);
    m.TreeChanged();
    // 5. Poses and velocities of the dynamic bodies back to their objects.
    for (BodyRecord& b : m.bodies) {
        if (!b.body || !b.rb || b.kinematic) continue;
        RigidBody& c = *b.body;
        const btRigidBody& rb = *b.rb;
        c.velocity_ = FromBt(rb.getLinearVelocity());
        c.angularVelocity_ = FromBt(rb.getAngularVelocity());
        if (!rb.isActive()) continue;
        const btTransform& frame = rb.getWorldTransform();
        const Quaternion rot = glm::normalize(FromBt(frame.getRotation()));
        Transform& t = c.GetTransform();
        t.SetPositionAndRotation(FromBt(frame.getOrigin()) - Rotate(rot, c.centerOfMassOffset_), rot);
        b.stamp = t.WorldStamp();
    }
    // 6. Trigger volumes.
    m.UpdateTriggers();
}

void PhysicsWorld::SceneUnloaded() {
    // The scene's colliders left one by one as they were destroyed; nothing
    // of theirs remains. Pairs of objects kept across scenes stay.
}

}  // namespace engine
