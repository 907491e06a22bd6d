/*
 * Carries out the shot and the reload that the guns share. OnUpdate advances the fire-rate timer
 * and sets canFire; FireShot checks it together with the reload and trigger flags, then casts the
 * rays, damages the creature, spends a cartridge and restarts the timer. Firing an empty gun calls
 * OnReload instead when the inventory holds its ammunition. ReloadFromInventory fills the magazine
 * at once, but reloadingAmmo then holds back shots until FinishReloading or OnDisable clears it.
 */
#include "weapons/weapon_base.h"

#include <algorithm>

#include "creature/gorvane_ai.h"
#include "items/inventory_system.h"
#include "items/ui_slot_item.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/animation/animation_player.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "platform/ui/ui_text.h"
#include "weapons/weapon_manager.h"

namespace {

// An empty name silently means no sound; an unknown one logs a warning and also gives null.
std::shared_ptr<engine::AudioClip> FindClip(const engine::SceneObject& owner, const std::string& name) {
    if (name.empty()) return nullptr;
    auto clip = engine::AudioSystem::Of(engine::Engine::Get()).FindClip(name);
    if (!clip) engine::LogWarning("gun '", owner.Path(), "': no sound named '", name, "' in the clip library");
    return clip;
}

}  // namespace

void WeaponBase::OnCreate() {
    cameraPlayer = engine::Engine::Get().MainCamera();
    currentAmmo = 0;
    // Clips set before creation take precedence over the names. Names that are not found are left
    // out, so this loop adds no null clip to the random choice.
    if (shotClips.empty())
        for (const std::string& name : shotClipNames_)
            if (auto clip = FindClip(Object(), name)) shotClips.push_back(std::move(clip));
    if (!reloadingClip) reloadingClip = FindClip(Object(), reloadingClipName_);
    if (!noAmmo) noAmmo = FindClip(Object(), noAmmoName_);
}

void WeaponBase::OnStart() { SetIdleAnimation(); }

void WeaponBase::OnUpdate() {
    // Kept for FireShot, which compares a shot's lateness with this step.
    lastTimerStep_ = engine::Time().deltaTime;
    currentFireRateTime += lastTimerStep_;
    canFire = currentFireRateTime >= fireRateTime;
}

void WeaponBase::FinishReloading() {
    reloadingAmmo = false;
    reloadUnderWay_ = false;
    SetIdleAnimation();
}

void WeaponBase::OnDisable() {
    // The cartridges are in the magazine since the reload began: it completes.
    if (!reloadUnderWay_) return;
    reloadUnderWay_ = false;
    reloadingAmmo = false;
}

void WeaponBase::SetIdleAnimation() {
    if (engine::AnimationPlayer* anim = animationPlayer.Get()) anim->Play(idleClip);
}

// The three draws are separate statements because their order matters: as arguments of one call
// they could be evaluated in any order, and the same seed could give another aim. With range 100
// and inaccuracyDistance 1, an offset of 1 straight across the aim turns it by about 0.57 degrees;
// at range 50, by about 1.15.
engine::Vector3 WeaponBase::GetShootingDirection() const {
    const engine::SceneObject* camera = cameraPlayer.Get();
    if (!camera) return engine::VectorForward();
    const engine::Transform& t = camera->GetTransform();
    engine::Random& random = engine::SharedRandom();
    const float dx = random.Range(-inaccuracyDistance, inaccuracyDistance);
    const float dy = random.Range(-inaccuracyDistance, inaccuracyDistance);
    const float dz = random.Range(-inaccuracyDistance, inaccuracyDistance);
    const engine::Vector3 aim = t.Position() + t.Forward() * range + engine::Vector3(dx, dy, dz);
    return engine::Normalize(aim - t.Position());
}

void WeaponBase::ShowAmmo() const {
    if (WeaponManager* manager = WeaponManager::_instance.Get())
        if (engine::UiText* text = manager->currentWeaponAmmo.Get()) text->SetText(std::to_string(currentAmmo));
}

// False without an inventory, which is what lets ReloadFromInventory dereference the instance
// after this test.
bool WeaponBase::HoldsAmmunition() const {
    const InventorySystem* inventory = InventorySystem::_instance.Get();
    return inventory && inventory->Contains(bulletObject);
}

// The layer must be both in the gun's layerMask and the creature's hit box; a miss has no collider
// and fails at once.
bool WeaponBase::IsCreatureHit(const engine::RaycastHit& hit) const {
    const engine::Collider* c = hit.collider.Get();
    if (!c) return false;
    const int layer = c->Object().Layer();
    return engine::MaskContains(layerMask, layer) && layer == engine::LayerFromName("EnemyHitBox");
}

void WeaponBase::FireShot(const FiringStyle& style) {
    const PelletRecord pellet[] = {{&_ray, &_hit}};
    FireShot(style, pellet);
}

void WeaponBase::FireShot(const FiringStyle& style, std::span<const PelletRecord> pellets) {
    if (reloadingAmmo || (style.semiAutomatic && !releasedTigger) || !canFire) return;
    engine::AudioSource* audio = audioS.Get();
    if (currentAmmo <= 0) {
        // An empty gun reloads by itself when it can, else clicks (never over
        // a click, or any other of its sounds, still playing).
        if (HoldsAmmunition())
            OnReload();
        else if (audio && !audio->IsPlaying())
            audio->PlayOneShot(noAmmo);
        // An empty gun's attempt leaves the trigger flag and the timer as they were.
        return;
    }
    if (style.semiAutomatic) releasedTigger = false;

    if (engine::AnimationPlayer* flash = muzzleFlashEffect.Get()) flash->SetTrigger("Shot");
    if (engine::AnimationPlayer* anim = animationPlayer.Get()) {
        if (style.shotFadeSeconds > 0)
            anim->CrossFade(shotClip, style.shotFadeSeconds, engine::FadeMode::FixedSpeed);
        else
            anim->Play(shotClip);
    }
    // This draw comes from the same random sequence as the aim below, so adding or dropping one
    // shifts the pellets of a seeded run.
    if (audio && !shotClips.empty())
        audio->PlayOneShot(shotClips[std::size_t(engine::SharedRandom().Range(0, int(shotClips.size())))]);

    // Without a camera there is no ray to cast: the shot stops here, and the
    // cartridge is not spent.
    const engine::SceneObject* camera = cameraPlayer.Get();
    if (!camera) return;
    const engine::Vector3 origin = camera->GetTransform().Position();
    engine::PhysicsWorld& world = engine::PhysicsWorld::Get();
    const unsigned seen = GameplayRayLayers();
    for (const PelletRecord& pellet : pellets) {
        *pellet.ray = {origin, GetShootingDirection()};
        // A miss clears the record, or the pellet's previous hit would be tested again and could
        // do damage a second time.
        if (!world.Raycast(origin, pellet.ray->direction, *pellet.hit, range, seen)) *pellet.hit = {};
        if (IsCreatureHit(*pellet.hit))
            if (GorvaneAI* creature = GorvaneAI::_instance.Get()) creature->SetEnemyDamage(damage);
    }

    // Outside the loop: one cartridge is spent however many pellets flew.
    currentAmmo = std::max(0, currentAmmo - 1);
    ShowAmmo();
    // A shot that fell due within the timer's last step keeps the time by
    // which the frame came late, so a held trigger fires every fireRateTime
    // whatever the frame rate (restarting at 0 would round each interval up
    // to whole frames: the M16's 0.1 s was 0.133 s at 30 Hz). A shot due
    // longer ago (the trigger was not held) starts the interval afresh.
    const float late = currentFireRateTime - fireRateTime;
    // With fireRateTime 0.1 and steps of 0.03, a shot at 0.12 leaves 0.02 on the timer, so the
    // next falls due after three steps (0.11), not four. At 0.5 the shot is 0.4 late, more than a
    // step, and the timer restarts at 0.
    currentFireRateTime = late > 0 && late < lastTimerStep_ ? late : 0;
}

void WeaponBase::ReloadFromInventory() {
    // Returns before any flag is set, so a full magazine or a lack of ammunition does not block
    // firing.
    if (currentAmmo == maxAmmo || !HoldsAmmunition()) return;
    InventorySystem& inventory = *InventorySystem::_instance.Get();
    UISlotItem* slot = inventory.FirstSlotWith(bulletObject.get());
    if (!slot) return;
    // Only the first matching slot is drawn on. With maxAmmo 30 and 12 left, a slot of 50 gives 18
    // and fills the magazine; a slot of 10 gives 10 and leaves it at 22.
    const std::int32_t taken = std::min(slot->amount, maxAmmo - currentAmmo);
    currentAmmo += taken;
    ShowAmmo();
    inventory.RemoveAmount(bulletObject, taken);
    reloadingAmmo = true;
    reloadUnderWay_ = true;
    if (engine::AnimationPlayer* anim = animationPlayer.Get()) anim->Play(reloadClip);
    if (engine::AudioSource* audio = audioS.Get()) audio->PlayOneShot(reloadingClip);
}

void WeaponBase::AimNotImplemented() const {
    throw NotImplementedError("gun '" + Object().Path() + "': aiming is not implemented");
}
