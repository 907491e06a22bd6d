// EndGameController: the end-of-game screens' buttons: back to the main menu
// through the scene-loading sequence, and the store page.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Slider;
}

class EndGameController : public engine::Component {
public:
    engine::Ref<engine::SceneObject> loadingPanel;
    engine::Ref<engine::Slider> loading_Progress_Slider;

    void MainMenu();
    void RateUs();

    template <class V> void describe(V& v) {
        v.ref("loadingPanel", loadingPanel);
        v.ref("loading_Progress_Slider", loading_Progress_Slider);
        v.action("MainMenu", &EndGameController::MainMenu);
        v.action("RateUs", &EndGameController::RateUs);
    }
};
