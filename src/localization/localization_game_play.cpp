/*
 * Sets the twelve texts of a gameplay scene once, when it starts. The language revision is not
 * followed here, so a change made while the scene runs shows the next time it starts. A field
 * without an element is skipped by SetLocalizedText().
 */
#include "localization/localization_game_play.h"

#include "localization/localized_text.h"

void LocalizationGamePlay::OnStart() {
    SetLocalizedText(Sensitivity, {"GamePlayScene", "Settings", "Sensitivity"});
    SetLocalizedText(JoystickConfiguration, {"GamePlayScene", "Settings", "JoystickConfiguration"});
    // The heading and the button share one text.
    SetLocalizedText(JoystickConfiguration_Button, {"GamePlayScene", "Settings", "JoystickConfiguration"});
    SetLocalizedText(Restart, {"GamePlayScene", "Settings", "Restart"});
    SetLocalizedText(PlayAgain_GameOver, {"GamePlayScene", "Settings", "PlayAgain"});
    SetLocalizedText(MainMenu, {"GamePlayScene", "Settings", "MainMenu"});
    SetLocalizedText(MainMenu_GameOver, {"GamePlayScene", "Settings", "MainMenu"});
    SetLocalizedText(JoystickConfigurationDiscription, {"GamePlayScene", "Settings", "JoystickConfigurationDiscription"});
    // The quality texts come from the two-key paths of the menu's section, not from the
    // LevelSelection_Panel ones that the main menu shows.
    SetLocalizedText(graphicQuality, {"MainMenuScene", "GraphicQuality"});
    SetLocalizedText(low, {"MainMenuScene", "LowQuality"});
    SetLocalizedText(medium, {"MainMenuScene", "MediumQuality"});
    SetLocalizedText(high, {"MainMenuScene", "HighQuality"});
}
