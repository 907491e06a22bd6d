// Registration of the render components for scene files: MeshRenderer,
// Camera, Light, RenderSettings, ScreenText. Called once at start-up, in
// headless runs too (the components are plain data there; nothing draws).
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace engine
