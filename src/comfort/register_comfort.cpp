/*
 * Makes four component types known to the engine's registry by name, then brings up the engine's
 * ComfortOptions.
 */
#include "comfort/register_comfort.h"

#include "comfort/captions.h"
#include "comfort/comfort_options.h"
#include "comfort/comfort_rig.h"
#include "comfort/comfort_screen.h"
#include "comfort/slider_number.h"
#include "platform/scene/registry.h"
#include "platform/ui/slider.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_text.h"
#include "player/player.h"

namespace comfort {

void InstallComfort(engine::Engine& engine) {
    engine::ComponentRegistry& registry = engine.Registry();
    registry.Add<ComfortScreen>("ComfortScreen");
    registry.Add<ComfortRig>("ComfortRig");
    registry.Add<Captions>("Captions");
    registry.Add<SliderNumber>("SliderNumber");
    // The result is dropped: the call is here so that the options exist from the start, before any
    // screen asks for them.
    ComfortOptions::Of(engine);
}

}  // namespace comfort
