// StartGame: the start-up scene's splash. Shows the scene for 2 s, then
// loads "MainMenu" behind the loading panel.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Slider;
}

class StartGame : public engine::Component {
public:
    engine::Ref<engine::SceneObject> loadingPanel;
    engine::Ref<engine::Slider> loading_Progress_Slider;

    // Starts the scene-loading sequence for "MainMenu".
    void GoMainMenu();

    template <class V> void describe(V& v) {
        v.ref("loadingPanel", loadingPanel);
        v.ref("loading_Progress_Slider", loading_Progress_Slider);
        v.action("GoMainMenu", &StartGame::GoMainMenu);
    }

protected:
    void OnStart() override;

private:
    engine::Routine Splash();
};
