#include "game/end_game_controller.h"

#include "game/game_settings.h"
#include "game/scene_loading.h"
#include "platform/app/application.h"
#include "platform/scene/scene_object.h"

void EndGameController::MainMenu() {
    if (engine::SceneObject* panel = loadingPanel.Get()) panel->SetActive(true);
    StartRoutine(LoadSceneSequence("MainMenu", loading_Progress_Slider, loadingPanel));
}

void EndGameController::RateUs() { engine::Application::OpenAddress(GameSettings::StorePageAddress()); }
