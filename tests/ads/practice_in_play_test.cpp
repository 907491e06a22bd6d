// Practice in a real level: the interstitial never comes over a paused game.
// A round that falls while the settings panel is up waits until the player
// resumes, then warns and shows 3 s later; on the game-over panel it never
// comes (Play again starts the level, and its rounds, afresh).
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "ads/practice_mode_ads.h"
#include "content/world/game_setup.h"
#include "life/player_life_controller.h"
#include "platform/ads/local_ad_service.h"
#include "platform/input/input_manager.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_text.h"

namespace {

// Plays the lobby level in Practice difficulty and checks that neither the ad warning nor the
// interstitial appears while play is stopped. SetUp points storage at a folder of its own and
// writes the difficulty before the game is set up. The test plays to 240 s, stops play through the
// settings panel or the game-over panel, and watches until 300 s. After the settings panel it
// resumes and follows the warning, the interstitial and its closing; after the game-over panel the
// pass ends there.
class PracticeInPlayTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's saved
        // preferences.
        engine::SetDataDirOverride(std::string(testing::TempDir()) + "/practice-" + std::to_string(::getpid()));
        engine::PreferenceStore::ResetShared();
        engine::PreferenceStore::Shared().SetString("Difficulty", "Practice");
        SetUpGame(engine);
    }
    void TearDown() override {
        // The store and the folder override are shared by the whole process, so they must not
        // reach the next test.
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
    }
    engine::Engine engine;
};

TEST_F(PracticeInPlayTest, TheInterstitialWaitsForPlay) {
    for (const bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "on the game-over panel" : "behind the settings panel");
        ASSERT_TRUE(engine.Scenes().Load("The Lobby"));
        engine.Run(2);
        // Both passes use one engine, so times count from this load and not from the engine's own
        // start.
        const double start = engine.Time().time;
        auto since = [&] { return engine.Time().time - start; };
        engine::LocalAdService& sdk = engine::LocalAdService::Of(engine);
        engine::UiText* line = engine.FindObjectOfType<PracticeModeADS>()->feedBackText.Get();
        ASSERT_NE(line, nullptr);
        engine::SceneObject* panel = engine.Find("Gameplay Interface")->FindChild("Settings Panel");
        engine::InputManager& input = engine::InputManager::Of(engine);
        // The button is down for one frame and up for the next, so that a second call counts as a
        // new press.
        auto pressPause = [&] {
            input.ScriptButton("Pause", true);
            engine.Run(1);
            input.ScriptButton("Pause", false);
            engine.Run(1);
        };
        while (since() < 240) engine.Run(60);
        if (dies) {
            PlayerLifeController::_instance->SetDamage(1000);
            ASSERT_TRUE(PlayerLifeController::_instance->gameOverPanel->ActiveSelf());
        } else {
            pressPause();
            ASSERT_TRUE(panel->ActiveSelf());
        }
        bool came = false;
        while (since() < 300) {
            engine.Run(1);
            // Checked after each frame and never cleared, so a message that shows for a single
            // frame still counts.
            came = came || !sdk.Showing().empty() || !line->Text().empty();
        }
        EXPECT_FALSE(came) << "a warning or the interstitial over the paused game";
        if (dies) continue;

        pressPause();
        ASSERT_FALSE(panel->ActiveSelf());
        const double resumed = since();
        while (line->Text().empty() && since() < resumed + 1) engine.Run(1);
        EXPECT_FALSE(line->Text().empty()) << "no warning once play resumed";
        const double warned = since();
        while (sdk.Showing().empty() && since() < warned + 5) engine.Run(1);
        EXPECT_EQ(sdk.Showing(), "Interstitial_Android");
        EXPECT_NEAR(since() - warned, 3, 0.05);
        // The close button may not be there yet, so each frame asks again; 600 frames bound the
        // wait.
        for (int i = 0; i < 600 && !sdk.Showing().empty(); ++i) {  // closed at its X
            if (engine::Button* close = sdk.CloseButton()) close->Click();
            engine.Run(1);
        }
        ASSERT_TRUE(sdk.Showing().empty());
    }
}

}  // namespace
