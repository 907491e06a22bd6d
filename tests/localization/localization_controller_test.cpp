// The language store: the stored language, reading and rereading files, and
// the key tree every shipped language file must hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "localization/localization_controller.h"
#include "platform/core/log.h"
#include "platform/storage/assets.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"

namespace {

namespace fs = std::filesystem;

// Asks the store for its tree on each call, so a test sees the texts of that moment; the first
// call after a Reset is also what makes the store load a language. An absent key gives a node that
// can be indexed further and reads as empty text, so {"Missing", "Inner", "Key"} ends in "" and
// not in an error.
std::string Lookup(std::initializer_list<const char*> path) {
    engine::JsonNode node = LocalizationController::Json();
    for (const char* key : path) node = node[key];
    return node.ToText();
}

// The shipped English file with its play button's label replaced: a whole
// key tree, so the store takes it.
std::string EnglishWithPlayLabel(const std::string& label) {
    // The root is put back afterwards because a caller may already have pointed it at a folder of
    // its own. The rereading test writes its second Spanish file that way, from a folder that
    // holds no English.json.
    const std::string root = engine::Assets::ContentRoot();
    engine::Assets::SetContentRoot("");  // the shipped content
    std::string text = engine::Assets::ReadText("/Localizations/English.json").value_or("");
    engine::Assets::SetContentRoot(root);
    const std::string play = R"("PlayGame_Button": "Play")";
    // The search text must match the file to the space. If it is not found, or the file could not
    // be read, find gives npos and replace throws std::out_of_range. The label goes in unescaped,
    // so it must hold no quotes or backslashes.
    text.replace(text.find(play), play.size(), R"("PlayGame_Button": ")" + label + "\"");
    return text;
}

class LocalizationTest : public testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name keep test processes that run side by side out of
        // each other's stored preferences.
        dataDir_ = fs::path(testing::TempDir()) / ("loc-" + std::to_string(::getpid()) + "-" +
                                                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir_);
        // The shared preferences and the loaded texts are static and outlive a test. Both are
        // reset once the data directory has moved, so a test starts with no stored language and no
        // tree from the test before.
        engine::SetDataDirOverride(dataDir_.string());
        engine::PreferenceStore::ResetShared();
        LocalizationController::Reset();
    }
    void TearDown() override {
        engine::Assets::SetContentRoot("");
        LocalizationController::Reset();
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
        fs::remove_all(dataDir_);
    }
    fs::path dataDir_;
};

TEST_F(LocalizationTest, FreshInstallStoresEnglishAndLoadsIt) {
    // A system whose language is none of the four (the first load takes the
    // system's language when it is one of them).
    const char* saved = std::getenv("LC_ALL");
    // Copied before setenv, which may invalidate the pointer getenv returned. The checks below are
    // EXPECT, which carry on after a failure, so the restore at the end is still reached.
    const std::string before = saved ? saved : "";
    ::setenv("LC_ALL", "C", 1);
    // Has to come before the first Lookup, because that lookup loads the texts and stores the
    // language it settled on.
    EXPECT_FALSE(engine::PreferenceStore::Shared().HasKey("Language"));
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "Play");
    EXPECT_EQ(engine::PreferenceStore::Shared().GetString("Language"), "English");
    if (saved) ::setenv("LC_ALL", before.c_str(), 1);
    else ::unsetenv("LC_ALL");
}

TEST_F(LocalizationTest, StoredLanguageIsReadAndMissingLeafIsEmpty) {
    engine::PreferenceStore::Shared().SetString("Language", "Russian");
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "Играть");
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "NoSuchLeaf"}), "");
    // Two first-level keys that differ by one letter are both there.
    EXPECT_EQ(Lookup({"GamePlayScene", "Settings", "Restart"}), "Заново");
    EXPECT_EQ(Lookup({"GamePlayScenes", "FeedBackPlayer", "LoadingBar"}), "Загрузка...");
}

TEST_F(LocalizationTest, SettingALanguageRereadsItsFileAndAnUnknownNameKeepsTheTexts) {
    fs::path content = dataDir_ / "content";
    fs::create_directories(content / "Localizations");
    auto write = [&](const char* file, const char* text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // SetLanguage reads it. Opening it again replaces the old contents.
        std::ofstream(content / "Localizations" / file) << EnglishWithPlayLabel(text);
    };
    write("Spanish.json", "Jugar");
    engine::Assets::SetContentRoot(content.string());

    LocalizationController::SetLanguage("Spanish");
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "Jugar");
    write("Spanish.json", "¡Jugar ya!");
    LocalizationController::SetLanguage("Spanish");  // the same language: read again
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "¡Jugar ya!");

    // Name and texts part here: the store reports Klingon as its language while the last Spanish
    // labels stay in use.
    LocalizationController::SetLanguage("Klingon");
    EXPECT_EQ(LocalizationController::Language(), "Klingon");
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "¡Jugar ya!");
}

// A file that is missing, broken or would leave labels blank is refused
// with one line naming it, and the texts loaded before stay.
TEST_F(LocalizationTest, AnUnusableFileKeepsTheTreeLoadedBefore) {
    fs::path content = dataDir_ / "content";
    fs::create_directories(content / "Localizations");
    // The label "b" differs from the shipped "Play", so finding it later proves that the kept tree
    // came from this folder.
    std::ofstream(content / "Localizations" / "English.json") << EnglishWithPlayLabel("b");
    std::string noSection = EnglishWithPlayLabel("x");
    // The 16 characters are the 14 letters of the name and its two quotes. Renaming the section
    // leaves valid JSON in which every path under GamePlayScenes is missing, while the play button
    // is still found.
    noSection.replace(noSection.find("\"GamePlayScenes\""), 16, "\"GamePlayScenez\"");
    engine::Assets::SetContentRoot(content.string());
    // Each text is paired with the reason its log line must give. In the last row 512 open
    // brackets are still allowed, so the 513th, at column 513, is the one refused.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"({"A": )", "not valid JSON"},
        {"", "not valid JSON"},
        {"[]", "the texts are a JSON object of sections"},
        {"{}", "no text under MainMenuScene / Main_Panel / PlayGame_Button"},
        {noSection, "no text under GamePlayScenes / FeedBackPlayer / LoadingBar"},
        {std::string(600, '[') + std::string(600, ']'), "not valid JSON: line 1, column 513: nesting deeper than 512"},
    };

    engine::LogCapture log;
    LocalizationController::SetLanguage("Spanish");  // no such file on the first load
    EXPECT_EQ(log.Count("/Localizations/Spanish.json"), 1);
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "");
    // Gives the store a good tree to hold on to; before this a failed load had nothing to fall
    // back on.
    LocalizationController::SetLanguage("English");
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "b");
    EXPECT_EQ(Lookup({"Missing", "Inner", "Key"}), "");
    for (const auto& [text, reason] : bad) {
        std::ofstream(content / "Localizations" / "Russian.json", std::ios::trunc) << text;
        // Cleared before each attempt, so the counts cover this one load and not the rounds before
        // it.
        log.Clear();
        LocalizationController::SetLanguage("Russian");
        EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 1) << reason;
        EXPECT_EQ(log.Count("language file /Localizations/Russian.json: " + reason), 1) << reason;
        EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "b") << reason;
        EXPECT_EQ(LocalizationController::CheckFiles().size(), 3u) << "Spanish and Portuguese missing, Russian bad";
    }
    LocalizationController::SetLanguage("Portuguese");  // missing again
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "b");
    LocalizationController::SetLanguage("Klingon");  // an unknown name parses the kept text again
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "b");
    engine::Assets::SetContentRoot("");
    EXPECT_TRUE(LocalizationController::CheckFiles().empty());
}

// Writes the path of each value that is not an object, depth first: {"A": {"B": "x"}} with an
// empty prefix gives "/A/B". Lists count as leaves, and an object without keys adds nothing.
void CollectPaths(const engine::JsonNode& node, const std::string& prefix, std::vector<std::string>& out) {
    if (!node.IsObject()) {
        out.push_back(prefix);
        return;
    }
    for (const std::string& key : node.Keys()) CollectPaths(node[key], prefix + "/" + key, out);
}

TEST_F(LocalizationTest, AllLanguagesHoldTheSameTreeWithTheirOwnTexts) {
    std::vector<std::string> english;
    LocalizationController::SetLanguage("English");
    CollectPaths(LocalizationController::Json(), "", english);
    const std::string englishPlay = Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"});
    for (const char* language : {"Spanish", "Russian", "Portuguese"}) {
        LocalizationController::SetLanguage(language);
        std::vector<std::string> paths;
        CollectPaths(LocalizationController::Json(), "", paths);
        // Compares the lists element by element, so a missing key, an extra one or a different
        // order from Keys() fails.
        EXPECT_EQ(paths, english) << language;
        // A refused file would leave the tree loaded before in place, with equal paths. For
        // Spanish, which follows English, a changed label shows that the new file was really
        // taken.
        EXPECT_NE(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), englishPlay) << language;
        EXPECT_NE(Lookup({"GamePlayScenes", "FeedBackPlayer", "GorvaneEscaped"}), "") << language;
    }
}

// Every path the game looks up, in every language file it ships.
TEST_F(LocalizationTest, EveryShippedLanguageHoldsTheWholeKeyTree) {
    // The start-up check takes every shipped file.
    EXPECT_TRUE(LocalizationController::CheckFiles().empty());
    for (const char* language : {"English", "Spanish", "Russian", "Portuguese"}) {
        LocalizationController::SetLanguage(language);
        for (const LocalizationController::KeyPath& path : LocalizationController::KeyTree()) {
            engine::JsonNode node = LocalizationController::Json();
            std::string where = language;
            for (std::string_view key : path) {
                // Paths shorter than the KeyPath type are filled up with empty keys, so the first
                // empty one ends the walk.
                if (key.empty()) break;
                node = node[key];
                where.append(" / ").append(key);
            }
            EXPECT_TRUE(node.IsString()) << where;
            EXPECT_FALSE(node.ToText().empty()) << where;
        }
    }
}

}  // namespace
