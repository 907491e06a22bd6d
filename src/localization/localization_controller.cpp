/*
 * Turns the stored language name into a parsed tree of texts, which look-ups then walk key by key.
 * The first look-up goes through Init(), which makes sure a name is stored; SetLanguage() stores a
 * new one. Both end in ChangeLanguage(), which reads the file, and ParseJson(), which replaces the
 * tree only if FileProblem() finds nothing wrong. Each load attempt moves the revision, by which
 * components notice that their text may be out of date. All state is static and shared by every
 * caller.
 */
#include "localization/localization_controller.h"

#include <string_view>
#include <vector>

#include "localization/languages.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/storage/assets.h"
#include "platform/storage/preference_store.h"

namespace {

// LocalizationInitializer::OnStart() spells this key out itself, so the two must stay the same.
constexpr const char* kLanguageKey = "Language";

bool Known(std::string_view language) { return languages::Named(language) != nullptr; }

// Every fixed path of the key tree: a file lacking one would leave a label
// blank. (Further feedback and power-up messages named by scene events come
// on top.)
constexpr LocalizationController::KeyPath kKeyTree[] = {
    {"MainMenuScene", "Main_Panel", "PlayGame_Button"},
    {"MainMenuScene", "Main_Panel", "RateUs_Button"},
    {"MainMenuScene", "Main_Panel", "Quit_Button"},
    {"MainMenuScene", "LevelSelection_Panel", "Locked_Label"},
    {"MainMenuScene", "Options_Panel", "Options_Label"},
    {"MainMenuScene", "Options_Panel", "Language_Button"},
    {"MainMenuScene", "LevelSelection_Panel", "Practice_Button"},
    {"MainMenuScene", "LevelSelection_Panel", "Easy_Button"},
    {"MainMenuScene", "LevelSelection_Panel", "Normal_Button"},
    {"MainMenuScene", "LevelSelection_Panel", "Hard_Button"},
    {"MainMenuScene", "LevelSelection_Panel", "Nightmare_Button"},
    {"MainMenuScene", "LevelSelection_Panel", "GraphicQuality_Label"},
    {"MainMenuScene", "LevelSelection_Panel", "LowQuality_Toogle"},
    {"MainMenuScene", "LevelSelection_Panel", "MediumQuality_Toogle"},
    {"MainMenuScene", "LevelSelection_Panel", "HighQuality_Toogle"},
    {"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", "Practice_Description"},
    {"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", "Easy_Description"},
    {"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", "Normal_Description"},
    {"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", "Hard_Description"},
    {"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", "Nightmare_Description"},
    {"MainMenuScene", "GraphicQuality"},
    {"MainMenuScene", "LowQuality"},
    {"MainMenuScene", "MediumQuality"},
    {"MainMenuScene", "HighQuality"},
    {"GamePlayScene", "Settings", "Sensitivity"},
    {"GamePlayScene", "Settings", "JoystickConfiguration"},
    {"GamePlayScene", "Settings", "JoystickConfigurationDiscription"},
    {"GamePlayScene", "Settings", "Restart"},
    {"GamePlayScene", "Settings", "PlayAgain"},
    {"GamePlayScene", "Settings", "MainMenu"},
    {"GamePlayScenes", "FeedBackPlayer", "LoadingBar"},
    {"GamePlayScenes", "FeedBackPlayer", "GorvaneEscaped"},
    {"GamePlayScenes", "FeedBackPlayer", "GameCompleted"},
    {"GamePlayScenes", "FeedBackPlayer", "GameOver"},
    {"GamePlayScenes", "FeedBackPlayer", "SceneLoadFailed"},
    {"GamePlayScenes", "FeedBackPlayer", "StorePageFailed"},
    {"GamePlayScenes", "Monetization", "PracticeMode_ad"},
    {"GamePlayScenes", "Monetization", "PowerUps", "GorvaneTracking_Description"},
    {"GamePlayScenes", "Monetization", "PowerUps", "DoubleStamina_Description"},
};

}  // namespace

std::span<const LocalizationController::KeyPath> LocalizationController::KeyTree() { return kKeyTree; }

// Walks every path of kKeyTree from the root and stops at the first one that does not end in a
// string. An empty string passes, since only the node's type is checked. The tree is handed out
// only on success, so on a refusal the caller's node is left as it was.
std::string LocalizationController::FileProblem(std::string_view text, engine::JsonNode* treeOut) {
    std::string error;
    auto tree = engine::JsonNode::Parse(text, &error);
    if (!tree) return "not valid JSON: " + error;
    if (!tree->IsObject()) return "the texts are a JSON object of sections";
    for (const auto& path : kKeyTree) {
        engine::JsonNode node = *tree;
        std::string where;
        for (std::string_view key : path) {
            // Shorter paths leave their last places empty: {"MainMenuScene", "GraphicQuality"}
            // ends after two keys, and if its text is missing the message reads "no text under
            // MainMenuScene / GraphicQuality".
            if (key.empty()) break;
            node = node[key];
            where.append(where.empty() ? "" : " / ").append(key);
        }
        if (!node.IsString()) return "no text under " + where;
    }
    if (treeOut) *treeOut = std::move(*tree);
    return "";
}

// Reads and checks each file without touching the loaded tree, the stored language or the
// revision, so it can run before the first load. An unreadable file is reported with the reader's
// error, a refused one with FileProblem()'s.
std::vector<std::string> LocalizationController::CheckFiles() {
    std::vector<std::string> problems;
    for (const LanguageKind& language : languages::All()) {
        std::string error;
        auto text = engine::Assets::ReadText(language.file, &error);
        std::string problem = text ? FileProblem(*text) : error;
        if (!problem.empty()) problems.push_back("language file " + std::string(language.file) + ": " + problem);
    }
    return problems;
}

std::string LocalizationController::Language() {
    engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    if (store.HasKey(kLanguageKey)) return store.GetString(kLanguageKey);
    // Init() stores the system's language before it gets here, so this fallback serves callers
    // that ask for the name before any load.
    store.SetString(kLanguageKey, m_defaultLanguage);
    return m_defaultLanguage;
}

// The value is stored first because ChangeLanguage() takes the name from the store, not from an
// argument. A call before any look-up also counts as the first load, so Init() does not run
// afterwards.
void LocalizationController::SetLanguage(const std::string& value) {
    engine::PreferenceStore::Shared().SetString(kLanguageKey, value);
    // Nothing read yet: an unknown name would leave every text empty.
    if (!m_IsStarted) SettleStoredLanguage();
    ChangeLanguage();
}

// The reference is to the shared tree, whose content a later language change or Reset() replaces.
const engine::JsonNode& LocalizationController::Json() {
    if (!m_IsStarted) Init();
    return m_JsonTree;
}

std::string LocalizationController::Text(std::initializer_list<std::string_view> path) {
    engine::JsonNode node = Json();
    for (std::string_view key : path) node = node[key];
    return node.ToText();
}

// The revision goes up instead of back to 0, so a component that remembers an older number still
// sees a change and sets its text again, which loads the file anew. The stored language is not
// touched.
void LocalizationController::Reset() {
    m_IsStarted = false;
    ++m_revision;
    m_JsonTree = {};
    m_Json.clear();
    m_JsonPath.clear();
}

// The system code "pt" gives "Portuguese"; a code without a row, such as "fr", gives "English".
std::string LocalizationController::SystemOrDefaultLanguage() {
    const LanguageKind* system = languages::OfLocaleCode(engine::Application::SystemLanguage().code);
    return system ? std::string(system->name) : m_defaultLanguage;
}

// Having nothing stored is not an unknown name: it returns false and leaves the choice to the
// caller. The comparison is exact, so "english" is replaced.
bool LocalizationController::SettleStoredLanguage() {
    engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    if (!store.HasKey(kLanguageKey)) return false;
    const std::string stored = store.GetString(kLanguageKey);
    if (Known(stored)) return false;
    const std::string chosen = SystemOrDefaultLanguage();
    engine::LogWarning("language: the stored language '", stored, "' is none of ", languages::NamesText(), "; using ",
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
    // This must come before ChangeLanguage(), whose call to Language() would otherwise store the
    // default and pass over the system's language.
    if (!store.HasKey(kLanguageKey)) store.SetString(kLanguageKey, SystemOrDefaultLanguage());
    SettleStoredLanguage();
    ChangeLanguage();
}

// Loads the file of the stored language. If it cannot be read, m_Json still holds the former text,
// which is then parsed again.
void LocalizationController::ChangeLanguage() {
    const std::string language = Language();
    // Copies are needed because the new text overwrites both members before ParseJson() has judged
    // it.
    std::string keptJson = m_Json, keptPath = m_JsonPath;
    if (const LanguageKind* known = languages::Named(language)) {
        std::string error;
        if (auto text = engine::Assets::ReadText(known->file, &error)) {
            m_Json = std::move(*text);
            m_JsonPath = known->file;
        } else {
            // The texts read before stay (none on the first load).
            engine::LogError("language file ", known->file, ": ", error);
        }
    }
    // An unknown name reads no file: the text read before is parsed again.
    if (!ParseJson()) {
        // Puts back the text and path that belong to the tree still in use, so that a later parse
        // without a new file works on them and not on the refused text.
        m_Json = std::move(keptJson);
        m_JsonPath = std::move(keptPath);
    }
}

bool LocalizationController::ParseJson() {
    // Parsing into a local tree keeps m_JsonTree whole until the text has passed every check.
    engine::JsonNode tree;
    const std::string problem = FileProblem(m_Json, &tree);
    // A broken file, or one that would leave labels blank, keeps the tree
    // loaded before (empty on the first load). No file read at all (an
    // unknown language on the first load) is not the file's fault.
    if (problem.empty()) m_JsonTree = std::move(tree);
    else if (!m_JsonPath.empty())
        engine::LogError("language file ", m_JsonPath, ": ", problem, "; the texts loaded before stay");
    // Set after a refusal too; otherwise each look-up would read the file again and log the same
    // error.
    m_IsStarted = true;
    ++m_revision;
    return problem.empty();
}
