// The levels' pictures for the main menu's level choice: a small rendered
// view of each level, what the player sees on arriving: from the start 'P'
// at eye height along the level's playerYaw. Drawn on the CPU by casting a
// ray through the floor plan for every pixel: walls, floors and ceilings in
// the level's colours and texture patterns, ledges and catwalks, the pipes
// along the walls, the ceiling lamps as bright panels lighting what is near
// them in the level's accent colour, and distance fog. 16:9, added to the
// engine's sprite library under the name each level's description gives
// ("picture") when the levels are registered.
#pragma once

#include <string>
#include <vector>

#include "platform/render/colour.h"
#include "platform/render/image.h"

class LevelMap;
namespace engine {
class Engine;
}  // namespace engine
namespace level_description {
struct LevelDescription;
}  // namespace level_description

namespace level_pictures {

inline constexpr int kWidth = 320, kHeight = 180;  // pixels

// What a view needs of a level's description; the defaults are the level
// builder's.
struct Look {
    engine::Colour wall{0.6f, 0.6f, 0.6f, 1}, floor{0.35f, 0.35f, 0.35f, 1}, ceiling{0.5f, 0.5f, 0.5f, 1};
    engine::Colour catwalk{0.42f, 0.42f, 0.4f, 1}, pipe{0.5f, 0.35f, 0.25f, 1};
    // The lamps' colour: the level's accent.
    engine::Colour light{1, 1, 1, 1};
    engine::Colour ambient{0.22f, 0.22f, 0.24f, 1};
    engine::Colour fog{0.1f, 0.1f, 0.11f, 1};
    // The built-in texture names of the surfaces ("stripes", "tiles", ...),
    // sketched as patterns that tint the colours; "": plain colour.
    std::string wallPattern, floorPattern, ceilingPattern;
    float cellSize = 3, wallHeight = 3;  // m
    float textureTile = 2;               // m of wall or floor per repeat of its pattern
    float yaw = 0;                       // degrees, 0 facing north (up the map), 90 east
    float eyeHeight = 1.5f;              // m above the floor
    float fieldOfView = 70;              // vertical, degrees: the player's camera
    // Linear fog (m from the eye): none before the start, all of it at the
    // end; a view reaches no further than the end.
    float fogStart = 1000, fogEnd = 1001;
    float lightIntensity = 1.2f, lightRange = 9;  // a lamp's, range in m
    float catwalkHeight = 1.1f;                   // m, the top of ledges and catwalks
    float pipeRadius = 0.12f;
    std::vector<float> pipeHeights;  // m, the pipes along the walls; none: no pipes
};

// The look of a level from its checked description.
Look LookOf(const level_description::LevelDescription& description);

// The view from `map`'s 'P' (the map's middle without one) in a `width` ×
// `height` picture.
engine::Image DrawView(const LevelMap& map, const Look& look, int width = kWidth, int height = kHeight);

}  // namespace level_pictures
