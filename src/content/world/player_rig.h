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
namespace Kestrum {
class Player;
}
class GameController;
class RewardedController;
namespace engine {
class Slider;
class WaypointMarker;
}  // namespace engine
class PlayerLifeController;
class WeaponManager;

// What a level builder needs to reach after the player is built.
struct PlayerRig {
    engine::SceneObject* player = nullptr;
    engine::SceneObject* camera = nullptr;  // the guns go under it
    Kestrum::Player* controller = nullptr;
    GameController* game = nullptr;
    PlayerLifeController* life = nullptr;
    WeaponManager* weapons = nullptr;
    RewardedController* rewards = nullptr;
    engine::WaypointMarker* tracker = nullptr;  // follows the creature once bought
    engine::SceneObject* endPanel = nullptr;    // the closing screen of the last level
    engine::Slider* creatureLife = nullptr;     // the creature's life bar, top middle
};

// Builds the player at `feet` facing `yawDegrees`, with the interface.
PlayerRig BuildPlayer(engine::SceneBuilder& b, const engine::Vector3& feet, float yawDegrees);
