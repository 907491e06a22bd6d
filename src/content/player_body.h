// The player's body as every scene with a player has it: the object tagged
// "Player" on the "Player" layer, its capsule, and the camera child tagged
// "MainCamera" at eye height. The first-person controller and everything
// else go on top, per scene.
#pragma once

#include "platform/core/math.h"

namespace engine {
class SceneBuilder;
class SceneObject;
}  // namespace engine

struct PlayerBody {
    engine::SceneObject* object = nullptr;
    engine::SceneObject* camera = nullptr;
};

PlayerBody BuildPlayerBody(engine::SceneBuilder& b, const engine::Vector3& at, const engine::Quaternion& rotation);
