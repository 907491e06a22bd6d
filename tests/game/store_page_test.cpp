// Both "Rate us" buttons, the main menu's and the closing screen's: when no
// browser could be opened for the store page, the scene's message line says
// so for 2.5 s, in the player's language; a page that opens says nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "content/world/game_setup.h"
#include "localization/localization_controller.h"
#include "platform/app/application.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_text.h"

namespace {

// The fixture points the engine at a private data directory and resets the shared preferences and
// the language before it builds the game, then undoes all of this at the end. The test pairs each
// case with both outcomes of opening a page, loads the scene, clicks the button, and reads the
// message line just after the click and again 150 frames later. The engine member is destroyed
// only after the destructor body has run, so the clean-up happens while the engine still exists.
class StorePageTest : public testing::Test {
protected:
    StorePageTest() {
        // The process id in the name keeps test processes that run side by side out of each
        // other's files.
        dir_ = std::filesystem::path(testing::TempDir()) / ("store-" + std::to_string(::getpid()));
        engine::SetDataDirOverride(dir_.string());
        engine::PreferenceStore::ResetShared();
        LocalizationController::Reset();
        SetUpGame(engine);
    }
    ~StorePageTest() override {
        // The opener set by the test holds references to locals of its loop. They are gone by now,
        // so the opener must not stay installed for later tests.
        engine::Application::SetAddressOpener(nullptr);
        LocalizationController::Reset();
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    engine::Engine engine;
};

TEST_F(StorePageTest, RateUsSaysSoWhenNoBrowserCouldBeOpened) {
    const struct {
        const char* scene;
        const char* button;   // from its root
        const char* message;  // the line
        const char* language;
        const char* text;
    } cases[] = {
        {"MainMenu", "Menu/Main Panel/Rate Us", "Menu/Message", "English",
         "No web browser could be opened for the game's page."},
        {"MainMenu", "Menu/Main Panel/Rate Us", "Menu/Message", "Spanish",
         "No se pudo abrir un navegador web para la página del juego."},
        {"Pipe Dreams", "Gameplay Interface/End Panel/Rate Us", "Gameplay Interface/Message", "Russian",
         "Не удалось открыть браузер для страницы игры."},
        {"Pipe Dreams", "Gameplay Interface/End Panel/Rate Us", "Gameplay Interface/Message", "Portuguese",
         "Não foi possível abrir um navegador para a página do jogo."},
    };
    for (const auto& c : cases)
        for (const bool opens : {false, true}) {
            SCOPED_TRACE(std::string(c.scene) + ", " + c.language + (opens ? ", opened" : ", no browser"));
            LocalizationController::SetLanguage(c.language);
            int asked = 0;
            // Takes the place of the real browser call, counts the requests and answers as this
            // pass wants. It is replaced in every pass before the click, because it refers to that
            // pass's own locals.
            engine::Application::SetAddressOpener([&](const std::string&) {
                ++asked;
                return opens;
            });
            ASSERT_TRUE(engine.Scenes().Load(c.scene));
            engine.Run(3);
            // Applies only where the scene has such a trigger. The player is put 1.4 below its
            // position, and the next three frames let the scene react.
            if (engine::SceneObject* exit = engine.Find("Next Level Trigger")) {  // on to the closing screen
                engine.FindWithTag("Player")->GetTransform().SetPosition(exit->GetTransform().Position() -
                                                                         engine::Vector3(0, 1.4f, 0));
                engine.Run(3);
            }
            // Splits at the first slash: "Menu/Message" looks up the root "Menu", then its child
            // "Message". A missing root gives null, which the assertion below catches.
            auto find = [&](std::string_view path) {
                const std::size_t slash = path.find('/');
                engine::SceneObject* root = engine.Find(path.substr(0, slash));
                return root ? root->FindChild(std::string(path.substr(slash + 1))) : nullptr;
            };
            engine::SceneObject* button = find(c.button);
            engine::SceneObject* line = find(c.message);
            ASSERT_TRUE(button && line);
            ASSERT_TRUE(button->GetComponent<engine::Button>());
            button->GetComponent<engine::Button>()->Click();
            engine.Run(2);
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(line->GetComponent<engine::UiText>()->Text(), opens ? "" : c.text);
            // A later sibling is drawn over an earlier one, so the line has to come after the
            // panel that holds the button.
            EXPECT_GT(line->SiblingIndex(), button->Parent()->SiblingIndex()) << "drawn under the button's panel";
            engine.Run(150);  // 2.5 s
            EXPECT_EQ(line->GetComponent<engine::UiText>()->Text(), "");
        }
}

}  // namespace
