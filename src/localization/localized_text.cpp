/*
 * Looks the text up only when the element exists, so an empty reference never triggers the first
 * load.
 */
#include "localization/localized_text.h"

#include "localization/localization_controller.h"
#include "platform/ui/ui_text.h"

void SetLocalizedText(const engine::Ref<engine::UiText>& text, std::initializer_list<std::string_view> path) {
    if (engine::UiText* t = text.Get()) t->SetText(LocalizationController::Text(path));
}
