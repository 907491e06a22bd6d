// WeaponBase: the base of every firearm the player carries: its settings
// (damage, range, fire rate, magazine, spread, layers, ammunition item,
// clips and sounds), its state (magazine, fire-rate timer, trigger and reload
// flags), and the one shot and one reload that every gun uses. A component
// on the gun's object under the player's camera; the object is active only
// while the gun is in hand, and its frame step runs the fire-rate timer.
// Each gun supplies OnShot, OnReload and OnAim; the WeaponManager forwards
// the interface's controls to the gun in hand.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "items/item.h"
#include "items/ray.h"
#include "platform/animation/clip_transition.h"
#include "platform/core/math.h"
#include "platform/physics/character_world.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class AnimationPlayer;
class AudioClip;
class AudioSource;
}  // namespace engine

// Raised by an operation that the game declares but does not have (aiming).
class NotImplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class WeaponBase : public engine::Component {
public:
    using Clips = std::vector<std::shared_ptr<engine::AudioClip>>;

    // Half-width (m) of the random aim offset at the full range, on each
    // world axis: the angular spread shrinks as the range grows.
    float inaccuracyDistance = 0;
    std::int32_t damage = 0;  // creature life points per hit (per pellet)
    float fireRateTime = 0;   // s, the least time between two shots
    // s since the last shot fell due (runs while in hand): a held trigger's
    // shot keeps the part of a frame by which it came late.
    float currentFireRateTime = 0;
    bool canFire = false;           // currentFireRateTime has reached fireRateTime
    std::int32_t maxAmmo = 0;       // magazine capacity
    std::int32_t currentAmmo = 0;   // emptied at creation: every gun starts empty
    float range = 0;                // m, the length of a shot's ray
    std::shared_ptr<Item> bulletObject;  // the ammunition this gun reloads from
    Ray _ray;                 // the last shot's ray (the shotgun's first pellet)
    engine::RaycastHit _hit;  // its hit, empty after a miss
    // Layers on which a hit counts; only "EnemyHitBox" hits do damage.
    unsigned layerMask = 0;
    engine::Ref<engine::SceneObject> cameraPlayer;  // the main camera, at creation
    engine::Ref<engine::AnimationPlayer> muzzleFlashEffect;  // gets the trigger "Shot"
    engine::Ref<engine::AnimationPlayer> animationPlayer;
    engine::ClipTransition idleClip;
    engine::ClipTransition shotClip;
    engine::ClipTransition reloadClip;
    engine::Ref<engine::AudioSource> audioS;  // every sound of the gun
    Clips shotClips;  // one drawn at random per shot
    std::shared_ptr<engine::AudioClip> reloadingClip;
    std::shared_ptr<engine::AudioClip> noAmmo;  // the empty gun's click
    // A reload is under way: no shot until FinishReloading. True as
    // constructed, so a gun object must store false to fire before its first
    // reload.
    bool reloadingAmmo = true;
    // The trigger has been let go since the last semi-automatic shot.
    bool releasedTigger = true;

    virtual void OnShot() = 0;
    virtual void OnReload() = 0;
    // Aiming does not exist in this game: every gun raises NotImplementedError.
    virtual void OnAim() = 0;
    void Shot() { OnShot(); }
    void Reload() { OnReload(); }
    void Aim() { OnAim(); }
    void ReleaseTrigger() { releasedTigger = true; }

    // The end of the reload animation (an animation event): ready to fire.
    void FinishReloading();
    // An animation event: back to the idle clip.
    void SetIdleAnimation();
    // The unit aim of one shot or pellet: from the camera toward the point
    // `range` ahead, moved by an independent uniform offset in
    // [-inaccuracyDistance, inaccuracyDistance] on each world axis.
    engine::Vector3 GetShootingDirection() const;

    template <class V> void describe(V& v) {
        v.field("inaccuracyDistance", inaccuracyDistance);
        v.field("damage", damage);
        v.field("fireRateTime", fireRateTime);
        v.field("maxAmmo", maxAmmo);
        v.field("range", range);
        v.field("bulletObject", bulletObject);
        v.field("layerMask", layerMask);
        v.ref("muzzleFlashEffect", muzzleFlashEffect);
        v.ref("animationPlayer", animationPlayer);
        v.field("idleClip", idleClip);
        v.field("shotClip", shotClip);
        v.field("reloadClip", reloadClip);
        v.ref("audioS", audioS);
        v.field("shotClips", shotClipNames_);
        v.field("reloadingClip", reloadingClipName_);
        v.field("noAmmo", noAmmoName_);
        v.field("reloadingAmmo", reloadingAmmo);
        v.action("FinishReloading", &WeaponBase::FinishReloading);
        v.action("SetIdleAnimation", &WeaponBase::SetIdleAnimation);
    }

protected:
    // What sets one gun's shot apart from the others'.
    struct FiringStyle {
        // Fires once per press: the shot needs releasedTigger and clears it.
        bool semiAutomatic = false;
        // The shot clip's entry: 0 plays it with its own transition; more
        // cross-fades it over that many seconds at a fixed speed.
        float shotFadeSeconds = 0;
    };
    // Where one pellet's ray and hit are recorded.
    struct PelletRecord {
        Ray* ray;
        engine::RaycastHit* hit;
    };

    // The shot every gun fires: one ray per pellet record, one cartridge.
    void FireShot(const FiringStyle& style, std::span<const PelletRecord> pellets);
    // A one-pellet shot recorded in _ray and _hit.
    void FireShot(const FiringStyle& style);
    // Refills the magazine from the first inventory slot of bulletObject.
    void ReloadFromInventory();
    [[noreturn]] void AimNotImplemented() const;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    // Hidden during a reload (another gun taken in hand), the reload is done:
    // the end of its clip, the only other thing that readies the gun, would
    // never come, and the gun could not fire, switch or reload again.
    void OnDisable() override;

private:
    // The magazine count on the weapon manager's text.
    void ShowAmmo() const;
    bool HoldsAmmunition() const;
    bool IsCreatureHit(const engine::RaycastHit& hit) const;

    // The sounds as scene files name them (the audio service's clip library),
    // resolved at creation.
    std::vector<std::string> shotClipNames_;
    std::string reloadingClipName_;
    std::string noAmmoName_;
    // A reload this gun started is under way (a stored reloadingAmmo is not
    // one: only FinishReloading or a reload of its own clears that).
    bool reloadUnderWay_ = false;
    // The frame time the fire-rate timer last added, s.
    float lastTimerStep_ = 0;
};
