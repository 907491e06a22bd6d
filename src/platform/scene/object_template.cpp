/*
 * Runs a template's recipe and turns a null result or an exception into nullptr plus one reason,
 * so nothing the recipe throws reaches the caller.
 */
#include "platform/scene/object_template.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"

namespace engine {

std::unique_ptr<SceneObject> ObjectTemplate::Build(Engine& engine, std::string* error) const {
    // An empty template stops here, with no reason stored or logged.
    if (!builder_) return nullptr;
    std::string why;
    try {
        if (auto made = (*builder_)(engine)) return made;
        why = "template '" + name_ + "' built nothing";
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "template '" + name_ + "' failed";
    }
    if (error)
        *error = std::move(why);
    else
        LogError(why);
    return nullptr;
}

}  // namespace engine
