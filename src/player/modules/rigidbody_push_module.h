// Kestrum::Modules::RigidbodyPushModule: pushes the loose rigid bodies the
// player's capsule runs into, with a force along the move, proportional to
// the player's planar speed.
#pragma once

#include "player/player_module.h"

namespace engine {
struct CapsuleContact;
}

namespace Kestrum::Modules {

class RigidbodyPushModule : public PlayerModule {
public:
    float PushForce = 10;

    void Initialize() override;

    template <class V> void describe(V& v) {
        PlayerModule::describe(v);
        v.field("PushForce", PushForce);
    }

private:
    void Player_CollisionDetected(const engine::CapsuleContact& hit);
};

}  // namespace Kestrum::Modules
