// The interface's pictures, drawn by the program into RGBA textures: the
// item icons, the empty slot, the guns' silhouettes (one per gun of the
// catalogue in weapon_models.h), the power-up buttons' faces, the symbols
// of the on-screen buttons, the use indicator, the tracker marker, the blood
// overlay and the splash picture. Shapes are
// signed distances with one pixel of anti-aliasing. Added to the sprite
// library by the game's set-up, before any scene names them; interface
// images name them through UiImage::sprite (and Item::iconItem).
//
// Two kinds, by how an image should tint them:
//  - faces (slots, items, power-ups) carry their own dark rounded backdrop
//    and colours: show them with a white image colour;
//  - marks (guns, on-screen symbols, indicator, marker, blood overlay) are
//    white or light shapes on transparency, for the image colour to tint.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/image.h"

namespace engine {
class Engine;
class Texture;
}  // namespace engine

namespace interface_pictures {

// Faces.
inline constexpr const char* kSlotEmpty = "slot_empty";
inline constexpr const char* kAmmo = "ammo";
inline constexpr const char* kMedkit = "medkit";
inline constexpr const char* kPowerUpTracker = "powerup_tracker";
inline constexpr const char* kPowerUpStamina = "powerup_stamina";
inline constexpr const char* kPowerUpFlashlight = "powerup_flashlight";
inline constexpr const char* kPowerUpHeal = "powerup_heal";
inline constexpr const char* kPowerUpMagazine = "powerup_magazine";
// Marks: the guns' pictures, named by their rows in the gun catalogue
// (weapon_models::Guns()).
// Marks: the on-screen buttons' symbols.
inline constexpr const char* kTouchFire = "touch_fire";
inline constexpr const char* kTouchReload = "touch_reload";
inline constexpr const char* kTouchSwitch = "touch_switch";
inline constexpr const char* kTouchJump = "touch_jump";
inline constexpr const char* kTouchCrouch = "touch_crouch";
inline constexpr const char* kTouchMedkit = "touch_medkit";
inline constexpr const char* kTouchPickUp = "touch_pick_up";
inline constexpr const char* kTouchPause = "touch_pause";
// Marks: the use indicator, the tracker marker, the blood overlay (white,
// transparent in the middle, thick at the edges: the image's red shows it).
inline constexpr const char* kInteract = "interact";
// Marks: the aim point in the middle of the view while a gun is in hand.
inline constexpr const char* kAimPoint = "aim_point";
inline constexpr const char* kWaypoint = "waypoint";
inline constexpr const char* kBloodOverlay = "blood_overlay";
// The splash screen's picture (16:9, no text: the scene writes the title).
inline constexpr const char* kSplash = "splash";

struct Picture {
    std::string name;
    std::shared_ptr<engine::Texture> texture;
};

// The game's icon (the desktop's launcher picture), `size` px square.
engine::Image DrawIcon(int size);

// Draws every picture above (the same pixels on every call), the guns'
// those of the catalogue's rows at the time.
std::vector<Picture> MakeAll();

// Adds the pictures to the engine's sprite library (drawn once per run, the
// same textures for every engine), and the interface sounds
// (audio/interface_sounds) with the buttons' click.
void AddInterfaceAssets(engine::Engine& engine);

}  // namespace interface_pictures
