// The player as every level has it: the capsule, the first-person
// controller and its modules, the camera with its listener and flashlight,
// and the gameplay interface with the scene's single game controller, life
// controller, message line and inventory. Built into a level by code.
#pragma once

#include "platform/core/math.h"
#include "platform/navigation/nav_mesh_settings.h"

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

// A navigation mesh the player fits (the level's own is the creature's, tall
// and wide): the routes a player can walk, for the autoplay bot and the
// levels' checks. The capsule's 0.35 m radius and a little room; a
// standing player's height; its step and slope with a margin.
engine::NavMeshSettings PlayerNavigationSettings();
