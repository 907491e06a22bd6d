/*
 * Holds the table of languages that look-ups, messages and file checks all read. Named() and
 * OfLocaleCode() scan it in row order and hand out pointers into it, while Add() and Remove()
 * change it in place.
 */
#include "localization/languages.h"

#include <stdexcept>
#include <vector>

namespace languages {

namespace {

// Built on the first call and not const, so that Add() and Remove() can edit the same rows the
// look-ups return.
std::vector<LanguageKind>& Catalogue() {
    static std::vector<LanguageKind> all = {
        {"Portuguese", "/Localizations/Portuguese.json", "pt"},
        {"English", "/Localizations/English.json", "en"},
        {"Spanish", "/Localizations/Spanish.json", "es"},
        {"Russian", "/Localizations/Russian.json", "ru"},
    };
    return all;
}

}  // namespace

std::span<const LanguageKind> All() { return Catalogue(); }

const LanguageKind* Named(std::string_view name) {
    for (const LanguageKind& l : Catalogue())
        if (l.name == name) return &l;
    return nullptr;
}

const LanguageKind* OfLocaleCode(std::string_view code) {
    for (const LanguageKind& l : Catalogue())
        if (l.localeCode == code) return &l;
    return nullptr;
}

std::string NamesText() {
    std::string text;
    const std::span<const LanguageKind> all = All();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // With four rows, i = 1 and 2 put ", " before the name and i = 3 puts " and "; a single
        // row gets no separator.
        if (i > 0) text += i + 1 == all.size() ? " and " : ", ";
        text += all[i].name;
    }
    return text;
}

// The row keeps string views, so the caller's characters must outlive it. Growing the vector can
// move the rows: pointers from Named() and spans from All() must not be kept across this call.
void Add(const LanguageKind& language) {
    if (Named(language.name)) throw std::invalid_argument(std::string(language.name) + ": a language of that name exists");
    if (OfLocaleCode(language.localeCode))
        throw std::invalid_argument(std::string(language.name) + ": locale code '" + std::string(language.localeCode) +
                                    "' is taken");
    Catalogue().push_back(language);
}

// An unknown name removes nothing; otherwise the later rows shift down, which changes what earlier
// pointers and spans refer to.
void Remove(std::string_view name) {
    std::erase_if(Catalogue(), [name](const LanguageKind& l) { return l.name == name; });
}

}  // namespace languages
