// Registers the player modules for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterPlayerModuleComponents(engine::ComponentRegistry& registry);
