/*
 * Binds each class to its name in scene files, so changing a string here breaks the scenes that
 * use it.
 */
#include "weapons/register_weapons.h"

#include "platform/audio/audio_source.h"
#include "platform/scene/registry.h"
#include "platform/ui/ui_text.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/weapon_manager.h"

void RegisterWeaponComponents(engine::ComponentRegistry& registry) {
    registry.Add<WeaponManager>("WeaponManager");
    registry.Add<GetWeaponTrigger>("GetWeaponTrigger");
}
