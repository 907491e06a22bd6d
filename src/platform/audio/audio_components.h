// Registration of the audio components for scene files: AudioSource and
// AudioListener. Called once at start-up, headless runs included.
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterAudioComponents(ComponentRegistry& registry);

}  // namespace engine
