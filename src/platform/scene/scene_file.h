// Reading scene files: JSON text into staged objects (see scene_manager.h).
// Internal to platform/scene.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SceneBuilder;
}

namespace engine::detail {

// Builds every object of the scene text into `builder`. False with one
// message ("FILE: object 'A/B': field 'x': expected a number") on the first
// error; the builder's objects must then be discarded.
bool BuildSceneFromJson(std::string_view text, std::string_view label, SceneBuilder& builder,
                        const std::vector<std::string>& allowedSections, std::string* error);

}  // namespace engine::detail
