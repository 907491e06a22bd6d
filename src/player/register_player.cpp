/*
 * Ties the Player type to its name in the component registry.
 */
#include "player/register_player.h"

#include "platform/scene/registry.h"
#include "player/player.h"

void RegisterPlayerComponents(engine::ComponentRegistry& registry) { registry.Add<Kestrum::Player>("Kestrum::Player"); }
