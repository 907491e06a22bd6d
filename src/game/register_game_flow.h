// Registers the game-flow and menu components for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterGameFlowComponents(engine::ComponentRegistry& registry);
