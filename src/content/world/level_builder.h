// Levels from text: each level is a description (content/levels/NAME.json:
// its map, the cell size, the wall height, materials, lights, fog and the
// per-scene values) and a floor plan (LevelMap). The builder expands them
// into the scene's objects: merged wall, floor and ceiling pieces with their
// colliders and renderers, lights, catwalks and ladders, moving platforms,
// furniture, pipes, loose crates, the player, the gameplay interface, the
// creature, guns and pick-ups, the way on, and the air drops (controller,
// plane and crates) with named markers for their entries and drop points.
// The description is read and checked first (level_description.h: a wrong
// value is refused with one message naming the file and the key); the
// builder then checks what only the map and the scene can tell (the cells,
// the scene nextLevel names, the capsule against its own defaults).
//
// Legend of the floor plan (one cell = cellSize metres square):
//   '#' wall, full height          '.' floor
//   'P' the player's start         'l' floor with a ceiling light
//   'f' a flickering ceiling light 'v' a ceiling fan, turning
//   'c' a loose crate to push and carry
//   'k' a heavy crate, too heavy to carry: only pushed
//   'G' the creature's start       'E' the creature's escape point
//   'B' the next-level blocker     'X' the next-level trigger behind it
//   '1'..'9' a gun: its digit in the gun catalogue (weapon_models.h:
//            '1' Pistol01, '2' M16, '3' Mp5, '4' Shotgun, '5' the rewarded
//            RiflePremium); the first gun on the map (reading rows from
//            the top) is the level's first gun, the next other one its second
//   'a' ammunition of the first gun  'b' ammunition of the second gun
//   'm' medical kit
//   'w' catwalk: a deck at catwalkHeight (hung from the ceiling, floor
//       below; a solid ledge when lower than the creature can pass under)
//   'H' a ladder on this floor cell's edge, up to the catwalk beside it
//       (the first 'w' to the north, east, south or west)
//   '=' a moving platform: a slab swinging along its run of '=' cells
//   'o' a spinning platform
//   'd' desk, 'z' bed, 's' shelf, 'n' sofa: furniture with its back to the
//       first wall beside the cell (north, east, south, west)
//   'D' air-drop point: open to the sky above, a shaft in the ceiling
//   'A' where the drop plane enters, high above the roof
//   ' ' nothing (outside the level)
// The description's "pipes" lines every wall with pipes (Pipe Dreams).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/world/level_description.h"
#include "content/world/level_map.h"
#include "platform/render/colour.h"
#include "platform/storage/json.h"

namespace engine {
class Engine;
class SceneBuilder;
}  // namespace engine

namespace level_builder {

// The characters of the floor plan's cells other than the guns'.
inline constexpr const char* kCellLegend = "#.PlfvckGEBXabmwH=odzsnDA";
// The characters the floor plan may hold: the cells', with the digit of
// every gun in the catalogue.
std::string Legend();

// A level's checked description and its parsed floor plan, as the builder
// reads them.
struct LevelPlan {
    level_description::LevelDescription description;
    LevelMap map;
};
// The guns a description's "guns" may name.
std::vector<std::string_view> GunNames();
// Reads and checks content/levels/NAME.json and reads the map it names;
// nullopt with a message naming the file (and the key) when either is
// missing or bad.
std::optional<LevelPlan> ReadPlan(const std::string& levelName, std::string* error);

// Why a level cannot be played ("" when it can): its map lacks the player's
// start, the creature, its escape point or the exit, or its outer wall is
// open, or the description names no nextLevel. The message names the file.
// A level of the game (RegisterLevels) must pass; the builder alone builds
// any map (test levels).
std::string PlayableProblem(const LevelPlan& plan);

// Builds the level described by content/levels/NAME.json into `b`; false
// with a message naming the file when the description or map is bad.
bool Build(engine::SceneBuilder& b, const std::string& levelName, std::string* error);
// The same from a plan already read (a fuzz target's, made in memory).
bool Build(engine::SceneBuilder& b, const LevelPlan& plan, std::string* error);

// The levels there are: every description in content/levels, in playing
// order (level_catalogue.h: the game's three, "The Lobby", "Habitable
// Zone", "Pipe Dreams", then any other).
std::vector<std::string> LevelNames();

// Registers every level of LevelNames() as a scene and draws the menu's
// picture of each level the menu offers; a level that fails to build logs
// one error line, and so does a level locked in the menu that no level
// leads to.
void RegisterLevels(engine::Engine& engine);

}  // namespace level_builder
