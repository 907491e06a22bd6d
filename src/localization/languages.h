// The languages the game speaks: one row each, from which the rest is
// derived (the language store's files and its check of them, the names the
// start-up's initializer honours, the language a system locale chooses). A
// language is its row and its file of texts, which holds every path of the
// key tree (LocalizationController::KeyTree()). The menu's language buttons
// are the main menu scene's.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct LanguageKind {
    // The name stored under "Language", in English ("Portuguese").
    std::string_view name;
    // Its file in the packed assets, leading slash included
    // ("/Localizations/Portuguese.json").
    std::string_view file;
    // The ISO 639 code, in lower case, of a system locale that chooses it
    // when nothing is stored ("pt" for "pt_BR.UTF-8").
    std::string_view localeCode;
};

namespace languages {

// Every language, in the order the store compares a name with them
// (Portuguese, English, Spanish, Russian, then any added).
std::span<const LanguageKind> All();
// The language of that stored name (exact, case included) or of that locale
// code; null when none.
const LanguageKind* Named(std::string_view name);
const LanguageKind* OfLocaleCode(std::string_view code);
// The names for a message: "Portuguese, English, Spanish and Russian".
std::string NamesText();

// Adds a language (a test's); throws std::invalid_argument when its name or
// locale code is taken. Remove takes an added language out again.
void Add(const LanguageKind& language);
void Remove(std::string_view name);

}  // namespace languages
