// RigidBody: makes its object, with the colliders on it and its children, a
// body of the physics simulation: dynamic (moved by gravity, forces and
// contacts) or kinematic (moved by code through MovePosition/MoveRotation).
// Owned by its scene object. The PhysicsWorld reads its fields, pending
// forces and moves at each physics step and writes back pose and velocity.
#pragma once

#include "platform/core/math.h"
#include "platform/physics/noticed_field.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace engine {

class RigidBody;

// A field the world builds a body from (mass, kinematic flag...): each write
// tells the body's world, whose full passes then look at that body.
template <class T> using BodyField = NoticedField<T, RigidBody>;

class RigidBody : public Component {
public:
    // kg. A dynamic body takes at least 0.001.
    BodyField<float> mass{*this, 1.0f};
    // Moved only by code; it pushes dynamic bodies and reports the velocity
    // of its moves, but no force or contact moves it.
    BodyField<bool> isKinematic{*this, false};
    BodyField<bool> useGravity{*this, true};
    // Linear and angular damping, fraction of velocity lost per second
    // (0: none; 1: all of it within a second).
    BodyField<float> drag{*this, 0.0f};
    BodyField<float> angularDrag{*this, 0.05f};

    template <class V> void describe(V& v) {
        v.field("mass", mass);
        v.field("isKinematic", isKinematic);
        v.field("useGravity", useGravity);
        v.field("drag", drag);
        v.field("angularDrag", angularDrag);
    }

    // World pose of the body's object.
    Vector3 Position() const;
    Quaternion Rotation() const;

    // m/s, of the centre of mass. For a kinematic body: the velocity of the
    // move of the last physics step (zero when it was not moved). Setting it
    // on a kinematic body does nothing.
    Vector3 Velocity() const { return velocity_; }
    void SetVelocity(const Vector3& velocity);
    // Radians per second about the centre of mass (world axes).
    Vector3 AngularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(const Vector3& angularVelocity);

    Vector3 WorldCenterOfMass() const;
    // Velocity of the body's material at a world point: linear velocity plus
    // angular velocity × (point − centre of mass).
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    // Newtons (and newton-metres), accumulated until the next physics step,
    // which integrates them with the body's mass; ignored by kinematic bodies.
    void AddForce(const Vector3& force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPosition);
    void AddTorque(const Vector3& torque);
    // Sum of the forces waiting for the next step (tests and tools).
    Vector3 PendingForce() const { return force_; }

    // Kinematic moves: the next physics step moves the body there and
    // reports the velocity and angular velocity of that move. A dynamic body
    // is placed there at the next step (keeping its velocity).
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    template <class T, class Owner> friend class NoticedField;
    // Tells the world that one of the fields above was written (nothing
    // while not registered: joining reads them all).
    void FieldChanged();
    int slot_ = -1;
    TransformWatch watch_;  // tells the world of moves while registered
    Vector3 velocity_{0.0f};
    Vector3 angularVelocity_{0.0f};
    bool velocitySet_ = false;
    bool angularVelocitySet_ = false;
    Vector3 force_{0.0f};
    Vector3 torque_{0.0f};
    bool hasMovePosition_ = false;
    bool hasMoveRotation_ = false;
    Vector3 movePosition_{0.0f};
    Quaternion moveRotation_{1, 0, 0, 0};
    // Centre of mass relative to the object's origin, in world-scaled units
    // along the object's axes (set by the world from the colliders).
    Vector3 centerOfMassOffset_{0.0f};
};

}  // namespace engine
