// MainMenuController: the main menu. Shows the version, lists the levels
// their descriptions give (level_catalogue.h: in playing order, each with
// its picture), unlocks a level the menu keeps locked once it has been
// reached (the preference store has its name), lets the player pick a level
// (remembered under "LevelToLoad"), loads it through the scene-loading
// sequence and opens the store page.
//
// A level's picture, button and "locked" label are the fields named after
// it, as the first three levels have them (lower camel case of the level's
// name: `habitableZone_Sprite`, `habitableZone`,
// `lockedText_habitableZone`), found through describe(); for a level
// without such fields, the picture its description names and a button
// made from `levelButton` in `levelRow`, placed in the row after the
// others.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/object_template.h"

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
    // Where the level buttons are, and what a level without a button of
    // the scene gets: a button (RectLayout, UiImage, Button) with the
    // children "Name" (UiText) and "Locked".
    engine::Ref<engine::SceneObject> levelRow;
    engine::ObjectTemplate levelButton;

    // Shows and remembers one of the listed levels; any other name (compared
    // exactly) changes nothing.
    void SelectLevel(std::string _levelName);
    // Loads the remembered level; with none or an unknown one, the first.
    void StartGame();
    void RateUSButton();
    // Ends the game (desktop): as closing the window does.
    void QuitButton();

    // The levels the menu lists, in order.
    std::vector<std::string> LevelNames() const;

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
        v.ref("levelRow", levelRow);
        v.field("levelButton", levelButton);
        v.action("SelectLevel", &MainMenuController::SelectLevel);
        v.action("StartGame", &MainMenuController::StartGame);
        v.action("RateUSButton", &MainMenuController::RateUSButton);
        v.action("QuitButton", &MainMenuController::QuitButton);
    }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    struct Level {
        std::string name;
        std::string picture;  // sprite name
        bool locked = false;
        engine::Ref<engine::Button> button;
        engine::Ref<engine::SceneObject> lockedLabel;
    };
    const Level* Find(const std::string& name) const;
    // What Start loads: the stored "LevelToLoad" when it is a listed level,
    // else the first (null with no levels at all).
    const Level* LevelToStart() const;
    // The chosen-level box: the level's picture and name.
    void ShowChosen(const Level& level);
    // The button of the scene named after `level` in `levelRow`.
    engine::SceneObject* ButtonObject(const std::string& level) const;
    // A button for `level` from `levelButton`, after the level before's;
    // false (with a log line) without a row or a template.
    bool MakeButton(Level& level);
    // Centres the row of level buttons once buttons were added to it.
    void CentreRow();
    std::vector<Level> levels_;
};
