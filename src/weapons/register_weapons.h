// Registers the weapon manager and the weapon pick-up for scene files (the
// guns are registered from their catalogue, weapon_models.h).
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterWeaponComponents(engine::ComponentRegistry& registry);
