// The one scene-loading sequence of the game. Each component that changes
// scenes (the splash, the game controller, the main menu, the end-of-game
// screen) does its own preparation and then starts this routine on itself:
// it begins loading the scene asynchronously with its activation held back,
// and each frame shows the progress on the bar as progress / 0.9 (so the bar
// reads full when the load stops at 0.9 while held) and allows the
// activation once the progress reaches 0.9. The new scene replaces the old
// one, owner included, which ends the routine. A scene that cannot be
// loaded ends it too, with one error line; the current scene stays, with
// its loading panel hidden again, the message "SceneLoadFailed" on the
// gameplay message line (where the scene has one) and `onFailure` run.
#pragma once

#include <functional>
#include <string>

#include "platform/scene/handle.h"
#include "platform/scene/routine.h"

namespace engine {
class SceneObject;
class Slider;
}  // namespace engine

engine::Routine LoadSceneSequence(std::string sceneName, engine::Ref<engine::Slider> progressBar,
                                  engine::Ref<engine::SceneObject> loadingPanel, std::function<void()> onFailure = {});
