// Registers the sound components of the game (footstep overrides) for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterSoundComponents(engine::ComponentRegistry& registry);
