// Registers the inventory, item pick-up, interaction, trigger and air-drop
// components for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterItemComponents(engine::ComponentRegistry& registry);
