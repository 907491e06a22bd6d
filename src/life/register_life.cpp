/*
 * Ties the scene-file name "PlayerLifeController" to its C++ type; changing the string would break
 * scenes that use it.
 */
#include "life/register_life.h"

#include "life/player_life_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/registry.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_image.h"

void RegisterLifeComponents(engine::ComponentRegistry& registry) {
    registry.Add<PlayerLifeController>("PlayerLifeController");
}
