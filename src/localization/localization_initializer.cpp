/*
 * Chooses the language at start and passes the menu's choices on to LocalizationController, which
 * stores the name and loads the file. The labels are not touched here: they are set again by the
 * components that own them.
 */
#include "localization/localization_initializer.h"

#include "localization/languages.h"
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
    // Must come before the store is read below, so that a replaced name is the one picked up.
    LocalizationController::SettleStoredLanguage();  // an unknown stored name counts as none
    const std::string language =
        store.HasKey("Language") ? store.GetString("Language") : LocalizationController::SystemOrDefaultLanguage();
    if (languages::Named(language)) LocalizationController::SetLanguage(language);
}

// These four pass names that the language table starts with, so they skip the check that
// SetLanguage() makes.
void LocalizationInitializer::SetEnglish() { LocalizationController::SetLanguage("English"); }
void LocalizationInitializer::SetPortuguese() { LocalizationController::SetLanguage("Portuguese"); }
void LocalizationInitializer::SetSpanish() { LocalizationController::SetLanguage("Spanish"); }
void LocalizationInitializer::SetRussian() { LocalizationController::SetLanguage("Russian"); }
void LocalizationInitializer::SetLanguage(std::string name) {
    // Checked here because the controller stores the name it is given before looking it up.
    if (languages::Named(name)) LocalizationController::SetLanguage(name);
}
