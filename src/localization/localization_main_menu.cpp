/*
 * Writes the main menu's labels from the loaded texts, at start and on request. The menu does not
 * watch the language revision, so whatever changes the language must call UpdateLocalization()
 * afterwards.
 */
#include "localization/localization_main_menu.h"

#include "game/select_difficulty_controller.h"
#include "localization/localization_controller.h"
#include "localization/localized_text.h"

void LocalizationMainMenu::UpdateLocalization() {
    SetLocalizedText(playGame, {"MainMenuScene", "Main_Panel", "PlayGame_Button"});
    SetLocalizedText(rateUSButton, {"MainMenuScene", "Main_Panel", "RateUs_Button"});
    SetLocalizedText(lockedLabel, {"MainMenuScene", "LevelSelection_Panel", "Locked_Label"});
    SetLocalizedText(quitButton, {"MainMenuScene", "Main_Panel", "Quit_Button"});
    SetLocalizedText(settings, {"MainMenuScene", "Options_Panel", "Options_Label"});
    SetLocalizedText(languages, {"MainMenuScene", "Options_Panel", "Language_Button"});
    SetLocalizedText(practice, {"MainMenuScene", "LevelSelection_Panel", "Practice_Button"});
    SetLocalizedText(easy, {"MainMenuScene", "LevelSelection_Panel", "Easy_Button"});
    SetLocalizedText(normal, {"MainMenuScene", "LevelSelection_Panel", "Normal_Button"});
    SetLocalizedText(hard, {"MainMenuScene", "LevelSelection_Panel", "Hard_Button"});
    SetLocalizedText(nightmare, {"MainMenuScene", "LevelSelection_Panel", "Nightmare_Button"});
    // These quality labels have their own keys, apart from the two-key ones used in gameplay
    // scenes, so a changed wording has to be made in both places of a language file.
    SetLocalizedText(graphicQuality, {"MainMenuScene", "LevelSelection_Panel", "GraphicQuality_Label"});
    SetLocalizedText(low, {"MainMenuScene", "LevelSelection_Panel", "LowQuality_Toogle"});
    SetLocalizedText(medium, {"MainMenuScene", "LevelSelection_Panel", "MediumQuality_Toogle"});
    SetLocalizedText(high, {"MainMenuScene", "LevelSelection_Panel", "HighQuality_Toogle"});
    // The section is "GamePlayScenes", a different one from "GamePlayScene", which holds the
    // settings texts.
    SetLocalizedText(loading, {"GamePlayScenes", "FeedBackPlayer", "LoadingBar"});
    // The description is the controller's to write, so it is asked to do so; a menu without that
    // controller skips the step.
    if (SelectDifficultyController* d = difficultyController.Get()) d->Update_Description();
}

void LocalizationMainMenu::SetEnglish() {
    // The language has to change first, as the labels are filled from whatever tree is loaded at
    // that moment.
    LocalizationController::SetLanguage("English");
    UpdateLocalization();
}
