/*
 * Makes the animation player known to the component registry under the name "AnimationPlayer".
 */
#include "platform/animation/register_animation.h"

#include "platform/animation/animation_player.h"
#include "platform/scene/registry.h"

namespace engine {

void RegisterAnimationComponents(ComponentRegistry& registry) { registry.Add<AnimationPlayer>("AnimationPlayer"); }

}  // namespace engine
