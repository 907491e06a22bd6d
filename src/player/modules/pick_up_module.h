// Kestrum::Modules::PickUpModule: picks up a light rigid body the player looks
// at and carries it in front of the camera by steering its velocities every
// frame; the button again lets it go (it keeps its last velocities).
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/handle.h"
#include "player/player_module.h"

namespace Kestrum::Modules {

class PickUpModule : public PlayerModule {
public:
    float MaxPickupDistance = 2;  // m: reach, and the holding distance
    float MaxPickupMass = 5;
    float MoveForce = 5;  // gain of the carry velocity and of the turning rate
    std::string PickUpButton = "Pick Up";

    engine::RigidBody* Target() const { return target.Get(); }

    void AfterUpdate() override;

    template <class V> void describe(V& v) {
        PlayerModule::describe(v);
        v.field("MaxPickupDistance", MaxPickupDistance);
        v.field("MaxPickupMass", MaxPickupMass);
        v.field("MoveForce", MoveForce);
        v.field("PickUpButton", PickUpButton);
    }

private:
    void Carry(engine::SceneObject& camera);
    engine::Ref<engine::RigidBody> target;
    engine::Quaternion originalRotation{1, 0, 0, 0};
};

}  // namespace Kestrum::Modules
