// The small components that set one text at creation.
#include "localization/loading_bar_localization.h"
#include "localization/localization_text_2_values.h"
#include "localization/localization_text_3_values.h"
#include "localization/localized_text.h"

void Localization_Text_2Values::OnCreate() { SetLocalizedText(UI_Text, {value01, value02}); }

void Localization_Text_3Values::OnCreate() { SetLocalizedText(UI_Text, {value01, value02, value03}); }

void LoadingBarLocalization::OnCreate() { SetLocalizedText(UI_Text, {"GamePlayScenes", "FeedBackPlayer", "LoadingBar"}); }
