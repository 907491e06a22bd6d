// The levels' pictures for the main menu's level choice: a plan of each
// level seen from above, drawn by the program from its floor plan in the
// level's own wall, floor and light colours, 16:9. Added to the engine's
// sprite library under the names the menu's images give ("level_lobby",
// "level_habitable", "level_pipes") when the levels are registered.
#pragma once

#include "platform/render/colour.h"
#include "platform/render/image.h"

class LevelMap;
namespace engine {
class Engine;
}

namespace level_pictures {

inline constexpr int kWidth = 320, kHeight = 180;  // pixels

// Which picture shows which level.
struct Picture {
    const char* level;
    const char* sprite;
};
inline constexpr Picture kPictures[] = {
    {"The Lobby", "level_lobby"}, {"Habitable Zone", "level_habitable"}, {"Pipe Dreams", "level_pipes"}};

struct Colours {
    engine::Colour wall, floor, light;
};

// The plan of `map` centred in a `width` × `height` picture, north up, with
// square cells as large as fit: walls and floors in their colours, on a
// background darker than the walls; lamps as dots of the light's colour,
// catwalks and furniture in shades between, the drop points' open sky pale,
// the player's start white and the way out green.
engine::Image DrawPlan(const LevelMap& map, const Colours& colours, int width = kWidth, int height = kHeight);

// Draws and adds the three pictures; a level whose description cannot be
// read logs one line and keeps no picture (its image shows flat colour).
void AddLevelPictures(engine::Engine& engine);

}  // namespace level_pictures
