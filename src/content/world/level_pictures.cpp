#include "content/world/level_pictures.h"

#include <algorithm>
#include <memory>
#include <string>

#include "content/world/level_builder.h"
#include "content/world/level_map.h"
#include "platform/core/log.h"
#include "platform/render/sprite_library.h"
#include "platform/render/texture.h"

namespace level_pictures {
namespace {

engine::Colour Mix(const engine::Colour& a, const engine::Colour& b, float t) {
    return engine::Colour(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f);
}

// The cell's colour in the plan; alpha 0 for nothing (the background).
engine::Colour CellColour(char c, const Colours& k) {
    switch (c) {
        case ' ': return engine::Colour(0.0f);
        case '#': return k.wall;
        case 'B': return Mix(k.wall, k.floor, 0.5f);
        case 'w': return Mix(k.floor, engine::Colour(1.0f), 0.25f);
        case 'd': case 'z': case 's': case 'n': return Mix(k.floor, engine::Colour(0, 0, 0, 1), 0.35f);
        case 'D': return engine::Colour(0.62f, 0.72f, 0.8f, 1);
        case 'X': return engine::Colour(0.3f, 0.8f, 0.35f, 1);
        case 'P': return engine::Colour(1.0f);
        default: return k.floor;
    }
}

}  // namespace

engine::Image DrawPlan(const LevelMap& map, const Colours& colours, int width, int height) {
    engine::Image image(width, height);
    const engine::Colour background = Mix(colours.wall, engine::Colour(0, 0, 0, 1), 0.8f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.Set(x, y, background);
    // Square cells, as large as fit inside a margin of 4 % of the height.
    const int margin = std::max(1, height / 25);
    const int cell = std::max(1, std::min((width - 2 * margin) / map.Width(), (height - 2 * margin) / map.Depth()));
    const int left = (width - cell * map.Width()) / 2, top = (height - cell * map.Depth()) / 2;
    for (int row = 0; row < map.Depth(); ++row)
        for (int col = 0; col < map.Width(); ++col) {
            const char c = map.At(col, row);
            const engine::Colour fill = CellColour(c, colours);
            if (fill.a <= 0) continue;
            const bool lamp = c == 'l' || c == 'f';
            for (int dy = 0; dy < cell; ++dy)
                for (int dx = 0; dx < cell; ++dx) {
                    // A lamp is a dot in the middle third of its cell.
                    const bool dot = lamp && dx * 3 >= cell && dx * 3 < 2 * cell && dy * 3 >= cell && dy * 3 < 2 * cell;
                    const int x = left + col * cell + dx, y = top + row * cell + dy;
                    if (x >= 0 && x < width && y >= 0 && y < height) image.Set(x, y, dot ? colours.light : fill);
                }
        }
    return image;
}

void AddLevelPictures(engine::Engine& engine) {
    engine::SpriteLibrary& sprites = engine::SpriteLibrary::Of(engine);
    for (const Picture& picture : kPictures) {
        std::string error;
        const std::optional<level_builder::LevelPlan> plan = level_builder::ReadPlan(picture.level, &error);
        if (!plan) {
            engine::LogError(error);
            continue;
        }
        const engine::JsonNode& d = plan->description;
        const Colours colours{level_builder::ColourIn(d["wall"]["colour"], engine::Colour(0.6f, 0.6f, 0.6f, 1)),
                              level_builder::ColourIn(d["floor"]["colour"], engine::Colour(0.35f, 0.35f, 0.35f, 1)),
                              level_builder::ColourIn(d["light"]["colour"], engine::Colour(1.0f))};
        auto texture = std::make_shared<engine::Texture>(picture.sprite, DrawPlan(plan->map, colours));
        texture->repeat = false;
        texture->smooth = false;  // crisp cell edges
        sprites.Add(picture.sprite, std::move(texture));
    }
}

}  // namespace level_pictures
