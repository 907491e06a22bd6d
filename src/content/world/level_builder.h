// Levels from text: each level is a description (content/levels/NAME.json:
// its map, the cell size, the wall height, materials, lights, fog and the
// per-scene values) and a floor plan (LevelMap). The builder expands them
// into the scene's objects: merged wall, floor and ceiling pieces with their
// colliders and renderers, lights, loose crates, the player, the gameplay
// interface, and named markers where the level's creature, pick-ups and
// triggers go.
//
// Legend of the floor plan (one cell = cellSize metres square):
//   '#' wall, full height          '.' floor
//   'P' the player's start         'l' floor with a ceiling light
//   'f' a flickering ceiling light 'c' a loose crate to push and carry
//   'G' the creature's start       'E' the creature's escape point
//   'B' the next-level blocker     'X' the next-level trigger behind it
//   'a' ammunition  'm' medical kit  '1'..'5' a gun  'D' air-drop point
//   'A' where the drop plane enters
//   ' ' nothing (outside the level)
#pragma once

#include <string>

namespace engine {
class Engine;
class SceneBuilder;
}  // namespace engine

namespace level_builder {

// The characters the floor plan may hold.
inline constexpr const char* kLegend = "#.PlfcGEBXam12345DA";

// Builds the level described by content/levels/NAME.json into `b`; false
// with a message naming the file when the description or map is bad.
bool Build(engine::SceneBuilder& b, const std::string& levelName, std::string* error);

// Registers the game's three levels as scenes ("The Lobby", "Habitable
// Zone", "Pipe Dreams"); a level that fails to build logs one error line.
void RegisterLevels(engine::Engine& engine);

}  // namespace level_builder
