// Registers the localised-screen components for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterLocalizationComponents(engine::ComponentRegistry& registry);
