/*
 * Adds seven component types to the given registry, each under a string that spells its qualified
 * type name. The strings are separate from the types, so renaming a class does not change the name
 * it is registered under.
 */
#include "player/modules/register_player_modules.h"

#include "platform/scene/registry.h"
#include "platform/ui/slider.h"
#include "player/modules/bob_module.h"
#include "player/modules/ladder_module.h"
#include "player/modules/pick_up_module.h"
#include "player/modules/platform.h"
#include "player/modules/rigidbody_push_module.h"
#include "player/modules/rotate.h"
#include "player/modules/stamina_module.h"

void RegisterPlayerModuleComponents(engine::ComponentRegistry& registry) {
    registry.Add<Kestrum::Modules::StaminaModule>("Kestrum::Modules::StaminaModule");
    registry.Add<Kestrum::Modules::BobModule>("Kestrum::Modules::BobModule");
    registry.Add<Kestrum::Modules::LadderModule>("Kestrum::Modules::LadderModule");
    registry.Add<Kestrum::Modules::PickUpModule>("Kestrum::Modules::PickUpModule");
    registry.Add<Kestrum::Modules::RigidbodyPushModule>("Kestrum::Modules::RigidbodyPushModule");
    registry.Add<Kestrum::Platform>("Kestrum::Platform");
    // This class sits in the global namespace, so its name has no prefix.
    registry.Add<rotate>("rotate");
}
