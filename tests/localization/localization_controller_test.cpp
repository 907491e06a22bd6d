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

std::string Lookup(std::initializer_list<const char*> path) {
    engine::JsonNode node = LocalizationController::Json();
    for (const char* key : path) node = node[key];
    return node.ToText();
}

class LocalizationTest : public testing::Test {
protected:
    void SetUp() override {
        dataDir_ = fs::path(testing::TempDir()) / ("loc-" + std::to_string(::getpid()) + "-" +
                                                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir_);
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
    const std::string before = saved ? saved : "";
    ::setenv("LC_ALL", "C", 1);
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
        std::ofstream(content / "Localizations" / file) << R"({"MainMenuScene": {"Main_Panel": {"PlayGame_Button": ")"
                                                          << text << "\"}}}";
    };
    write("Spanish.json", "Jugar");
    engine::Assets::SetContentRoot(content.string());

    LocalizationController::SetLanguage("Spanish");
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "Jugar");
    write("Spanish.json", "¡Jugar ya!");
    LocalizationController::SetLanguage("Spanish");  // the same language: read again
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "¡Jugar ya!");

    LocalizationController::SetLanguage("Klingon");
    EXPECT_EQ(LocalizationController::Language(), "Klingon");
    EXPECT_EQ(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "¡Jugar ya!");
}

TEST_F(LocalizationTest, MissingOrBrokenFileKeepsTheTreeLoadedBefore) {
    fs::path content = dataDir_ / "content";
    fs::create_directories(content / "Localizations");
    std::ofstream(content / "Localizations" / "English.json") << R"({"A": {"B": "b"}})";
    std::ofstream(content / "Localizations" / "Russian.json") << R"({"A": )";
    engine::Assets::SetContentRoot(content.string());

    engine::LogCapture log;
    LocalizationController::SetLanguage("Spanish");  // no such file on the first load
    EXPECT_EQ(log.Count("/Localizations/Spanish.json"), 1);
    EXPECT_EQ(Lookup({"A", "B"}), "");
    LocalizationController::SetLanguage("English");
    EXPECT_EQ(Lookup({"A", "B"}), "b");
    EXPECT_EQ(Lookup({"Missing", "Inner", "Key"}), "");
    log.Clear();
    LocalizationController::SetLanguage("Russian");  // not valid JSON
    EXPECT_EQ(log.Count("/Localizations/Russian.json"), 1);
    EXPECT_EQ(Lookup({"A", "B"}), "b");
    LocalizationController::SetLanguage("Portuguese");  // missing again
    EXPECT_EQ(Lookup({"A", "B"}), "b");
}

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
        EXPECT_EQ(paths, english) << language;
        EXPECT_NE(Lookup({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), englishPlay) << language;
        EXPECT_NE(Lookup({"GamePlayScenes", "FeedBackPlayer", "GorvaneEscaped"}), "") << language;
    }
}

// Every path the game looks up, in every language file it ships.
TEST_F(LocalizationTest, EveryShippedLanguageHoldsTheWholeKeyTree) {
    const std::vector<std::vector<const char*>> paths = {
        {"MainMenuScene", "Main_Panel", "PlayGame_Button"},
        {"MainMenuScene", "Main_Panel", "RateUs_Button"},
        {"MainMenuScene", "Main_Panel", "Quit_Button"},
        {"MainMenuScene", "LevelSelection_Panel", "Locked_Label"},
        {"GamePlayScenes", "FeedBackPlayer", "SceneLoadFailed"},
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
        {"GamePlayScenes", "Monetization", "PracticeMode_ad"},
        {"GamePlayScenes", "Monetization", "PowerUps", "GorvaneTracking_Description"},
        {"GamePlayScenes", "Monetization", "PowerUps", "DoubleStamina_Description"},
    };
    for (const char* language : {"English", "Spanish", "Russian", "Portuguese"}) {
        LocalizationController::SetLanguage(language);
        for (const auto& path : paths) {
            engine::JsonNode node = LocalizationController::Json();
            std::string where = language;
            for (const char* key : path) {
                node = node[key];
                where += std::string(" / ") + key;
            }
            EXPECT_TRUE(node.IsString()) << where;
            EXPECT_FALSE(node.ToText().empty()) << where;
        }
    }
}

}  // namespace
