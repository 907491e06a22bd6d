#include "localization/localization_initializer.h"

#include "localization/localization_controller.h"
#include "platform/app/application.h"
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
        const char* code;
        Setter setter;
    };
    static constexpr Choice kChoices[] = {
        {"English", "en", &LocalizationInitializer::SetEnglish},
        {"Portuguese", "pt", &LocalizationInitializer::SetPortuguese},
        {"Spanish", "es", &LocalizationInitializer::SetSpanish},
        {"Russian", "ru", &LocalizationInitializer::SetRussian},
    };
    if (store.HasKey("Language")) {
        const std::string stored = store.GetString("Language");
        for (const Choice& c : kChoices)
            if (stored == c.name) (this->*c.setter)();
        return;
    }
    const std::string code = engine::Application::SystemLanguage().code;
    for (const Choice& c : kChoices)
        if (code == c.code) {
            (this->*c.setter)();
            return;
        }
    SetEnglish();
}

void LocalizationInitializer::SetEnglish() { LocalizationController::SetLanguage("English"); }
void LocalizationInitializer::SetPortuguese() { LocalizationController::SetLanguage("Portuguese"); }
void LocalizationInitializer::SetSpanish() { LocalizationController::SetLanguage("Spanish"); }
void LocalizationInitializer::SetRussian() { LocalizationController::SetLanguage("Russian"); }
