// GameController: one per gameplay scene, reached through _instance. Shows
// the version, switches the player's input on and off, pauses (input off,
// the creature's object deactivated) and resumes, and changes scenes: on to
// the next level (marked "Unlocked" in the preferences first), a restart of
// the current scene, and back to "MainMenu". The pause state is kept nowhere
// else than in those settings and objects.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Slider;
class UiText;
}  // namespace engine
namespace Kestrum {
class Player;
}

class GameController : public engine::Component {
public:
    static inline engine::Ref<GameController> _instance{};
    engine::Ref<Kestrum::Player> player_Kestrum;
    engine::Ref<engine::SceneObject> mobileInput;
    engine::Ref<engine::SceneObject> loadingPanel;
    engine::Ref<engine::Slider> loading_Progress_Slider;
    engine::Ref<engine::UiText> versonCode;
    engine::Ref<engine::SceneObject> gorvane;

    void EnablePlayerInput();
    void DisablePlayerInput();
    void PauseGame();
    void UnPauseGame();
    void GoNextLevel(std::string nextlevelName);
    void Restart();
    void GoMainMenu();

    template <class V> void describe(V& v) {
        engine::RequiredRef(v, "player_Kestrum", player_Kestrum);
        v.ref("mobileInput", mobileInput);
        v.ref("loadingPanel", loadingPanel);
        v.ref("loading_Progress_Slider", loading_Progress_Slider);
        v.ref("versonCode", versonCode);
        v.ref("gorvane", gorvane);
        v.action("EnablePlayerInput", &GameController::EnablePlayerInput);
        v.action("DisablePlayerInput", &GameController::DisablePlayerInput);
        v.action("PauseGame", &GameController::PauseGame);
        v.action("UnPauseGame", &GameController::UnPauseGame);
        v.action("GoNextLevel", &GameController::GoNextLevel);
        v.action("Restart", &GameController::Restart);
        v.action("GoMainMenu", &GameController::GoMainMenu);
    }

protected:
    void OnCreate() override { _instance = this; }
    void OnStart() override;

private:
    void SetPlayerInput(bool on);
    void LoadScene(std::string _sceneName);
};
