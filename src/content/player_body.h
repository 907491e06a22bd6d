// The player's body as every scene with a player has it: the object tagged
// "Player" on the "Player" layer, its capsule, and the camera child tagged
// "MainCamera" at eye height; and the first-person controller as the levels
// and the controller's test level have it. Everything else goes on top, per
// scene.
#pragma once

#include "platform/core/math.h"

namespace engine {
class SceneBuilder;
class SceneObject;
}  // namespace engine
namespace Kestrum {
class Player;
}

struct PlayerBody {
    engine::SceneObject* object = nullptr;
    engine::SceneObject* camera = nullptr;
};

PlayerBody BuildPlayerBody(engine::SceneBuilder& b, const engine::Vector3& at, const engine::Quaternion& rotation);

// The first-person controller on `body` looking through its camera, with
// the footsteps of the "Default" asset and its modules: stamina, the head
// bob (with its walking curves), ladders (on the "Ladder" layer), picking up
// and pushing.
Kestrum::Player& AddFirstPersonController(const PlayerBody& body);
