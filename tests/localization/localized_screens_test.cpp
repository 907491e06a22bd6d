// The components that put localised texts on screen, and the start-up
// language rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "../support/game_fixture.h"
#include "localization/languages.h"
#include "localization/localization_controller.h"
#include "localization/localization_initializer.h"
#include "localization/localization_main_menu.h"
#include "platform/core/log.h"
#include "platform/storage/assets.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_text.h"

namespace {

// Fetches the shared store on each call, so no reference is held across the ResetShared calls some
// tests make.
engine::PreferenceStore& Store() { return engine::PreferenceStore::Shared(); }

// Sets the locale variables the system language is read from, for one test.
class ScopedLocale {
public:
    // Clears all three variables before setting LANG, because LC_ALL and LC_MESSAGES take
    // precedence over it and a value from the developer's shell would decide the test. Scopes may
    // nest: an inner one saves the outer one's value and puts it back when it ends.
    explicit ScopedLocale(const char* value) {
        for (const char* v : kVars) {
            const char* old = std::getenv(v);
            // The optional keeps a variable that was not set apart from one set to an empty text,
            // so the destructor can restore either. The value is copied before unsetenv, after
            // which the pointer from getenv may no longer be valid.
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(v);
        }
        ::setenv("LANG", value, 1);
    }
    ~ScopedLocale() {
        for (auto& [name, value] : saved_) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    }

private:
    static constexpr const char* kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class ScreensTest : public GameFixture {
protected:
    // Runs the start-up rule as the game does: a scene holding just the initializer, and one frame
    // for it to start. The result is the name left in the preferences, so a test that cares about
    // the loaded texts checks them separately.
    std::string StartUpLanguage() {
        LoadScene("Startup", R"J({"objects": [{"name": "I", "components": [{"type": "LocalizationInitializer"}]}]})J");
        Frames(1);
        return Store().GetString("Language");
    }
};

TEST_F(ScreensTest, StartUpHonoursTheStoredLanguage) {
    for (const char* language : {"English", "Portuguese", "Spanish", "Russian"}) {
        // The controller is not reset between rounds, so each start-up must take the newly stored
        // name over the language loaded in the round before.
        Store().SetString("Language", language);
        EXPECT_EQ(StartUpLanguage(), language);
        if (std::string(language) == "Russian") {
            EXPECT_EQ(LocalizationController::Text({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "Играть");
        }
    }
}

// A stored name that is none of the four counts as none stored: the
// system's language, else English, with one log line; the same when a scene
// reads its texts before the initializer starts (a menu opened directly) and
// on a fresh install.
TEST_F(ScreensTest, AnUnknownStoredLanguageFallsBackToTheSystemsWithOneLogLine) {
    ScopedLocale locale("es_ES.UTF-8");
    // "english" is in the list because names are matched by case: it does not count as English and
    // gives way to the system's Spanish.
    for (const char* stored : {"Klingon", "english", ""}) {
        // Whichever comes first, the text lookup or the initializer, has to settle the language.
        // The one that comes second must find it settled and add no second log line.
        for (bool textsFirst : {false, true}) {
            const std::string where = std::string(stored) + (textsFirst ? ", texts read first" : "");
            LocalizationController::Reset();
            Store().SetString("Language", stored);
            // Opened after the preference is written and anew in each round, so it counts the
            // lines of one settling.
            engine::LogCapture log;
            if (textsFirst) {
                EXPECT_EQ(LocalizationController::Text({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "Jugar")
                    << where;
            }
            EXPECT_EQ(StartUpLanguage(), "Spanish") << where;
            EXPECT_EQ(LocalizationController::Text({"MainMenuScene", "Main_Panel", "PlayGame_Button"}), "Jugar") << where;
            EXPECT_EQ(log.Count("stored language"), 1) << where;
        }
    }
    // A fresh install whose texts are read before the initializer starts.
    for (const char* locale : {"ru_RU.UTF-8", "de_DE.UTF-8"}) {
        // Nested in the Spanish scope above: LANG goes back to es_ES at the end of each round.
        ScopedLocale system(locale);
        LocalizationController::Reset();
        // The shared store is dropped before its directory is deleted, so the next Store() call
        // starts with nothing stored and the language can come from nowhere but the locale.
        engine::PreferenceStore::ResetShared();
        std::filesystem::remove_all(dataDir);
        const std::string wanted = std::string(locale) == "ru_RU.UTF-8" ? "Russian" : "English";
        // Called for its effect: reading the tree settles and stores a language. The result is not
        // needed.
        LocalizationController::Json();
        EXPECT_EQ(Store().GetString("Language"), wanted) << locale;
        EXPECT_EQ(StartUpLanguage(), wanted) << locale;
    }
}

TEST_F(ScreensTest, WithNoStoredLanguageTheDeviceLanguageIsUsedWhenItIsOneOfTheFour) {
    {
        ScopedLocale locale("pt_BR.UTF-8");
        EXPECT_EQ(StartUpLanguage(), "Portuguese");
    }
    // Without this the Portuguese stored by the first block would be honoured in the second, and
    // the German locale would never be asked.
    engine::PreferenceStore::ResetShared();
    std::filesystem::remove_all(dataDir);
    {
        ScopedLocale locale("de_DE.UTF-8");
        EXPECT_EQ(StartUpLanguage(), "English");
    }
}

// The menu's own component fills Play and Loading, while Caption and Bar carry components that
// fill themselves. Play starts as "?" so that a label left unset would show. Untouched is bound as
// runeLabel but must keep the text the scene gives it.
constexpr const char* kMenu = R"J({"objects": [
  {"name": "Menu", "components": [
     {"type": "LocalizationMainMenu", "playGame": "Menu/Play", "loading": "Menu/Loading",
      "runeLabel": "Menu/Untouched", "difficultyController": "Menu"},
     {"type": "ToggleGroup"},
     {"type": "SelectDifficultyController", "difficultyDescription": "Menu/Description"}],
   "children": [
     {"name": "Play", "components": [{"type": "UiText", "text": "?"}]},
     {"name": "Loading", "components": [{"type": "UiText"}]},
     {"name": "Untouched", "components": [{"type": "UiText", "text": "as the scene says"}]},
     {"name": "Description", "components": [{"type": "UiText"}]},
     {"name": "Caption", "components": [{"type": "UiText"},
        {"type": "Localization_Text_2Values", "value01": "MainMenuScene", "value02": "HighQuality", "UI_Text": "Menu/Caption"}]},
     {"name": "Bar", "components": [{"type": "UiText"}, {"type": "LoadingBarLocalization", "UI_Text": "Menu/Bar"}]}]}]})J";

TEST_F(ScreensTest, MenuTextsChangeLanguageWhenUpdated) {
    // Chosen before the scene is loaded, because the components read their texts when they are
    // created or started.
    LocalizationController::SetLanguage("Russian");
    LoadScene("MainMenu", kMenu);
    Frames(1);
    EXPECT_EQ(Get<engine::UiText>("Menu/Caption").Text(), "Высокое");  // set at creation
    EXPECT_EQ(Get<engine::UiText>("Menu/Bar").Text(), "Загрузка...");
    EXPECT_EQ(Get<engine::UiText>("Menu/Play").Text(), "Играть");  // at the menu's start

    // The menu writes its own labels inside this call, so Play and Loading are checked without a
    // frame in between. Caption and Bar notice the change on the next frame.
    Get<LocalizationMainMenu>("Menu").SetEnglish();
    EXPECT_EQ(Store().GetString("Language"), "English");
    EXPECT_EQ(Get<engine::UiText>("Menu/Play").Text(), "Play");
    EXPECT_EQ(Get<engine::UiText>("Menu/Loading").Text(), "Loading...");
    EXPECT_EQ(Get<engine::UiText>("Menu/Untouched").Text(), "as the scene says");
    // Nothing has chosen a difficulty, so the description is that of Normal, now in English. The
    // expected text comes from the store, which ties the check to the key and not to the wording.
    EXPECT_EQ(Get<engine::UiText>("Menu/Description").Text(),
              LocalizationController::Text(
                  {"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", "Normal_Description"}));
    Frames(1);
    EXPECT_EQ(Get<engine::UiText>("Menu/Caption").Text(), "High");  // follows the change
    EXPECT_EQ(Get<engine::UiText>("Menu/Bar").Text(), "Loading...");
}

TEST_F(ScreensTest, GameplayTextsAreSetAtStartFromTheirOwnKeys) {
    LocalizationController::SetLanguage("Spanish");
    LoadScene("The Lobby", R"J({"objects": [{"name": "G", "components": [
        {"type": "LocalizationGamePlay", "JoystickConfiguration": "G/A", "JoystickConfiguration_Button": "G/B",
         "MainMenu": "G/C", "MainMenu_GameOver": "G/D", "high": "G/E"}],
      "children": [{"name": "A", "components": [{"type": "UiText"}]}, {"name": "B", "components": [{"type": "UiText"}]},
                   {"name": "C", "components": [{"type": "UiText"}]}, {"name": "D", "components": [{"type": "UiText"}]},
                   {"name": "E", "components": [{"type": "UiText"}]}]}]})J");
    Frames(1);
    EXPECT_EQ(Get<engine::UiText>("G/A").Text(), "Configuración del joystick");
    // A and B are filled through two different fields that must show the same text. As A has just
    // been compared with the literal, equality also proves that B was set; C and D work the same
    // way.
    EXPECT_EQ(Get<engine::UiText>("G/A").Text(), Get<engine::UiText>("G/B").Text());
    EXPECT_EQ(Get<engine::UiText>("G/C").Text(), "Menú principal");
    EXPECT_EQ(Get<engine::UiText>("G/C").Text(), Get<engine::UiText>("G/D").Text());
    EXPECT_EQ(Get<engine::UiText>("G/E").Text(), "Alta");
}

// A language added the way a new one is: one row in the language catalogue
// and its file of texts (here the English file with its own play label).
class FifthLanguageTest : public ScreensTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::remove_all(root_);
        // Copies the whole content while ContentRoot() still names the source. The other four
        // files have to be there too, because CheckFiles reads every language in the catalogue.
        fs::copy(engine::Assets::ContentRoot(), root_, fs::copy_options::recursive);
        std::string text = engine::Assets::ReadText("/Localizations/English.json").value_or("");
        const std::string play = R"("PlayGame_Button": "Play")";
        // Stops the setup if the label has moved, since the replace below would throw on npos.
        ASSERT_NE(text.find(play), std::string::npos);
        text.replace(text.find(play), play.size(), R"("PlayGame_Button": "Ludi")");
        std::ofstream(root_ / "Localizations" / "Esperanto.json") << text;
        engine::Assets::SetContentRoot(root_.string());
        // The catalogue is shared by the whole process, so TearDown has to take the row out again
        // or later tests would see five languages.
        languages::Add({"Esperanto", "/Localizations/Esperanto.json", "eo"});
    }
    void TearDown() override {
        languages::Remove("Esperanto");
        engine::Assets::SetContentRoot("");
        std::filesystem::remove_all(root_);
    }
    static std::string PlayLabel() {
        return LocalizationController::Text({"MainMenuScene", "Main_Panel", "PlayGame_Button"});
    }

    // The name holds just the process number, so the tests of this fixture use the same folder in
    // turn, and SetUp empties it first.
    const std::filesystem::path root_ =
        std::filesystem::path(testing::TempDir()) / ("fifth-language-" + std::to_string(::getpid()));
};

TEST_F(FifthLanguageTest, ItsRowAndItsFileMakeALanguageOfTheGame) {
    // A menu button chooses it by name (a scene's bound action).
    LoadScene("Startup", R"J({"objects": [{"name": "I", "components": [
        {"type": "LocalizationInitializer"},
        {"type": "Button", "onClick": ["LocalizationInitializer.SetLanguage(\"Esperanto\")"]}]}]})J");
    Frames(1);
    engine::SceneObject* menu = engine.Find("I");
    ASSERT_NE(menu, nullptr);
    // The button runs its bound action inside Click(), so the stored name can be read without
    // another frame.
    menu->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(Store().GetString("Language"), "Esperanto");
    EXPECT_EQ(PlayLabel(), "Ludi");

    // Stored, it is honoured at the next start, like the game's four.
    EXPECT_EQ(StartUpLanguage(), "Esperanto");
    // False means that the stored name was known and stayed as it was; nothing had to be replaced.
    EXPECT_FALSE(LocalizationController::SettleStoredLanguage());
    EXPECT_EQ(PlayLabel(), "Ludi");

    // Its file is checked with the others: one broken is named.
    EXPECT_TRUE(LocalizationController::CheckFiles().empty());
    // The section is present but empty, so the file is valid JSON and fails on the key tree. The
    // other files are still whole, hence exactly one problem.
    std::ofstream(root_ / "Localizations" / "Esperanto.json") << R"({"MainMenuScene": {}})";
    const std::vector<std::string> problems = LocalizationController::CheckFiles();
    ASSERT_EQ(problems.size(), 1u);
    // With a start position of 0, rfind can match only at the beginning, so this is a test for a
    // prefix. The path that follows is left open.
    EXPECT_EQ(problems[0].rfind("language file /Localizations/Esperanto.json: no text under", 0), 0u) << problems[0];
}

// With nothing stored, the system's locale chooses the language of its code;
// a locale of none of them gives English.
TEST_F(FifthLanguageTest, TheSystemsLocaleChoosesTheLanguageOfItsCode) {
    // Only the part before "_", "." or "@" matters: "pt_BR.UTF-8" and "es_ES@euro" are matched as
    // "pt" and "es". Region, character set and modifier are ignored, and "de" and "C" have no row,
    // so they give English.
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {
        {"eo.UTF-8", "Esperanto"}, {"pt_BR.UTF-8", "Portuguese"}, {"es_ES@euro", "Spanish"},
        {"ru_RU.KOI8-R", "Russian"}, {"en_GB", "English"},        {"de_DE.UTF-8", "English"},
        {"C", "English"},
    };
    for (const auto& c : cases) {
        ScopedLocale locale(c.locale);
        EXPECT_EQ(LocalizationController::SystemOrDefaultLanguage(), c.language) << c.locale;
    }
    ScopedLocale locale("eo");
    // The loop above must have left nothing stored: SystemOrDefaultLanguage answers without
    // writing the preference. Otherwise the next start would not count as a fresh install.
    ASSERT_FALSE(Store().HasKey("Language"));
    EXPECT_EQ(StartUpLanguage(), "Esperanto") << "a fresh install";
    EXPECT_EQ(PlayLabel(), "Ludi");
}

// A row must not take another's name or locale code.
TEST_F(FifthLanguageTest, ARowTakingAnothersNameOrCodeIsRefused) {
    // The first row repeats a name with a new code, the second a code with a new name, so each
    // rule is tried by itself.
    EXPECT_THROW(languages::Add({"Esperanto", "/Localizations/Other.json", "xx"}), std::invalid_argument);
    EXPECT_THROW(languages::Add({"Brazilian", "/Localizations/Brazilian.json", "pt"}), std::invalid_argument);
    // A refused row leaves no trace: it cannot be found by name and is missing from the list
    // below, where the row added in SetUp stands last.
    EXPECT_EQ(languages::Named("Brazilian"), nullptr);
    EXPECT_EQ(languages::NamesText(), "Portuguese, English, Spanish, Russian and Esperanto");
}

}  // namespace
