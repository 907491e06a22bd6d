#include "platform/scene/object_template.h"

#include "platform/scene/scene_object.h"

namespace engine {

std::unique_ptr<SceneObject> ObjectTemplate::Build(Engine& engine) const {
    if (!builder_) return nullptr;
    return (*builder_)(engine);
}

}  // namespace engine
