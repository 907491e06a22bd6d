// The five guns as scene objects, built in code: low-poly models from boxes
// and cylinders (the pistol compact, the M16 and the premium rifle long with
// different stocks, the Mp5 short and boxy, the shotgun heavy with a pump),
// a muzzle flash that shows for a few frames on the "Shot" trigger, idle,
// recoil and reload clips (the magazine drops and returns; the reload's end
// calls FinishReloading), synthesised shot, reload and click sounds, and the
// gun component with its stored values. Level builders call BuildGun under
// the player's camera for each gun a level offers; the guns start hidden.
#pragma once

#include <memory>
#include <string_view>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

class Item;
class WeaponBase;

namespace weapon_models {

enum class Gun { Pistol01, M16, Mp5, RiflePremium, Shotgun };

// The class name of the gun ("Pistol01"), also the prefix of its assets'
// names ("Pistol01 Shot A", "Pistol01 Reload").
std::string_view GunName(Gun gun);

// The sound of switching guns, in the audio service's clip library; BuildGun
// gives it to the source of a weapon manager on the camera.
inline constexpr std::string_view kSwitchSound = "Weapon Switch";

// Adds every gun's sounds to the audio service's clip library and its clips
// to the animation clip library of `engine` (again replaces them).
void AddWeaponAssets(engine::Engine& engine);

// The gun's parts below `gunObject`: a "Model" child (what the clips move)
// with its "Magazine" and its "Muzzle Flash" (scaled to nothing at rest).
void BuildModel(engine::SceneObject& gunObject, Gun gun);

// The whole gun as a hidden child of `camera`, held at the lower right of
// the view, reloading from `ammunition`; adds the assets first when the clip
// library lacks them. Stored values per gun (damage, range, fire rate,
// magazine, spread) are chosen here.
WeaponBase& BuildGun(engine::SceneObject& camera, Gun gun, std::shared_ptr<Item> ammunition);

}  // namespace weapon_models
