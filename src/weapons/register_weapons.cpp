#include "weapons/register_weapons.h"

#include "platform/audio/audio_source.h"
#include "platform/scene/registry.h"
#include "platform/ui/ui_text.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/m16.h"
#include "weapons/mp5.h"
#include "weapons/pistol01.h"
#include "weapons/rifle_premium.h"
#include "weapons/shotgun.h"
#include "weapons/weapon_manager.h"

void RegisterWeaponComponents(engine::ComponentRegistry& registry) {
    registry.Add<WeaponManager>("WeaponManager");
    registry.Add<Pistol01>("Pistol01");
    registry.Add<M16>("M16");
    registry.Add<Mp5>("Mp5");
    registry.Add<RiflePremium>("RiflePremium");
    registry.Add<Shotgun>("Shotgun");
    registry.Add<GetWeaponTrigger>("GetWeaponTrigger");
}
