// Registers the player's life controller for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterLifeComponents(engine::ComponentRegistry& registry);
