// MainMenuController: the main menu. Shows the version, unlocks "Habitable
// Zone" once it has been reached, lets the player pick a level (remembered
// under "LevelToLoad"), loads it through the scene-loading sequence and opens
// the store page.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Button;
class Slider;
class UiImage;
class UiText;
}  // namespace engine

class MainMenuController : public engine::Component {
public:
    engine::Ref<engine::UiImage> levelImage;
    engine::Ref<engine::UiText> levelName;
    std::string theLobby_Sprite;  // pictures, by name
    std::string habitableZone_Sprite;
    std::string pipeDreams_Sprite;
    engine::Ref<engine::UiText> version;
    engine::Ref<engine::SceneObject> loadingPanel;
    engine::Ref<engine::Slider> loading_Progress_Slider;
    engine::Ref<engine::Button> habitableZone;
    engine::Ref<engine::SceneObject> lockedText_habitableZone;

    // Shows and remembers one of the three levels; any other name (compared
    // exactly) changes nothing.
    void SelectLevel(std::string _levelName);
    // Loads the remembered level; with none or an unknown one, "The Lobby".
    void StartGame();
    void RateUSButton();
    // Ends the game (desktop): as closing the window does.
    void QuitButton();

    template <class V> void describe(V& v) {
        v.ref("levelImage", levelImage);
        v.ref("levelName", levelName);
        v.field("theLobby_Sprite", theLobby_Sprite);
        v.field("habitableZone_Sprite", habitableZone_Sprite);
        v.field("pipeDreams_Sprite", pipeDreams_Sprite);
        v.ref("version", version);
        v.ref("loadingPanel", loadingPanel);
        v.ref("loading_Progress_Slider", loading_Progress_Slider);
        v.ref("habitableZone", habitableZone);
        v.ref("lockedText_habitableZone", lockedText_habitableZone);
        v.action("SelectLevel", &MainMenuController::SelectLevel);
        v.action("StartGame", &MainMenuController::StartGame);
        v.action("RateUSButton", &MainMenuController::RateUSButton);
        v.action("QuitButton", &MainMenuController::QuitButton);
    }

protected:
    void OnStart() override;
};
