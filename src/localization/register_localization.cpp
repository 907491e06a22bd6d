/*
 * Gives each localization component the name by which scene files create it. The includes of the
 * difficulty controller and the text element supply the full types that the component headers only
 * declare.
 */
#include "localization/register_localization.h"

#include "game/select_difficulty_controller.h"
#include "localization/loading_bar_localization.h"
#include "localization/localization_game_play.h"
#include "localization/localization_initializer.h"
#include "localization/localization_main_menu.h"
#include "localization/localization_text_2_values.h"
#include "localization/localization_text_3_values.h"
#include "platform/scene/registry.h"
#include "platform/ui/ui_text.h"

// A new component needs a line here before a scene can name it.
void RegisterLocalizationComponents(engine::ComponentRegistry& registry) {
    registry.Add<LocalizationInitializer>("LocalizationInitializer");
    registry.Add<LocalizationMainMenu>("LocalizationMainMenu");
    registry.Add<LocalizationGamePlay>("LocalizationGamePlay");
    registry.Add<Localization_Text_2Values>("Localization_Text_2Values");
    registry.Add<Localization_Text_3Values>("Localization_Text_3Values");
    registry.Add<LoadingBarLocalization>("LoadingBarLocalization");
}
