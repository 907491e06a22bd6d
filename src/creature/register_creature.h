// Registers the creature's components (GorvaneAI, GorvaneHitBox,
// EnemyCalculatePath) for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterCreatureComponents(engine::ComponentRegistry& registry);
