#include "localization/localization_initializer.h"

#include "localization/localization_controller.h"
#include "platform/core/log.h"
#include "platform/storage/assets.h"
#include "platform/storage/preference_store.h"

void LocalizationInitializer::OnCreate() {
    // Settles where the packed assets are before any language file is read.
    engine::LogDebug("language files from ", engine::Assets::ContentRoot());
}

void LocalizationInitializer::OnStart() {
    engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    using Setter = void (LocalizationInitializer::*)();
    struct Choice {
        const char* name;
        Setter setter;
    };
    static constexpr Choice kChoices[] = {
        {"English", &LocalizationInitializer::SetEnglish},
        {"Portuguese", &LocalizationInitializer::SetPortuguese},
        {"Spanish", &LocalizationInitializer::SetSpanish},
        {"Russian", &LocalizationInitializer::SetRussian},
    };
    LocalizationController::SettleStoredLanguage();  // an unknown stored name counts as none
    if (store.HasKey("Language")) {
        const std::string stored = store.GetString("Language");
        for (const Choice& c : kChoices)
            if (stored == c.name) (this->*c.setter)();
        return;
    }
    const std::string language = LocalizationController::SystemOrDefaultLanguage();
    for (const Choice& c : kChoices)
        if (language == c.name) (this->*c.setter)();
}

void LocalizationInitializer::SetEnglish() { LocalizationController::SetLanguage("English"); }
void LocalizationInitializer::SetPortuguese() { LocalizationController::SetLanguage("Portuguese"); }
void LocalizationInitializer::SetSpanish() { LocalizationController::SetLanguage("Spanish"); }
void LocalizationInitializer::SetRussian() { LocalizationController::SetLanguage("Russian"); }
