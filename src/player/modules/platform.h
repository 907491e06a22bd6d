// Kestrum::Platform: swings a kinematic rigid body back and forth along a
// vector and spins it, by physics moves every physics step, so the physics
// reports its velocity and the Player standing on it is carried. The phase
// follows the game time: platforms of the same frequency swing in step.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class RigidBody;
}

namespace Kestrum {

class Platform : public engine::Component {
public:
    engine::Vector3 Movement{0.0f};  // m: direction and size of the swing
    float Frequency = 1;             // one full swing takes 2 / Frequency s
    engine::Vector3 Rotation{0.0f};  // degrees per second added to the Euler angles

    template <class V> void describe(V& v) {
        v.field("Movement", Movement);
        v.field("Frequency", Frequency);
        v.field("Rotation", Rotation);
    }

protected:
    void OnStart() override;
    void OnFixedUpdate() override;

private:
    engine::Ref<engine::RigidBody> rigidbody;
};

}  // namespace Kestrum
