#include "game/game_controller.h"

#include "game/scene_loading.h"
#include "platform/app/application.h"
#include "platform/input/virtual_input.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_text.h"
#include "player/player.h"

void GameController::OnStart() {
    if (engine::UiText* v = versonCode.Get()) v->SetText(std::string(engine::Application::Version()));
}

// The three settings in this order, then the touch controls.
void GameController::SetPlayerInput(bool on) {
    if (Kestrum::Player* p = player_Kestrum.Get()) {
        p->Controls().SetMouseLocked(on);
        p->Controls().SetControlsEnabled(on);
        p->Movement().SetAllowMovement(on);
    }
    if (engine::SceneObject* touch = mobileInput.Get()) touch->SetActive(on);
}

void GameController::EnablePlayerInput() { SetPlayerInput(true); }
void GameController::DisablePlayerInput() { SetPlayerInput(false); }

void GameController::PauseGame() {
    DisablePlayerInput();
    // Behind the panel nothing in the world takes gameplay buttons, not even
    // the pick-up, which works with the player's controls off.
    engine::VirtualInput::Get().SetGamePaused(true);
    if (engine::SceneObject* g = gorvane.Get()) g->SetActive(false);
}

void GameController::UnPauseGame() {
    EnablePlayerInput();
    engine::VirtualInput::Get().SetGamePaused(false);
    if (engine::SceneObject* g = gorvane.Get()) g->SetActive(true);
}

void GameController::GoNextLevel(std::string nextlevelName) {
    // The mark stays even if the load that follows never completes.
    engine::PreferenceStore::Shared().SetString(nextlevelName, "Unlocked");
    LoadScene(std::move(nextlevelName));
}

void GameController::Restart() { LoadScene(engine::Engine::Get().Scenes().ActiveSceneName()); }

void GameController::GoMainMenu() { LoadScene("MainMenu"); }

void GameController::LoadScene(std::string _sceneName) {
    UnPauseGame();
    if (engine::SceneObject* touch = mobileInput.Get()) touch->SetActive(false);
    if (engine::SceneObject* panel = loadingPanel.Get()) panel->SetActive(true);
    // A load that fails leaves the game running as the unpause left it: the
    // touch controls come back.
    StartRoutine(LoadSceneSequence(std::move(_sceneName), loading_Progress_Slider, loadingPanel, [touch = mobileInput] {
        if (engine::SceneObject* t = touch.Get()) t->SetActive(true);
    }));
}
