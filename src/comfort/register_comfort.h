// The comfort and accessibility options in an engine: their components for
// scene files and the live settings (read from the store and applied).
#pragma once

namespace engine {
class Engine;
}

namespace comfort {

// Registers the components and makes ComfortOptions; after the input manager
// and the audio service exist.
void InstallComfort(engine::Engine& engine);

}  // namespace comfort
