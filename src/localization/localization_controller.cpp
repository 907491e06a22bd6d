#include "localization/localization_controller.h"

#include <string_view>

#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/storage/assets.h"
#include "platform/storage/preference_store.h"

namespace {

constexpr const char* kLanguageKey = "Language";

struct LanguageFile {
    std::string_view language;
    std::string_view path;
};
// In the order the names are compared.
constexpr LanguageFile kFiles[] = {
    {"Portuguese", "/Localizations/Portuguese.json"},
    {"English", "/Localizations/English.json"},
    {"Spanish", "/Localizations/Spanish.json"},
    {"Russian", "/Localizations/Russian.json"},
};

bool Known(std::string_view language) {
    for (const LanguageFile& f : kFiles)
        if (language == f.language) return true;
    return false;
}

}  // namespace

std::string LocalizationController::Language() {
    engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    if (store.HasKey(kLanguageKey)) return store.GetString(kLanguageKey);
    store.SetString(kLanguageKey, m_defaultLanguage);
    return m_defaultLanguage;
}

void LocalizationController::SetLanguage(const std::string& value) {
    engine::PreferenceStore::Shared().SetString(kLanguageKey, value);
    // Nothing read yet: an unknown name would leave every text empty.
    if (!m_IsStarted) SettleStoredLanguage();
    ChangeLanguage();
}

const engine::JsonNode& LocalizationController::Json() {
    if (!m_IsStarted) Init();
    return m_JsonTree;
}

std::string LocalizationController::Text(std::initializer_list<std::string_view> path) {
    engine::JsonNode node = Json();
    for (std::string_view key : path) node = node[key];
    return node.ToText();
}

void LocalizationController::Reset() {
    m_IsStarted = false;
    ++m_revision;
    m_JsonTree = {};
    m_Json.clear();
    m_JsonPath.clear();
}

std::string LocalizationController::SystemOrDefaultLanguage() {
    const std::string system = engine::Application::SystemLanguageName();
    return Known(system) ? system : m_defaultLanguage;
}

bool LocalizationController::SettleStoredLanguage() {
    engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    if (!store.HasKey(kLanguageKey)) return false;
    const std::string stored = store.GetString(kLanguageKey);
    if (Known(stored)) return false;
    const std::string chosen = SystemOrDefaultLanguage();
    engine::LogWarning("language: the stored language '", stored, "' is none of English, Portuguese, Spanish and Russian; using ",
                       chosen);
    store.SetString(kLanguageKey, chosen);
    return true;
}

// The first load: with no language stored, the system's (not plainly
// English, so that a scene that reads texts before the start-up's
// initializer has run, a menu opened directly, gets the same choice); an
// unknown stored name counts as none.
void LocalizationController::Init() {
    engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    if (!store.HasKey(kLanguageKey)) store.SetString(kLanguageKey, SystemOrDefaultLanguage());
    SettleStoredLanguage();
    ChangeLanguage();
}

void LocalizationController::ChangeLanguage() {
    const std::string language = Language();
    for (const LanguageFile& f : kFiles) {
        if (language != f.language) continue;
        std::string error;
        if (auto text = engine::Assets::ReadText(f.path, &error)) {
            m_Json = std::move(*text);
            m_JsonPath = f.path;
        } else {
            // The texts read before stay (none on the first load).
            engine::LogError("language file ", f.path, ": ", error);
        }
        break;
    }
    // An unknown name reads no file: the text read before is parsed again.
    ParseJson();
}

void LocalizationController::ParseJson() {
    std::string error;
    if (auto tree = engine::JsonNode::Parse(m_Json, &error)) {
        m_JsonTree = std::move(*tree);
    } else if (!m_Json.empty()) {
        // A broken file keeps the tree loaded before (empty on the first load).
        engine::LogError("language file ", m_JsonPath, ": not valid JSON: ", error);
    }
    m_IsStarted = true;
    ++m_revision;
}
