/*
 * Passes the use of a pick-up on to the weapon manager's shared instance; without a manager
 * nothing happens, not even the sound.
 */
#include "weapons/get_weapon_trigger.h"

#include "audio/interface_sounds.h"
#include "platform/audio/audio_source.h"
#include "weapons/weapon_manager.h"

void GetWeaponTrigger::OnCreate() { _audioS = GetComponent<engine::AudioSource>(); }

void GetWeaponTrigger::OnInteract() {
    WeaponManager* manager = WeaponManager::_instance.Get();
    if (!manager) return;
    manager->EquipWeapon(weapon.Get());
    interface_sounds::PlaySourceOr(_audioS.Get(), interface_sounds::kPickUp);
}
