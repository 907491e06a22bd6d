/*
 * Passes the interface's calls to whichever gun `currentWeapon` refers to, looking it up afresh on
 * each call and doing nothing when it is empty. Equipping and switching share one order: the old
 * gun is hidden while `currentWeapon` still refers to it, then the reference moves, the new gun is
 * activated, and its count is shown last.
 */
#include "weapons/weapon_manager.h"

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/ui/ui_text.h"

void WeaponManager::OnCreate() {
    _instance = this;
    switchWeapon_AudioS = GetComponent<engine::AudioSource>();
}

void WeaponManager::ShootCurrentWeapon() {
    if (WeaponBase* w = currentWeapon.Get()) w->Shot();
}

void WeaponManager::ReloadCurrentWeapon() {
    if (WeaponBase* w = currentWeapon.Get()) w->Reload();
}

void WeaponManager::OnReleaseTrigger() {
    if (WeaponBase* w = currentWeapon.Get()) w->ReleaseTrigger();
}

// Acts on `currentWeapon`, so call it before that field is reassigned; otherwise the old gun stays
// active.
void WeaponManager::HideCurrent() {
    if (WeaponBase* w = currentWeapon.Get()) w->Object().SetActive(false);
}

void WeaponManager::ShowAmmo(const WeaponBase& weapon) {
    if (engine::UiText* text = currentWeaponAmmo.Get()) text->SetText(std::to_string(weapon.currentAmmo));
}

void WeaponManager::TakeInHand(WeaponBase& weapon) {
    currentWeapon = &weapon;
    // Activation creates a gun that was never in hand (its magazine emptied)
    // before its count is shown.
    weapon.Object().SetActive(true);
    ShowAmmo(weapon);
}

void WeaponManager::EquipWeapon(WeaponBase* weapon) {
    // Refusing a gun already carried keeps the two slots distinct, which the choice in
    // SwitchWeapon relies on.
    if (!weapon || weaponSlot_01.Get() == weapon || weaponSlot_02.Get() == weapon) return;
    WeaponBase* inHand = currentWeapon.Get();
    if (!weaponSlot_01) {
        HideCurrent();
        weaponSlot_01 = weapon;
    } else if (!weaponSlot_02) {
        HideCurrent();
        weaponSlot_02 = weapon;
    } else if (inHand && inHand == weaponSlot_01.Get()) {
        // The replaced gun is deactivated and leaves its slot, but is not destroyed here. With A
        // and B carried and A in hand, equipping C leaves C and B.
        HideCurrent();
        weaponSlot_01 = weapon;
    } else if (inHand && inHand == weaponSlot_02.Get()) {
        HideCurrent();
        weaponSlot_02 = weapon;
    } else {
        return;  // both slots full and nothing in hand to replace
    }
    TakeInHand(*weapon);
}

void WeaponManager::SwitchWeapon() {
    WeaponBase* inHand = currentWeapon.Get();
    if ((inHand && inHand->reloadingAmmo) || !weaponSlot_01 || !weaponSlot_02) return;
    // With nothing in hand, this picks slot 1.
    WeaponBase* target = inHand == weaponSlot_01.Get() ? weaponSlot_02.Get() : weaponSlot_01.Get();
    HideCurrent();
    currentWeapon = target;
    target->Object().SetActive(true);
    target->SetIdleAnimation();
    ShowAmmo(*target);
    if (engine::AudioSource* s = switchWeapon_AudioS.Get()) s->Play();
}

void WeaponManager::ReloadADS() {
    WeaponBase* w = currentWeapon.Get();
    if (!w) return;
    w->currentAmmo = w->maxAmmo;
    ShowAmmo(*w);
}
