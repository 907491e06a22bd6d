// A level added to the game by its own files (a description and a map from
// tests/data/levels) and one link: the level before it names it as its
// nextLevel. The menu lists it after the others with its picture, keeps it
// locked until the level before it has been finished, then offers and
// loads it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "content/world/game_setup.h"
#include "game/game_controller.h"
#include "game/main_menu_controller.h"
#include "localization/localization_controller.h"
#include "localization/localization_main_menu.h"
#include "platform/core/log.h"
#include "platform/render/sprite_library.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/assets.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace {

namespace fs = std::filesystem;

class AddedLevelTest : public testing::Test {
protected:
    AddedLevelTest() {
        base_ = fs::path(testing::TempDir()) / ("added-level-" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_);
        // The game's content, the new level's two files, and the one link.
        const fs::path content = base_ / "content";
        fs::copy(engine::Assets::ContentRoot(), content, fs::copy_options::recursive);
        for (const char* file : {"Annex.json", "annex.map"})
            fs::copy_file(fs::path(GORVANE_TEST_DATA) / "levels" / file, content / "levels" / file);
        const fs::path last = content / "levels" / "Pipe Dreams.json";
        std::stringstream text;
        text << std::ifstream(last).rdbuf();
        std::ofstream(last) << std::regex_replace(text.str(), std::regex("\"nextLevel\": \"MainMenu\""),
                                                  "\"nextLevel\": \"Annex\"");
        engine::Assets::SetContentRoot(content.string());
        engine::SetDataDirOverride((base_ / "data").string());
        engine::PreferenceStore::ResetShared();
        LocalizationController::Reset();
        SetUpGame(engine);
    }
    ~AddedLevelTest() override {
        LocalizationController::Reset();
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
        engine::Assets::SetContentRoot("");
        fs::remove_all(base_);
    }
    bool RunUntil(const std::string& scene, int limit) {
        for (int i = 0; i < limit && engine.Scenes().ActiveSceneName() != scene; ++i) engine.Step(1.0f / 60.0f);
        return engine.Scenes().ActiveSceneName() == scene;
    }
    engine::SceneObject* Row(const char* child) {
        engine::SceneObject* menu = engine.Find("Menu");
        const std::string path = std::string("Level Selection Panel") + (*child ? "/" : "") + child;
        return menu ? menu->FindChild(path) : nullptr;
    }
    MainMenuController& OpenMenu() {
        EXPECT_TRUE(engine.Scenes().Load("MainMenu"));
        engine.Run(2);
        auto* menu = engine.FindObjectOfType<MainMenuController>();
        EXPECT_NE(menu, nullptr);
        return *menu;
    }

    fs::path base_;
    engine::Engine engine;
};

TEST_F(AddedLevelTest, TheMenuListsTheLevelAndUnlocksItOnceTheLevelBeforeIsFinished) {
    MainMenuController& menu = OpenMenu();
    EXPECT_EQ(menu.LevelNames(), (std::vector<std::string>{"The Lobby", "Habitable Zone", "Pipe Dreams", "Annex"}));

    // Its button: the picture drawn from its description, its name, locked.
    engine::SceneObject* annex = Row("Annex");
    ASSERT_NE(annex, nullptr);
    const std::string picture = annex->GetComponent<engine::UiImage>()->sprite;
    EXPECT_EQ(picture, "level_annex");
    EXPECT_NE(engine::SpriteLibrary::Of(engine).Find(picture), nullptr);
    EXPECT_EQ(annex->FindChild("Name")->GetComponent<engine::UiText>()->Text(), "Annex");
    EXPECT_FALSE(annex->GetComponent<engine::Button>()->Enabled());
    EXPECT_TRUE(annex->FindChild("Locked")->ActiveSelf());
    // Its "locked" label is in the chosen language, as the scene's is.
    Row("")->SetActive(true);
    LocalizationController::SetLanguage("Portuguese");
    engine.FindObjectOfType<LocalizationMainMenu>()->UpdateLocalization();
    engine.Run(1);
    EXPECT_EQ(annex->FindChild("Locked")->GetComponent<engine::UiText>()->Text(), "bloqueado");
    EXPECT_EQ(Row("Habitable Zone/Locked")->GetComponent<engine::UiText>()->Text(), "bloqueado");
    engine.FindObjectOfType<LocalizationMainMenu>()->SetEnglish();
    Row("")->SetActive(false);
    // The row of four stays centred, one button width and a gap apart.
    std::vector<float> xs;
    for (const char* level : {"The Lobby", "Habitable Zone", "Pipe Dreams", "Annex"})
        xs.push_back(Row(level)->GetComponent<engine::RectLayout>()->anchoredPosition.x);
    EXPECT_EQ(xs, (std::vector<float>{-450, -150, 150, 450}));
    EXPECT_EQ(annex->SiblingIndex(), Row("Pipe Dreams")->SiblingIndex() + 1) << "the focus order follows the row";

    // Finishing the level before stores the new one as reached.
    ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
    engine.Run(3);
    GameController::_instance->GoNextLevel("Annex");
    ASSERT_TRUE(RunUntil("Annex", 30));
    EXPECT_NE(engine.FindWithTag("Player"), nullptr) << "the new level is built from its files";
    EXPECT_EQ(engine::PreferenceStore::Shared().GetString("Annex"), "Unlocked");

    MainMenuController& again = OpenMenu();
    annex = Row("Annex");
    ASSERT_NE(annex, nullptr);
    EXPECT_TRUE(annex->GetComponent<engine::Button>()->Enabled());
    EXPECT_FALSE(annex->FindChild("Locked")->ActiveSelf());
    Row("")->SetActive(true);  // the level choice, as the play button opens it
    annex->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(engine::PreferenceStore::Shared().GetString("LevelToLoad"), "Annex");
    EXPECT_EQ(engine.Find("Menu")->FindChild("Level Selection Panel/Chosen/Picture")->GetComponent<engine::UiImage>()->sprite,
              picture);
    again.StartGame();
    EXPECT_TRUE(RunUntil("Annex", 30));
}

// The game's own three keep their scene buttons where they are.
TEST_F(AddedLevelTest, WithoutTheNewLevelTheMenusRowIsTheScenes) {
    fs::remove(fs::path(engine::Assets::ContentRoot()) / "levels" / "Annex.json");
    MainMenuController& menu = OpenMenu();
    EXPECT_EQ(menu.LevelNames(), (std::vector<std::string>{"The Lobby", "Habitable Zone", "Pipe Dreams"}));
    std::vector<float> xs;
    for (const char* level : {"The Lobby", "Habitable Zone", "Pipe Dreams"})
        xs.push_back(Row(level)->GetComponent<engine::RectLayout>()->anchoredPosition.x);
    EXPECT_EQ(xs, (std::vector<float>{-300, 0, 300}));
    EXPECT_EQ(Row("Annex"), nullptr);
}

// The menu's level button template is checked when the menu loads, though
// the game's own three levels never instantiate it: a label translator in it
// without its text refuses the menu then, not first when a level is added.
TEST_F(AddedLevelTest, ALevelButtonTemplateWithoutItsLabelRefusesTheMenuAtLoad) {
    const fs::path file = fs::path(engine::Assets::ContentRoot()) / "scenes" / "MainMenu.json";
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    const std::string wiring = "\"UI_Text\": \"Level Button/Locked\",";
    const std::size_t at = text.str().find(wiring);
    ASSERT_NE(at, std::string::npos) << "the template's label is wired to its own object";
    std::ofstream(file) << std::string(text.str()).erase(at, wiring.size());
    engine::LogCapture log;
    EXPECT_FALSE(engine.Scenes().Load("MainMenu"));
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 1);
    EXPECT_EQ(log.Count("content/scenes/MainMenu.json: object 'Menu': component 'MainMenuController': field "
                        "'levelButton': template 'Level Button': object 'Level Button/Locked': component "
                        "'Localization_Text_3Values': field 'UI_Text': a required reference is not set"),
              1);
}

}  // namespace
