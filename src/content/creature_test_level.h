// The creature's test level, built in code and registered as the scene
// "CreatureTest": a 30 × 30 m maze of 3 m walls in cells of 2.5 m, the
// player standing in the middle with its life and the message line, the
// creature resting in a far corner out of the player's sight, the calm and
// chase music, the escape point in the opposite corner and a door in the
// outer wall beside it that the creature's escape opens.
#pragma once

#include "platform/core/math.h"

namespace engine {
class Engine;
class SceneBuilder;
}  // namespace engine

namespace creature_test_level {

inline constexpr const char* kSceneName = "CreatureTest";

// Where things are (world metres, on the floor, whose top is at y = 0).
inline const engine::Vector3 kPlayerStart{3.75f, 0.0f, 1.25f};
inline const engine::Vector3 kCreatureStart{-11.25f, 0.0f, 11.25f};
inline const engine::Vector3 kEscapePoint{11.25f, 0.0f, -11.25f};
// The side of one maze cell, m.
inline constexpr float kCell = 2.5f;

// Registers the scene with the engine's scene manager, and the level
// geometry as the source of its navigation mesh.
void Register(engine::Engine& engine);
// Builds the level into `b`.
bool Build(engine::SceneBuilder& b);

}  // namespace creature_test_level
