// Registers the first-person controller for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterPlayerComponents(engine::ComponentRegistry& registry);
