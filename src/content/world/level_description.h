// A level's description (content/levels/NAME.json) read and checked: the
// text becomes a LevelDescription whose every value is of its kind and in
// its range, or one refusal naming the file and the key
// ("content/levels/X.json: creature.walkSpeed: expected a number from 0.1
// to 20"). Nothing here builds a scene or needs an engine: the level
// builder expands a checked description and its map into a scene, and the
// menu lists the levels from their descriptions.
//
// The values a level sets on the components of its scene (the player's
// life and capsule, the creature, its path search and sensors, each gun)
// are listed once each, with their ranges (kPlayerNumbers, ...). A number
// names the component's field as the component's describe() names it; the
// builder writes it through describe(), so no list here restates the
// components' members.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/colour.h"
#include "platform/render/material.h"
#include "platform/render/render_settings.h"
#include "platform/storage/json.h"

namespace level_description {

// One number a level may set on a component: its key in the description,
// its range (the README's table) and whether it is whole.
struct Number {
    std::string_view key;
    double least, most;
    bool whole = false;
    // The component's field (as its describe() names it), when the key is
    // another ("pathRange" sets the path search's "range"); else the key.
    std::string_view field = {};
    std::string_view Field() const { return field.empty() ? key : field; }
};

// The numbers of a description part that go to one component.
enum class Target { PlayerLife, Capsule, PlayerMain, Creature, PathSearch, FrontSensor, BackSensor, Gun, GunAmmo };

// A number as the description set it, for `number->Field()` of its target.
struct Setting {
    Target target;
    const Number* number;
    double value;
};

// A material of the description (wall, floor, ...): its look and, where
// the surface is walked on, its footstep record ("" when it names none).
struct Surface {
    engine::MaterialDescription look;
    std::string footsteps;
};

struct LevelDescription {
    std::string label;  // "content/levels/NAME.json", for messages
    std::string map;    // asset path of the floor plan ("/levels/x.map")
    float cellSize = 3, wallHeight = 3;  // m
    float textureTile = 2;               // m of surface per texture repeat
    float playerYaw = 0;                 // degrees
    std::optional<std::string> nextLevel;  // the scene the exit leads to
    // The menu: the sprite name of the level's picture, and whether the
    // level stays locked there until it has been reached (the preference
    // store has its name).
    std::string picture;
    bool lockedInMenu = false;

    Surface wall, floor, ceiling, crate, catwalk, ladder, furniture, fabric;
    std::string footsteps;  // the floors' footstep record
    float crateMass = 4, heavyCrateMass = 6;  // kg
    float catwalkHeight = 1.1f;               // m, the top of the decks
    struct Lamp {
        std::optional<engine::Colour> colour;
        float intensity = 1.2f, range = 9;  // range in m
    } light;
    // Ambient light and fog (linear when the description has "fog"; the
    // renderer's own look for what it leaves out).
    engine::RenderLook atmosphere;
    std::optional<std::string> ambience;  // the sound bed
    struct Pipes {
        engine::Colour colour{0.5f, 0.35f, 0.25f, 1};
        float radius = 0.12f;  // m
        std::vector<float> heights;  // m above the floor
        bool ceiling = false;  // one more under the ceiling along each row
    };
    std::optional<Pipes> pipes;
    float airDropSpeed = 5, airDropHeight = 8;  // m/s; m over the roof
    std::int32_t ammoPerPickUp = 30, medkitAmount = 1;
    engine::JsonNode navigation;  // handed on to the scene as it is

    // The component values, in the order of the number lists; the guns' by
    // gun name.
    std::vector<Setting> player, creature;
    std::map<std::string, std::vector<Setting>> guns;
};

// The numbers a level may set, per part of the description and the
// component they go to.
// "player": PlayerLifeController.
inline constexpr Number kPlayerNumbers[] = {{"maxLife", 1, 100000}};
// "player.capsule": CapsuleController, and the camera's height in the
// player's main settings.
inline constexpr Number kCapsuleNumbers[] = {
    {"radius", 0.05, 1}, {"height", 0.5, 4}, {"stepOffset", 0, 1}, {"slopeLimit", 0, 90}, {"skinWidth", 0.001, 0.2}};
inline constexpr Number kCameraNumbers[] = {{"cameraHeight", 0.1, 4}};
// "creature": GorvaneAI, its EnemyCalculatePath and its two sensors.
inline constexpr Number kCreatureNumbers[] = {{"maxEnemyLife", 1, 1000000, true},
                                              {"walkSpeed", 0.1, 20},
                                              {"ChasingSpeed", 0.1, 30},
                                              {"maxAccumulatedDamage", 1, 1000000, true}};
inline constexpr Number kPathNumbers[] = {{"pathRange", 1, 500, false, "range"}};
inline constexpr Number kFrontSensorNumbers[] = {{"frontSensorRange", 0.5, 500, false, "range"}};
inline constexpr Number kBackSensorNumbers[] = {{"backSensorRange", 0.5, 500, false, "range"}};
// "guns.NAME": WeaponBase (a fire rate of 0 would fire every frame), and
// the cartridges per pick-up of its ammunition (the Item's amount; else
// the level's "ammoPerPickUp").
inline constexpr Number kGunNumbers[] = {{"damage", 0, 100000, true},
                                         {"range", 0.5, 1000},
                                         {"fireRateTime", 0.02, 10},
                                         {"maxAmmo", 1, 1000, true},
                                         {"inaccuracyDistance", 0, 100}};
inline constexpr Number kGunAmmoNumbers[] = {{"ammoPerPickUp", 1, 1000, true, "amount"}};

// Reads and checks the text of a description; `label` names it in
// messages ("content/levels/X.json"). The names under "guns" are the
// level builder's to check (it knows the guns). nullopt with the refusal
// in `error`.
std::optional<LevelDescription> Check(std::string_view text, const std::string& label, std::string* error);

// A colour of a description ("#rrggbb" or [r, g, b(, a)]); `fallback` when
// the node is absent or malformed.
engine::Colour ColourIn(const engine::JsonNode& node, engine::Colour fallback);

}  // namespace level_description
