// Level descriptions (content/levels/NAME.json): any text is refused with
// the file named, or gives a description whose every value lies in its
// range; what passes draws its menu picture of a small map (the picture's
// arithmetic takes the values as they are) and is built into a scene on a
// headless engine with the game's set-up, then dropped. A crash or a
// sanitizer report there is a description the check lets through that the
// builder (or a component it sets) cannot take: a value without its range,
// or a range wider than the code allows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "content/world/game_setup.h"
#include "content/world/level_builder.h"
#include "content/world/level_description.h"
#include "content/world/level_map.h"
#include "content/world/level_pictures.h"
#include "platform/render/texture.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"

namespace {

void Require(bool ok) {
    if (!ok) __builtin_trap();
}
void Within(float v, double least, double most) { Require(std::isfinite(v) && v >= least && v <= most); }
void Within(const engine::Colour& c) {
    for (float part : {c.r, c.g, c.b, c.a}) Within(part, 0, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string kLabel = "content/levels/Fuzz.json";
    std::string error;
    const auto d =
        level_description::Check(std::string_view(reinterpret_cast<const char*>(data), size), kLabel, &error);
    if (!d) {
        Require(error.rfind(kLabel + ": ", 0) == 0);
        return 0;
    }
    Require(!d->map.empty());
    Within(d->cellSize, 1, 20);
    Within(d->wallHeight, 2, 30);
    Within(d->textureTile, 0.1, 100);
    Within(d->playerYaw, -360, 360);
    Within(d->catwalkHeight, 0.3, d->wallHeight - 1.8);
    Within(d->light.intensity, 0, 10);
    Within(d->light.range, 0.5, 100);
    Within(d->crateMass, 0.1, 1000);
    Within(d->heavyCrateMass, 0.1, 1000);
    Within(d->atmosphere.ambientColour);
    if (d->atmosphere.fogMode == engine::FogMode::Linear) {
        Within(d->atmosphere.fogStart, 0, 1000);
        Within(d->atmosphere.fogEnd, d->atmosphere.fogStart, 1000);
        Require(d->atmosphere.fogEnd > d->atmosphere.fogStart);
    }
    if (d->pipes)
        for (float h : d->pipes->heights) Within(h, d->pipes->radius, d->wallHeight - d->pipes->radius);
    for (const auto* list : {&d->player, &d->creature})
        for (const auto& s : *list) Within(float(s.value), s.number->least, s.number->most);
    for (const auto& [gun, settings] : d->guns)
        for (const auto& s : settings) {
            Within(float(s.value), s.number->least, s.number->most);
            Require(!s.number->whole || s.value == std::floor(s.value));
        }

    // A small room with a cell of nearly every kind: both guns and their
    // ammunition, the creature and its escape, crates, a catwalk with its
    // ladder, moving and spinning platforms, furniture, an air drop, the exit.
    static const LevelMap map = *LevelMap::Parse(
        "#########\n"
        "#P1.l.G.#\n"
        "#ww=.c.k#\n"
        "#H.2fabm#\n"
        "#o.d.D.E#\n"
        "#v.A.BX.#\n"
        "#########\n",
        level_builder::Legend(), "fuzz.map", nullptr);
    (void)level_pictures::DrawView(map, level_pictures::LookOf(*d), 32, 18);

    static engine::Engine* const engine = [] {
        auto* e = new engine::Engine();  // headless: no window, no audio device
        SetUpGame(*e);
        return e;
    }();
    // The built-in textures live while a material holds them; held here,
    // they are made once, not again for each scene (most of a run's time).
    static const std::vector<std::shared_ptr<engine::Texture>> textures = [] {
        std::vector<std::shared_ptr<engine::Texture>> all;
        for (std::string_view name : engine::Texture::BuiltinNames()) all.push_back(engine::Texture::Named(name));
        return all;
    }();
    const level_builder::LevelPlan plan{*d, map};
    engine::SceneBuilder scene(*engine);
    if (!level_builder::Build(scene, plan, &error)) {
        // Only what the map and the scene tell (a nextLevel with no scene,
        // a capsule shorter than its width), named like the check's.
        Require(error.rfind(kLabel + ": ", 0) == 0);
        return 0;
    }
    Require(!scene.Roots().empty());
    return 0;  // the scene's objects go with `scene`
}
