// The game's own scenes end to end: the splash into the menu, the menu's
// language buttons, a level chosen and loaded, and back to the menu.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "content/world/game_setup.h"
#include "game/game_controller.h"
#include "game/main_menu_controller.h"
#include "localization/localization_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_text.h"

namespace {

class FullFlowTest : public testing::Test {
protected:
    FullFlowTest() {
        dir_ = std::filesystem::path(testing::TempDir()) / ("flow-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        engine::SetDataDirOverride(dir_.string());
        engine::PreferenceStore::ResetShared();
        LocalizationController::Reset();
        SetUpGame(engine);
    }
    ~FullFlowTest() override {
        LocalizationController::Reset();
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
        std::filesystem::remove_all(dir_);
    }
    // Runs frames until the named scene is active (at most `limit`).
    bool RunUntil(const std::string& scene, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (engine.Scenes().ActiveSceneName() == scene) return true;
            engine.Step(1.0f / 60.0f);
        }
        return engine.Scenes().ActiveSceneName() == scene;
    }
    std::string TextOf(const char* path) { return engine.Find(path)->GetComponent<engine::UiText>()->Text(); }

    std::filesystem::path dir_;
    engine::Engine engine;
};

TEST_F(FullFlowTest, SplashMenuLevelAndBackThroughTheLoadingSequence) {
    ASSERT_TRUE(engine.Scenes().Load("Startup"));
    engine.Run(100);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Startup");  // the splash lasts 2 s
    ASSERT_TRUE(RunUntil("MainMenu", 60));
    engine.Run(2);

    auto* menu = engine.FindObjectOfType<MainMenuController>();
    ASSERT_NE(menu, nullptr);
    menu->SelectLevel("The Lobby");
    menu->StartGame();
    ASSERT_TRUE(RunUntil("The Lobby", 10));
    engine.Run(5);
    ASSERT_NE(engine.FindWithTag("Player"), nullptr);
    ASSERT_NE(GameController::_instance.Get(), nullptr);

    GameController::_instance->GoMainMenu();
    ASSERT_TRUE(RunUntil("MainMenu", 10));
}

TEST_F(FullFlowTest, MenuLanguageButtonsChangeTheTextsAtOnce) {
    ASSERT_TRUE(engine.Scenes().Load("MainMenu"));
    engine.Run(2);
    EXPECT_EQ(TextOf("Menu/Main Panel/Play/Label"), "Play");
    engine.Find("Menu/Main Panel/Options")->GetComponent<engine::Button>()->Click();  // opens the panel
    engine::SceneObject* spanish = engine.Find("Menu/Options Panel/Spanish");
    ASSERT_NE(spanish, nullptr);
    spanish->GetComponent<engine::Button>()->Click();  // no frame in between
    EXPECT_EQ(TextOf("Menu/Main Panel/Play/Label"), "Jugar");
    EXPECT_EQ(engine::PreferenceStore::Shared().GetString("Language"), "Spanish");
    EXPECT_EQ(engine.Find("Menu")->FindChild("Level Selection Panel/Description")->GetComponent<engine::UiText>()->Text(),
              LocalizationController::Text(
                  {"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", "Normal_Description"}));
}

}  // namespace
