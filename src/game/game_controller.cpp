#include "game/game_controller.h"

#include "game/scene_loading.h"
#include "platform/app/application.h"
#include "platform/input/input_manager.h"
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
    // The button that closed the panel (B is also crouch, A also jump) and
    // any other held through it act in play only once let go and pressed.
    engine::InputManager::Get().IgnoreHeldUntilReleased();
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
    // The pause is the player's controls being off (a panel that stopped
    // play: the settings, game over).
    const Kestrum::Player* p = player_Kestrum.Get();
    const bool paused = p && !p->Controls().ControlsEnabled();
    UnPauseGame();
    if (engine::SceneObject* touch = mobileInput.Get()) touch->SetActive(false);
    if (engine::SceneObject* panel = loadingPanel.Get()) panel->SetActive(true);
    // A load that fails leaves the game as it was before: paused again
    // behind the panel that asked for the load, or running with the touch
    // controls back.
    StartRoutine(LoadSceneSequence(std::move(_sceneName), loading_Progress_Slider, loadingPanel,
                                   [self = engine::Ref<GameController>(this), paused] {
                                       GameController* game = self.Get();
                                       if (!game) return;
                                       if (paused) game->PauseGame();
                                       else if (engine::SceneObject* t = game->mobileInput.Get()) t->SetActive(true);
                                   }));
}
