/*
 * Ties four advertisement components to the string keys they are registered under; the compiler
 * does not check a key against its class name, so a misspelled key still builds.
 */
#include "ads/register_ads.h"

#include "ads/ads_system.h"
#include "ads/get_weapon_trigger_rewarded.h"
#include "ads/practice_mode_ads.h"
#include "ads/rewarded_controller.h"
#include "platform/scene/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/waypoint_marker.h"
#include "player/modules/stamina_module.h"
#include "weapons/weapon_base.h"

void RegisterAdsComponents(engine::ComponentRegistry& registry) {
    registry.Add<ADS_System>("ADS_System");
    registry.Add<RewardedController>("RewardedController");
    registry.Add<PracticeModeADS>("PracticeModeADS");
    registry.Add<GetWeaponTrigger_Rewarded>("GetWeaponTrigger_Rewarded");
}
