/*
 * Ties five component classes to name strings in the registry passed in. Each string equals its
 * class name, and changing one would break scene files that already use it.
 */
#include "platform/render/render_components.h"

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/screen_text.h"
#include "platform/scene/registry.h"

namespace engine {

void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Add<MeshRenderer>("MeshRenderer");
    registry.Add<Camera>("Camera");
    registry.Add<Light>("Light");
    registry.Add<RenderSettings>("RenderSettings");
    registry.Add<ScreenText>("ScreenText");
}

}  // namespace engine
