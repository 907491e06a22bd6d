// Registers the animation components for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
void RegisterAnimationComponents(ComponentRegistry& registry);
}  // namespace engine
