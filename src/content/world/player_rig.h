// The player as every level has it: the capsule, the first-person
// controller and its modules, the camera with its listener and flashlight,
// and the gameplay interface with the scene's single game controller, life
// controller, message line and inventory. Built into a level by code.
#pragma once

#include "platform/core/math.h"

namespace engine {
class SceneBuilder;
class SceneObject;
}  // namespace engine

// Builds the player at `feet` facing `yawDegrees`, with the interface.
// Returns the player's object.
engine::SceneObject& BuildPlayer(engine::SceneBuilder& b, const engine::Vector3& feet, float yawDegrees);
