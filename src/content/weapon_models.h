// The guns as scene objects, built in code, and the catalogue of the guns
// the game has: one row per gun, from which everything else that lists guns
// is derived (the component types scene files may name, the floor plans'
// digits, the values a level's description may set, the pictures of the gun
// in hand, the assets). A gun is its class (a WeaponBase with its firing
// style), its row and the two drawings the row points at: a low-poly model
// from boxes and cylinders and a silhouette for the interface.
//
// A built gun has a muzzle flash that shows for a few frames on the "Shot"
// trigger, idle, recoil and reload clips (the magazine drops and returns; the
// reload's end calls FinishReloading), synthesised shot, reload and click
// sounds, and its stored values. Level builders call BuildGun under the
// player's camera for each gun a level offers; the guns start hidden.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace engine {
class ComponentRegistry;
class Engine;
class SceneObject;
}  // namespace engine

class Item;
class WeaponBase;

namespace weapon_models {

// The stored values a gun object is built with (a level's description may
// change the first five, under "guns" / the gun's name).
struct GunValues {
    int damage;                // creature life points per hit (per pellet)
    float range;               // m
    float fireRateTime;        // s between shots
    int maxAmmo;               // magazine
    float inaccuracyDistance;  // m of spread at the full range
    float reloadSeconds;       // length of the reload clip and its sound
};

// The shot's sound: a crack of filtered noise over a falling thump.
struct ShotSound {
    float crackSeconds;
    float crackLowPass;  // Hz
    float thumpFrom, thumpTo;  // Hz
    float thumpSeconds;
};

// The gun's component type: puts it on an object, names it in a registry
// (see gun_class.h for the one way to make it).
struct GunClass {
    WeaponBase& (*add)(engine::SceneObject& object);
    void (*registerAs)(engine::ComponentRegistry& registry, std::string name);
};

// One row of the catalogue.
struct GunKind {
    // The class's name ("Pistol01"): the component type in scene files, the
    // gun object's name, the prefix of its assets ("Pistol01 Shot A",
    // "Pistol01 Reload") and its key under "guns" in a level's description.
    std::string_view name;
    char mapDigit;  // the gun's cell in a floor plan, '1' to '9'
    bool rewarded;  // its pick-up asks for a rewarded video first
    GunClass type;
    GunValues values;
    ShotSound sound;
    float recoil;  // how far the shot clip kicks the model (1 for most)
    // Builds the parts below the gun's "Model" object, grip at the origin,
    // barrel along +z, with a "Magazine" child for the reload clip to move;
    // returns where the muzzle is.
    engine::Vector3 (*model)(engine::SceneObject& model);
    // The picture of the gun in hand (a sprite name) and its silhouette: a
    // signed distance on a 2:1 canvas, muzzle to the right (see
    // content/picture_shapes.h); gold for the premium gun, else light grey.
    const char* picture;
    float (*mark)(engine::Vector2 p);
    bool goldMark;
};

// Every gun, in the order the game lists them (Pistol01, M16, Mp5,
// RiflePremium, Shotgun, then any added).
std::span<const GunKind> Guns();
// The gun of that class name, or of that floor-plan digit; null when none.
const GunKind* FindGun(std::string_view name);
const GunKind* GunOnMap(char digit);
// The gun of that class name; throws std::out_of_range when none.
const GunKind& GunNamed(std::string_view name);
// Adds a gun to the catalogue (before the set-up of an engine that should
// know it); throws std::invalid_argument when its name or digit is taken or
// its digit is not one. RemoveGun takes an added gun out again.
void AddGun(const GunKind& kind);
void RemoveGun(std::string_view name);

// Registers every gun's component type under its name.
void RegisterGunComponents(engine::ComponentRegistry& registry);

// The sound of switching guns, in the audio service's clip library; BuildGun
// gives it to the source of a weapon manager on the camera.
inline constexpr std::string_view kSwitchSound = "Weapon Switch";

// Adds every gun's sounds to the audio service's clip library and its clips
// to the animation clip library of `engine` (again replaces them).
void AddWeaponAssets(engine::Engine& engine);

// The gun's parts below `gunObject`: a "Model" child (what the clips move)
// with its "Magazine" and its "Muzzle Flash" (scaled to nothing at rest).
void BuildModel(engine::SceneObject& gunObject, const GunKind& gun);

// The whole gun as a hidden child of `camera`, held at the lower right of
// the view, reloading from `ammunition`, with the row's stored values; adds
// the assets first when the clip library lacks them.
WeaponBase& BuildGun(engine::SceneObject& camera, const GunKind& gun, std::shared_ptr<Item> ammunition);

// The pieces models are made of: the guns' shared materials and two shapes,
// each a child of `parent` at a local position (and turn).
enum class Finish { Metal, Polymer, Wood };
engine::SceneObject& Block(engine::SceneObject& parent, const char* name, engine::Vector3 size, Finish finish,
                           engine::Vector3 position, engine::Vector3 euler = engine::Vector3(0.0f));
// A round part along z (barrels, the pump).
engine::SceneObject& Tube(engine::SceneObject& parent, const char* name, float radius, float length, Finish finish,
                          engine::Vector3 position);

}  // namespace weapon_models
