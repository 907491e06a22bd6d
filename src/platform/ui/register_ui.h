// Registers the interface components for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
void RegisterUiComponents(ComponentRegistry& registry);
}  // namespace engine
