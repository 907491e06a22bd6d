/*
 * Makes footstep overrides available to the component registry under their qualified name.
 */
#include "audio/register_sound.h"

#include "audio/footstep_override.h"
#include "platform/scene/registry.h"

void RegisterSoundComponents(engine::ComponentRegistry& registry) {
    registry.Add<Kestrum::FootstepOverride>("Kestrum::FootstepOverride");
}
