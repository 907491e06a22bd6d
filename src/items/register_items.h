// Registers the inventory and item components for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterItemComponents(engine::ComponentRegistry& registry);
