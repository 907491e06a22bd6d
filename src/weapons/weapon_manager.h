// WeaponManager: the player's two weapon slots and the gun in hand. It
// forwards the interface's fire, reload and trigger-release controls to the
// gun in hand, switches between the two guns, takes guns from the weapon
// pick-ups, refills the magazine as a reward, and shows the magazine count.
// One per gameplay scene, reached through _instance. Only the gun in hand has
// its object active.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "weapons/weapon_base.h"

namespace engine {
class AudioSource;
class UiText;
}  // namespace engine

class WeaponManager : public engine::Component {
public:
    static inline engine::Ref<WeaponManager> _instance{};
    engine::Ref<engine::UiText> currentWeaponAmmo;  // the magazine count of the gun in hand
    engine::Ref<WeaponBase> weaponSlot_01;
    engine::Ref<WeaponBase> weaponSlot_02;  // never the same gun as slot 1
    engine::Ref<WeaponBase> currentWeapon;  // empty, or the gun of one slot
    engine::Ref<engine::AudioSource> switchWeapon_AudioS;  // on this object, at creation

    // The interface's controls; each does nothing with no gun in hand.
    void ShootCurrentWeapon();
    void ReloadCurrentWeapon();
    void OnReleaseTrigger();
    // To the other slot's gun. Refused during a reload and unless both slots
    // hold a gun.
    void SwitchWeapon();
    // Takes `weapon` into a free slot, or in place of the gun in hand when
    // both are full, and puts it in hand. A gun already carried is ignored.
    void EquipWeapon(WeaponBase* weapon);
    // The ammunition reward: a full magazine, nothing taken from the inventory.
    void ReloadADS();

    template <class V> void describe(V& v) {
        v.ref("currentWeaponAmmo", currentWeaponAmmo);
        v.action("ShootCurrentWeapon", &WeaponManager::ShootCurrentWeapon);
        v.action("ReloadCurrentWeapon", &WeaponManager::ReloadCurrentWeapon);
        v.action("OnReleaseTrigger", &WeaponManager::OnReleaseTrigger);
        v.action("SwitchWeapon", &WeaponManager::SwitchWeapon);
        v.action("ReloadADS", &WeaponManager::ReloadADS);
    }

protected:
    void OnCreate() override;

private:
    void HideCurrent();
    // `weapon` in hand: its object active and its magazine shown.
    void TakeInHand(WeaponBase& weapon);
    void ShowAmmo(const WeaponBase& weapon);
};
