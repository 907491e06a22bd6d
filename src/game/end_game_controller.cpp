/*
 * Each button hands its work to a routine; the main-menu one first shows the loading panel, when
 * one is set.
 */
#include "game/end_game_controller.h"

#include "game/scene_loading.h"
#include "game/store_page.h"
#include "platform/scene/scene_object.h"

void EndGameController::MainMenu() {
    if (engine::SceneObject* panel = loadingPanel.Get()) panel->SetActive(true);
    StartRoutine(LoadSceneSequence("MainMenu", loading_Progress_Slider, loadingPanel));
}

void EndGameController::RateUs() { StartRoutine(OpenStorePage()); }
