/*
 * Gives the registry one entry for each component listed here, pairing the C++ type with a text
 * name.
 */
#include "game/register_game_flow.h"

#include "game/end_game_controller.h"
#include "game/feed_back_player_controller.h"
#include "game/game_controller.h"
#include "game/graphic_quality_controller.h"
#include "game/main_menu_controller.h"
#include "game/select_difficulty_controller.h"
#include "game/sensitivity_controller.h"
#include "game/start_game.h"
#include "platform/scene/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "player/player.h"

void RegisterGameFlowComponents(engine::ComponentRegistry& registry) {
    // The names are plain strings that the compiler cannot check against the types. Renaming a
    // class therefore leaves its registered name as it was, while changing a string changes the
    // name that scene files have to use.
    registry.Add<StartGame>("StartGame");
    registry.Add<MainMenuController>("MainMenuController");
    registry.Add<SelectDifficultyController>("SelectDifficultyController");
    registry.Add<GraphicQualityController>("GraphicQualityController");
    registry.Add<FeedBackPlayerController>("FeedBackPlayerController");
    registry.Add<EndGameController>("EndGameController");
    registry.Add<GameController>("GameController");
    registry.Add<SensitivityController>("SensitivityController");
}
