// LocalizationController: the class-wide store of the game's texts. It keeps
// the current language in the preference store under "Language", reads that
// language's file from the packed assets on first use, parses it once and
// hands the tree to every screen. Never instantiated; lives for the run.
#pragma once

#include <array>
#include <span>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/json.h"

class LocalizationController {
public:
    LocalizationController() = delete;

    // The current language's English name. Reading it stores "English" the
    // first time, when nothing is stored yet.
    static std::string Language();
    // Stores the language and reads and parses its file again (even when it
    // is the current one).
    static void SetLanguage(const std::string& value);
    // The tree of the current language; loads it on first use. Index it key
    // by key and convert the last node to text: a missing key, inner or leaf,
    // gives "". A missing or broken language file, or one lacking a text of
    // the key tree, keeps the tree loaded before (an empty one on the first
    // load) and logs one line naming it.
    static const engine::JsonNode& Json();

    // The text under a path of keys from the root ("" when any key is
    // missing).
    static std::string Text(std::initializer_list<std::string_view> path);

    // Goes up each time the texts are loaded again (a language change): a
    // screen that keeps its texts builds them again when it moves. Cheap, and
    // it loads nothing.
    static std::uint64_t Revision() { return m_revision; }

    // The language a player without a stored choice gets: the one whose
    // locale code is the system's (languages.h), else English.
    static std::string SystemOrDefaultLanguage();
    // A stored language that is none of the game's (a name from an older or
    // damaged store, "english", "Klingon") counts as none stored: it is
    // replaced by SystemOrDefaultLanguage(), with one log line. True when it
    // replaced one. The first load and the start-up's initializer call it.
    static bool SettleStoredLanguage();

    // Back to "not started" (tests; a content folder change).
    static void Reset();

    // A fixed path of the key tree, from the root; unused places stay empty.
    using KeyPath = std::array<std::string_view, 4>;
    // Every fixed path the game looks up (a file lacking one is refused).
    static std::span<const KeyPath> KeyTree();

    // Why a language file's text cannot be used ("" when it can): not JSON,
    // too deep, not an object, or a fixed path of the key tree without its
    // text (a label would be blank). `treeOut` receives the parsed tree.
    static std::string FileProblem(std::string_view text, engine::JsonNode* treeOut = nullptr);
    // Checks every language's file (languages.h); one line for each that
    // cannot be used, naming it (start-up refuses to play with any).
    static std::vector<std::string> CheckFiles();

private:
    static void Init();
    static void ChangeLanguage();
    // False when the text was refused (the tree loaded before stays).
    static bool ParseJson();

    static inline std::string m_defaultLanguage = "English";
    static inline bool m_IsStarted = false;
    static inline std::uint64_t m_revision = 0;
    static inline engine::JsonNode m_JsonTree{};
    static inline std::string m_Json{};
    // Where m_Json was read from, for error lines.
    static inline std::string m_JsonPath{};
};
