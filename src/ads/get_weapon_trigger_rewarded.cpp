/*
 * Hands the equip step to the advertising service as a callback, so a use changes nothing by
 * itself; gun and sound come when the callback runs.
 */
#include "ads/get_weapon_trigger_rewarded.h"

#include "ads/ads_system.h"
#include "audio/interface_sounds.h"
#include "platform/audio/audio_source.h"
#include "weapons/weapon_manager.h"

void GetWeaponTrigger_Rewarded::OnCreate() { _audioS = GetComponent<engine::AudioSource>(); }

void GetWeaponTrigger_Rewarded::OnInteract() {
    if (ADS_System* ads = ADS_System::_instance.Get()) ads->OnShow_RewardVideo(engine::Bind(this, &GetWeaponTrigger_Rewarded::OnEquipe));
}

void GetWeaponTrigger_Rewarded::OnEquipe() {
    // Without a manager no gun is equipped, but the sound step below still runs.
    if (WeaponManager* manager = WeaponManager::_instance.Get()) manager->EquipWeapon(weapon.Get());
    interface_sounds::PlaySourceOr(_audioS.Get(), interface_sounds::kPickUp);
}
