// Registers the weapon manager, the five guns and the weapon pick-up for
// scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterWeaponComponents(engine::ComponentRegistry& registry);
