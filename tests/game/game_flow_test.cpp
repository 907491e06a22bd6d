// The splash, the scene-loading sequence, the main menu, the difficulty and
// quality rows and the message line, on scenes loaded from JSON.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/game_fixture.h"
#include "game/end_game_controller.h"
#include "game/feed_back_player_controller.h"
#include "game/graphic_quality_controller.h"
#include "game/main_menu_controller.h"
#include "game/select_difficulty_controller.h"
#include "localization/localization_controller.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace {

// The one store the controllers read and write as well, so a value set here before a scene loads
// is what they find at start. It outlives scene loads, and the tests of fresh state need it to
// begin without the keys another test set.
engine::PreferenceStore& Store() { return engine::PreferenceStore::Shared(); }

// A loading panel with its bar, as every scene that changes scenes has one.
constexpr const char* kLoadingPanel = R"J(
    {"name": "Loading", "active": false, "components": [{"type": "RectLayout"}],
     "children": [{"name": "Bar", "components": [{"type": "RectLayout"}, {"type": "Slider"}]}]})J";

// Wraps the given objects into a whole scene behind a canvas that holds the loading panel. A comma
// is put before the objects, so the argument must hold at least one object and neither start nor
// end with a comma.
std::string Scene(const std::string& objects) {
    return std::string(R"J({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectLayout"}],
        "children": [)J") + kLoadingPanel + "]}, " + objects + "]}";
}

// Gives each test three tiny target scenes, each with one marker object, so a scene change can be
// followed by name without building a real level.
class FlowTest : public GameFixture {
protected:
    void SetUp() override {
        RegisterScene("MainMenu", R"J({"objects": [{"name": "MenuMarker"}]})J");
        RegisterScene("The Lobby", R"J({"objects": [{"name": "LobbyMarker"}]})J");
        RegisterScene("Pipe Dreams", R"J({"objects": [{"name": "PipesMarker"}]})J");
    }
    // Find passes over inactive objects and the panel starts inactive, so the bar is reached from
    // the active canvas with FindChild. Nothing is checked for null: the loaded scene must come
    // from a builder that includes the loading panel.
    engine::Slider& Bar() { return *engine.Find("Canvas")->FindChild("Loading/Bar")->GetComponent<engine::Slider>(); }
};

// A test that asks the fixture for what the scene lacks fails, and only that
// test: the binary goes on with the next one.
TEST_F(FlowTest, AskingForAMissingComponentFailsTheTestInsteadOfCrashing) {
    LoadScene("Startup", Scene(R"J({"name": "Plain"})J").c_str());
    // The object exists but has no slider: the lookup throws without also recording a test
    // failure, or this test itself would fail.
    EXPECT_THROW(Get<engine::Slider>("Plain"), MissingComponent);
    // For a missing object the lookup both records a failure and throws. The inner EXPECT_THROW
    // keeps the exception from leaving the statement, and the outer macro takes the recorded
    // failure and checks its text.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(Get<engine::Slider>("Nowhere"), MissingComponent), "no active object Nowhere");
}

TEST_F(FlowTest, SplashLoadsTheMenuAfterTwoSeconds) {
    std::string scene = Scene(R"J({"name": "Splash", "components": [{"type": "StartGame",
        "loadingPanel": "Canvas/Loading", "loading_Progress_Slider": "Canvas/Loading/Bar"}]})J");
    LoadScene("Startup", scene.c_str());
    // The splash starts in the scene's first frame (t = 1/60 s); 2 s later
    // the panel shows and the load begins.
    Frames(120);
    // After 120 frames 2 s have passed in the scene, but the splash began in frame 1 and has
    // waited only 119/60 s, so the panel must still be hidden. Frame 121 completes the wait.
    EXPECT_FALSE(engine.Find("Canvas")->FindChild("Loading")->ActiveSelf());
    Frames(1);
    EXPECT_TRUE(engine.Find("Canvas")->FindChild("Loading")->ActiveSelf());
    // The panel shows while the old scene is still active; the switch takes the further frames
    // below for reading, building and activating.
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Startup");
    Frames(3);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "MainMenu");
    EXPECT_NE(engine.Find("MenuMarker"), nullptr);
}

// Half a second into the splash (not before: start-up's own work has the
// cores until then) the built-in textures start being made on a worker, so
// that the first level load finds them made.
TEST_F(FlowTest, SplashStartsMakingTheBuiltInTexturesAfterHalfASecond) {
    std::string scene = Scene(R"J({"name": "Splash", "components": [{"type": "StartGame",
        "loadingPanel": "Canvas/Loading", "loading_Progress_Slider": "Canvas/Loading/Bar"}]})J");
    // The counter may already have been raised earlier in the same process, so only the difference
    // from this value is checked.
    const int before = engine::Texture::BuiltinsAsideCalls();
    LoadScene("Startup", scene.c_str());
    // The splash starts in frame 1, so its half second is up around frame 31. The checks at frames
    // 27 and 33 lie on either side of it and do not depend on the exact frame.
    Frames(27);  // 0.45 s
    EXPECT_EQ(engine::Texture::BuiltinsAsideCalls(), before);
    Frames(6);  // 0.55 s
    EXPECT_EQ(engine::Texture::BuiltinsAsideCalls(), before + 1);
    // The worker runs beside the test, so it has to finish before the number of textures made can
    // be compared with the number of names.
    engine::Texture::WaitForBuiltinsAside();
    EXPECT_EQ(engine::BuiltinTextures::Shared().Made(), int(engine::Texture::BuiltinNames().size()));
}

TEST_F(FlowTest, BarShowsProgressOverNinetyPercentAndActivationFollowsIt) {
    std::string scene = Scene(R"J({"name": "End", "components": [{"type": "EndGameController",
        "loadingPanel": "Canvas/Loading", "loading_Progress_Slider": "Canvas/Loading/Bar"}]})J");
    LoadScene("Pipe Dreams", scene.c_str());
    std::vector<float> bar;
    // Subscribed after the load because the slider comes into being with the scene. The lambda
    // holds a reference to the local vector, so the vector has to live through all the frames run
    // below.
    Bar().OnValueChanged.Subscribe([&](float v) { bar.push_back(v); });
    Get<EndGameController>("End").MainMenu();  // the load begins: progress 0
    Frames(1);  // the bar still at 0; the file is read at the frame's end (0.45)
    Frames(1);  // 0.45 shows as 0.5; the scene is built at the frame's end (0.9)
    Frames(1);  // 0.9 shows as 1 and the activation is allowed: switched at the frame's end
    // Progress is shown divided by 0.9: 0.45 / 0.9 = 0.5 and 0.9 / 0.9 = 1. The bar already stands
    // at 0, so the first frame changes nothing and reports no value.
    EXPECT_EQ(bar, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "MainMenu");
}

TEST_F(FlowTest, UnknownSceneEndsTheSequenceWithOneErrorAndTheSceneStays) {
    std::string scene = Scene(R"J({"name": "End", "components": [{"type": "EndGameController",
        "loadingPanel": "Canvas/Loading", "loading_Progress_Slider": "Canvas/Loading/Bar"}]})J");
    LoadScene("Pipe Dreams", scene.c_str());
    // The name stays registered but its text no longer parses, so the load starts normally and
    // fails when the scene is read or built.
    engine.Scenes().RegisterText("MainMenu", "{ broken");
    // The capture has to exist before the load begins, so that the error falls within its life.
    engine::LogCapture log;
    auto& end = Get<EndGameController>("End");
    end.MainMenu();
    // Five frames are more than the three a good load takes, so an error logged again in each
    // frame would show up in the count.
    Frames(5);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 1);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Pipe Dreams");
    // No routine is left over: the sequence gives up after the failure and does not go on waiting
    // for an activation that cannot come.
    EXPECT_EQ(end.RoutineCount(), 0);
}

// The Habitable Zone button starts disabled with its lock text visible, so an unlocked state can
// only come from the controller. Each level has a sprite name of its own, which lets the tests
// tell from the picture which level is shown.
constexpr const char* kMenuObjects = R"J(
    {"name": "Menu", "components": [
      {"type": "MainMenuController", "levelImage": "Menu/Picture", "levelName": "Menu/Name",
       "theLobby_Sprite": "lobby", "habitableZone_Sprite": "habitable", "pipeDreams_Sprite": "pipes",
       "version": "Menu/Version", "loadingPanel": "Canvas/Loading", "loading_Progress_Slider": "Canvas/Loading/Bar",
       "habitableZone": "Menu/HabitableZone", "lockedText_habitableZone": "Menu/HabitableZone/Locked"}],
     "children": [
       {"name": "Picture", "components": [{"type": "RectLayout"}, {"type": "UiImage"}]},
       {"name": "Name", "components": [{"type": "RectLayout"}, {"type": "UiText"}]},
       {"name": "Version", "components": [{"type": "RectLayout"}, {"type": "UiText"}]},
       {"name": "HabitableZone", "components": [{"type": "RectLayout"}, {"type": "Button", "enabled": false}],
        "children": [{"name": "Locked", "components": [{"type": "RectLayout"}, {"type": "UiText", "text": "locked"}]}]}]})J";

TEST_F(FlowTest, MenuSelectsLevelsExactlyAndUnlocksHabitableZone) {
    // The key is the level's name and the value the word Unlocked. It is stored before the load
    // because the menu opens the lock while it starts.
    Store().SetString("Habitable Zone", "Unlocked");
    std::string scene = Scene(kMenuObjects);
    LoadScene("MainMenu", scene.c_str());
    Frames(1);
    auto& menu = Get<MainMenuController>("Menu");
    EXPECT_EQ(Get<engine::UiText>("Menu/Version").Text(), engine::Application::Version());
    EXPECT_TRUE(Get<engine::Button>("Menu/HabitableZone").Enabled());
    // Find sees active objects only, so null here means that the lock text is no longer shown.
    EXPECT_EQ(engine.Find("Menu/HabitableZone/Locked"), nullptr);

    // Level names are matched with their exact case. A name that does not match is ignored and
    // leaves no LevelToLoad behind, so StartGame can't be sent to a scene that isn't there.
    menu.SelectLevel("pipe dreams");
    EXPECT_FALSE(Store().HasKey("LevelToLoad"));
    menu.SelectLevel("Pipe Dreams");
    EXPECT_EQ(Get<engine::UiImage>("Menu/Picture").sprite, "pipes");
    EXPECT_EQ(Get<engine::UiText>("Menu/Name").Text(), "Pipe Dreams");
    EXPECT_EQ(Store().GetString("LevelToLoad"), "Pipe Dreams");
    // StartGame takes the level from the choice stored above; three frames carry the load through
    // reading, building and activation.
    menu.StartGame();
    Frames(3);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Pipe Dreams");
}

// The opposite of the test above: without the unlock key the button stays disabled and the lock
// text visible, and without LevelToLoad the start falls back to The Lobby.
TEST_F(FlowTest, MenuKeepsTheLockWithoutTheKeyAndStartsTheLobbyWhenNothingWasChosen) {
    std::string scene = Scene(kMenuObjects);
    LoadScene("MainMenu", scene.c_str());
    Frames(1);
    EXPECT_FALSE(Get<engine::Button>("Menu/HabitableZone").Enabled());
    EXPECT_NE(engine.Find("Menu/HabitableZone/Locked"), nullptr);
    Get<MainMenuController>("Menu").StartGame();
    Frames(3);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "The Lobby");
}

// The chosen-level box shows, from the menu's first frame, the level Start
// loads: the one stored on an earlier visit, else the first. It was empty on
// each visit while Start loaded the stored one. Showing stores nothing.
TEST_F(FlowTest, TheChosenLevelBoxShowsWhatStartLoadsFromTheFirstFrame) {
    struct Case {
        const char* stored;  // null: never chosen
        const char* sprite;
        const char* shown;
        const char* loads;
    };
    // No case removes the key, so the case that needs it absent can only come first. Each row
    // gives the stored value, then the picture, the name and the scene expected from it.
    const Case cases[] = {
        {nullptr, "lobby", "The Lobby", "The Lobby"},  // first: the store keeps what a case stores
        {"pipe dreams", "lobby", "The Lobby", "The Lobby"},  // not a level's name
        {"Pipe Dreams", "pipes", "Pipe Dreams", "Pipe Dreams"},
    };
    for (const Case& c : cases) {
        // Names the case in every failure message of this pass; the null of the first case can't
        // be printed as a string and gets a label instead.
        SCOPED_TRACE(c.stored ? c.stored : "(never chosen)");
        // Leaves the menu before the store is changed, so the value is in place when a new menu
        // starts, as on a return from a level.
        LoadScene("Pipe Dreams", Scene(R"J({"name": "Elsewhere"})J").c_str());
        if (c.stored) Store().SetString("LevelToLoad", c.stored);
        LoadScene("MainMenu", Scene(kMenuObjects).c_str());
        Frames(1);
        EXPECT_EQ(Get<engine::UiImage>("Menu/Picture").sprite, c.sprite);
        EXPECT_EQ(Get<engine::UiText>("Menu/Name").Text(), c.shown);
        // Showing the default must not store it: in the first case the key is still absent after
        // the menu's first frame.
        EXPECT_EQ(Store().HasKey("LevelToLoad"), c.stored != nullptr);
        // A stored name that matches no level is passed over but not corrected: "pipe dreams"
        // stays in the store while the box shows The Lobby.
        if (c.stored) EXPECT_EQ(Store().GetString("LevelToLoad"), c.stored);
        Get<MainMenuController>("Menu").StartGame();
        Frames(3);
        EXPECT_EQ(engine.Scenes().ActiveSceneName(), c.loads);
    }
}

// Hard is switched on in the scene data, so Normal being on after the first frame proves that the
// controller set the toggles and did not just keep what the scene said.
constexpr const char* kDifficultyObjects = R"J(
    {"name": "Difficulty", "components": [{"type": "ToggleGroup"},
      {"type": "SelectDifficultyController", "toggle_Practice": "Difficulty/Practice", "toggle_Easy": "Difficulty/Easy",
       "toggle_Normal": "Difficulty/Normal", "toggle_Hard": "Difficulty/Hard", "toggle_Nightmare": "Difficulty/Nightmare",
       "difficultyDescription": "Difficulty/Description"}],
     "children": [
       {"name": "Practice", "components": [{"type": "RectLayout"}, {"type": "Toggle", "group": "Difficulty"}]},
       {"name": "Easy", "components": [{"type": "RectLayout"}, {"type": "Toggle", "group": "Difficulty"}]},
       {"name": "Normal", "components": [{"type": "RectLayout"}, {"type": "Toggle", "group": "Difficulty"}]},
       {"name": "Hard", "components": [{"type": "RectLayout"}, {"type": "Toggle", "group": "Difficulty", "isOn": true}]},
       {"name": "Nightmare", "components": [{"type": "RectLayout"}, {"type": "Toggle", "group": "Difficulty"}]},
       {"name": "Description", "components": [{"type": "RectLayout"}, {"type": "UiText"}]}]})J";

// Looks the text up in the language set at the moment of the call, so the expected value follows a
// SetLanguage made before it.
std::string Description(const char* key) {
    return LocalizationController::Text({"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", key});
}

TEST_F(FlowTest, DifficultyStartsAtNormalAndTheChosenToggleIsStoredLast) {
    // Both the store and the scene say Hard, yet the first frame must end with Normal stored,
    // switched on and described: the earlier choice is not taken over.
    Store().SetString("Difficulty", "Hard");
    std::string scene = Scene(kDifficultyObjects);
    LoadScene("MainMenu", scene.c_str());
    Frames(1);
    EXPECT_EQ(Store().GetString("Difficulty"), "Normal");
    EXPECT_TRUE(Get<engine::Toggle>("Difficulty/Normal").IsOn());
    EXPECT_FALSE(Get<engine::Toggle>("Difficulty/Hard").IsOn());
    auto& description = Get<engine::UiText>("Difficulty/Description");
    EXPECT_EQ(description.Text(), Description("Normal_Description"));

    std::vector<std::string> stored;  // what each report left stored
    // These handlers are added after the first frame and read the store after the controller's own
    // handling of the same report. They hold references to locals of this test, so the toggles may
    // only change while it runs.
    for (const char* t : {"Difficulty/Normal", "Difficulty/Easy"})
        Get<engine::Toggle>(t).OnValueChanged.Subscribe([&](bool) { stored.push_back(Store().GetString("Difficulty")); });
    Get<engine::Toggle>("Difficulty/Easy").SetIsOn(true);
    // Switching Easy on makes the group switch Normal off first. That report leaves Normal stored,
    // and the report from Easy then stores Easy; in the reverse order the old choice could be
    // written last and win.
    EXPECT_EQ(stored, (std::vector<std::string>{"Normal", "Easy"}));
    EXPECT_EQ(Store().GetString("Difficulty"), "Easy");
    EXPECT_EQ(description.Text(), Description("Easy_Description"));

    auto& controller = Get<SelectDifficultyController>("Difficulty");
    // A wrong case, an empty string and an unknown word match no difficulty, so the line keeps the
    // text it had, here the one for Easy.
    for (const char* unknown : {"nightmare", "", "Extreme"}) {
        Store().SetString("Difficulty", unknown);
        controller.Update_Description();
        EXPECT_EQ(description.Text(), Description("Easy_Description")) << unknown;
    }
    // Written straight to the store, past the toggles: Update_Description works from the stored
    // value, not from the toggle that is on.
    Store().SetString("Difficulty", "Nightmare");
    LocalizationController::SetLanguage("Russian");
    controller.Update_Description();
    EXPECT_EQ(description.Text(), Description("Nightmare_Description"));
    // The check above uses the same lookup on both sides and would also pass in the wrong
    // language; a Cyrillic name in the text shows that the switch took effect.
    EXPECT_NE(description.Text().find("Горвейн"), std::string::npos);
}

// Low is on in the scene data, so Medium being on after the first frame is the controller's doing.
constexpr const char* kQualityObjects = R"J(
    {"name": "Quality", "components": [{"type": "ToggleGroup"},
      {"type": "GraphicQualityController", "toggle_QualityLow": "Quality/Low",
       "toggle_QualityMedium": "Quality/Medium", "toggle_QualityHigh": "Quality/High"}],
     "children": [
       {"name": "Low", "components": [{"type": "RectLayout"}, {"type": "Toggle", "group": "Quality", "isOn": true}]},
       {"name": "Medium", "components": [{"type": "RectLayout"}, {"type": "Toggle", "group": "Quality"}]},
       {"name": "High", "components": [{"type": "RectLayout"}, {"type": "Toggle", "group": "Quality"}]}]})J";

TEST_F(FlowTest, QualityRowStoresMediumOnAFreshInstallAndAppliesEachChangeInOrder) {
    // A known starting level that differs from the one for MEDIUM, so an unwanted apply at start
    // would be seen in both the level and the list.
    engine::Application::SetQualityLevel(0);
    std::vector<int> applied;
    // The event belongs to the application and not to the scene, while the handler refers to a
    // local vector. The id is kept so the handler can be removed before that vector is gone.
    auto id = engine::Application::QualityChanged().Subscribe([&](int level) { applied.push_back(level); });
    std::string scene = Scene(kQualityObjects);
    LoadScene("MainMenu", scene.c_str());
    Frames(1);
    EXPECT_EQ(Store().GetString("QualitySettings"), "MEDIUM");
    EXPECT_TRUE(Get<engine::Toggle>("Quality/Medium").IsOn());
    EXPECT_FALSE(Get<engine::Toggle>("Quality/Low").IsOn());
    EXPECT_EQ(engine::Application::QualityLevel(), 0);  // start applies nothing
    EXPECT_TRUE(applied.empty());

    std::vector<std::string> stored;
    Get<engine::Toggle>("Quality/Medium").OnValueChanged.Subscribe([&](bool) {
        stored.push_back(Store().GetString("QualitySettings"));
    });
    Get<engine::Toggle>("Quality/High").SetIsOn(true);
    EXPECT_EQ(stored, (std::vector<std::string>{"MEDIUM"}));
    // High on means Medium off first. Medium's report comes while MEDIUM is still stored and
    // applies 1; High's report then stores HIGH and applies 2, so the last level applied is the
    // chosen one.
    EXPECT_EQ(applied, (std::vector<int>{1, 2}));
    EXPECT_EQ(Store().GetString("QualitySettings"), "HIGH");
    engine::Application::QualityChanged().Unsubscribe(id);

    // At the next launch the stored level is applied once.
    engine::Application::SetQualityLevel(0);
    // Needs no toggle row, only the store: HIGH was left there above, and it maps to level 2.
    GraphicQualityController::ApplyStoredLevel();
    EXPECT_EQ(engine::Application::QualityLevel(), 2);
}

TEST_F(FlowTest, MessagesLastTwoAndAHalfSecondsEachAndKeepTheirLanguage) {
    std::string scene = Scene(R"J({"name": "Messages", "components": [
        {"type": "FeedBackPlayerController", "feedBackText": "Messages/Line"}],
        "children": [{"name": "Line", "components": [{"type": "RectLayout"}, {"type": "UiText"}]}]})J");
    LoadScene("The Lobby", scene.c_str());
    auto& line = Get<engine::UiText>("Messages/Line");
    // The instance is set by the load itself, before any frame has run. The check is an ASSERT
    // because the lines below call through this pointer.
    ASSERT_EQ(FeedBackPlayerController::_instance.Get(), &Get<FeedBackPlayerController>("Messages"));
    const std::string escaped = LocalizationController::Text({"GamePlayScenes", "FeedBackPlayer", "GorvaneEscaped"});
    // With an empty text the comparisons below could not tell a shown message from a cleared line.
    ASSERT_FALSE(escaped.empty());

    FeedBackPlayerController::_instance->ShowFeedBackText("GorvaneEscaped");  // t = 0
    EXPECT_EQ(line.Text(), escaped);
    Frames(60);  // t = 1 s: a second message, in another language from now on
    LocalizationController::SetLanguage("Spanish");
    EXPECT_EQ(line.Text(), escaped);  // the shown message keeps its language
    // The new message replaces the text but does not stop the first one's timer. Shown at 1 s, it
    // is therefore cleared at 2.5 s, after 1.5 s of its own.
    FeedBackPlayerController::_instance->ShowFeedBackText("LoadingBar");
    EXPECT_EQ(line.Text(), "Cargando...");
    Frames(89);  // t = 2.483 s
    EXPECT_EQ(line.Text(), "Cargando...");
    Frames(1);  // t = 2.5 s: the first message's time is up and clears the line
    EXPECT_EQ(line.Text(), "");
    // A key without a text gives an empty line, not the key's name or an error text.
    FeedBackPlayerController::_instance->ShowFeedBackText("NoSuchKey");
    EXPECT_EQ(line.Text(), "");
}

// The line fades in over its first 0.3 s and out over the last 0.3 s before
// it is cleared, whoever clears it (a second message is cleared by the first
// one's time); the text itself is there all along, and the line's own alpha
// comes back with the next message.
TEST_F(FlowTest, TheMessageLineFadesInAndOutAroundItsTime) {
    // The line's own alpha is 0.8 and not 1, so the test can tell a fade back to the line's own
    // value from one to full opacity.
    std::string scene = Scene(R"J({"name": "Messages", "components": [
        {"type": "FeedBackPlayerController", "feedBackText": "Messages/Line"}],
        "children": [{"name": "Line", "components": [{"type": "RectLayout"},
                                                     {"type": "UiText", "colour": [1, 1, 1, 0.8]}]}]})J");
    LoadScene("The Lobby", scene.c_str());
    Frames(1);
    auto& line = Get<engine::UiText>("Messages/Line");
    const auto alpha = [&] { return line.colour.w; };
    FeedBackPlayerController::_instance->ShowFeedBackText("GorvaneEscaped");  // t = 0
    // 0.3 s are 18 frames, so one frame into the fade the alpha is about 0.8 / 18 = 0.04, while
    // the text is already complete.
    Frames(1);
    EXPECT_LT(alpha(), 0.1f) << "no fade in";
    EXPECT_FALSE(line.Text().empty());
    Frames(29);  // t = 0.5 s
    EXPECT_FLOAT_EQ(alpha(), 0.8f);
    Frames(30);  // t = 1 s: a second message fades in again
    FeedBackPlayerController::_instance->ShowFeedBackText("LoadingBar");
    Frames(1);
    EXPECT_LT(alpha(), 0.1f);
    Frames(29);  // t = 1.5 s
    EXPECT_FLOAT_EQ(alpha(), 0.8f);
    Frames(54);  // t = 2.4 s: 0.1 s before the first message's time clears the line
    // 0.1 s of the 0.3 s fade are left, so a third of 0.8 remains, about 0.267. One frame changes
    // the alpha by about 0.044, more than the tolerance, so being a whole frame off fails.
    EXPECT_NEAR(alpha(), 0.8f / 3, 0.03f) << "no fade out";
    EXPECT_FALSE(line.Text().empty());
    Frames(6);  // t = 2.5 s
    EXPECT_EQ(line.Text(), "");
    // The alpha is back at its own value as soon as the line is cleared, so the next message has
    // the right value to fade towards.
    EXPECT_FLOAT_EQ(alpha(), 0.8f);
}

}  // namespace

// ---- the gameplay scene's controller and the sensitivity option ----
#include "game/game_controller.h"
#include "game/sensitivity_controller.h"
#include "player/player.h"

namespace {

// The floor's top is at y = -0.5 + 0.5 = 0, and the capsule, 1.7 high with its centre at 0.85,
// also ends at 0, so the player starts standing on it. The paths into Canvas need the canvas that
// LevelScene puts in front.
constexpr const char* kLevelObjects = R"J(
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Player", "tag": "Player", "layer": "Player", "components": [
       {"type": "CapsuleController", "radius": 0.35, "height": 1.7, "center": [0, 0.85, 0]},
       {"type": "Kestrum::Player", "mainSettings": {"camera": "Player/Camera"}},
       {"type": "SensitivityController", "sliderSensitivity": "Canvas/Settings/Slider", "textValue": "Canvas/Settings/Value"}],
     "children": [{"name": "Camera", "tag": "MainCamera", "position": [0, 1.5, 0]}]},
    {"name": "Gorvane"},
    {"name": "Touch"},
    {"name": "Game", "components": [{"type": "GameController", "player_Kestrum": "Player", "mobileInput": "Touch",
       "loadingPanel": "Canvas/Loading", "loading_Progress_Slider": "Canvas/Loading/Bar", "gorvane": "Gorvane"}]})J";

// Builds its own canvas because the settings have to sit inside it, beside the loading panel. The
// slider names its handler as type and method, so moving it reaches the SensitivityController on
// the player.
std::string LevelScene() {
    return std::string(R"J({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectLayout"}],
        "children": [)J") + kLoadingPanel + R"J(,
          {"name": "Settings", "children": [
            {"name": "Slider", "components": [{"type": "RectLayout"},
               {"type": "Slider", "minValue": 0, "maxValue": 10, "onValueChanged": ["SensitivityController.SetSensitivity"]}]},
            {"name": "Value", "components": [{"type": "RectLayout"}, {"type": "UiText"}]}]}]}, )J" +
           kLevelObjects + "]}";
}

// Adds full levels to the marker scenes, for tests in which the game itself loads a level by name.
class LevelTest : public FlowTest {
protected:
    void SetUp() override {
        // The base goes first: it registers Pipe Dreams as a mere marker scene, and the full level
        // has to replace that afterwards, not be replaced by it.
        FlowTest::SetUp();
        RegisterScene("Habitable Zone", LevelScene());
        RegisterScene("Pipe Dreams", LevelScene());
    }
    // The single frame lets the controllers start, so the tests find the instance, the stored
    // sensitivity and the controls set up.
    void Enter(const char* level) {
        std::string scene = LevelScene();
        LoadScene(level, scene.c_str());
        Frames(1);
    }
    Kestrum::Player& ThePlayer() { return Get<Kestrum::Player>("Player"); }
    // Looked up again at each call, since a scene change replaces the controller; a reference kept
    // across a load must not be used.
    GameController& Game() { return *GameController::_instance.Get(); }
};

TEST_F(LevelTest, PauseTakesInputAndTheCreatureAwayAndTwiceIsLikeOnce) {
    Enter("Pipe Dreams");
    ASSERT_EQ(&Game(), &Get<GameController>("Game"));
    // Taken before the pause: once the object is inactive, Find would no longer return it.
    engine::SceneObject* gorvane = engine.Find("Gorvane");
    Game().PauseGame();
    Game().PauseGame();
    EXPECT_FALSE(ThePlayer().Controls().MouseLocked());
    EXPECT_FALSE(ThePlayer().Controls().ControlsEnabled());
    EXPECT_FALSE(ThePlayer().Movement().AllowMovement());
    EXPECT_FALSE(gorvane->ActiveSelf());
    Game().UnPauseGame();
    // Pausing twice needs no matching number of unpauses, and a second unpause changes nothing:
    // the state is on or off, not a count.
    Game().UnPauseGame();
    EXPECT_TRUE(ThePlayer().Controls().ControlsEnabled());
    EXPECT_TRUE(gorvane->ActiveSelf());
    EXPECT_NE(engine.Find("Touch"), nullptr);
}

TEST_F(LevelTest, NextLevelIsMarkedBeforeItLoadsAndLoadingUnpausesFirst) {
    Enter("The Lobby");
    Game().PauseGame();  // as after the player's death
    Game().GoNextLevel("Habitable Zone");
    // This is the same key and value the main menu reads for its lock, so the level stays unlocked
    // even if the load is never finished.
    EXPECT_EQ(Store().GetString("Habitable Zone"), "Unlocked");  // before any frame of the load
    EXPECT_TRUE(ThePlayer().Controls().ControlsEnabled());
    // Find returns active objects only, so a result here means the creature is switched on again.
    EXPECT_TRUE(engine.Find("Gorvane") != nullptr);
    EXPECT_EQ(engine.Find("Touch"), nullptr);  // hidden during the load
    Frames(3);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Habitable Zone");
}

TEST_F(LevelTest, RestartReloadsTheActiveSceneFromItsStart) {
    Enter("Pipe Dreams");
    engine::SceneObject* before = engine.Find("Player");
    // The scene's name is the same before and after a restart and proves nothing by itself; the
    // moved player is what shows that the level was really built anew.
    before->GetTransform().SetPosition({5, 0, 5});
    Game().Restart();
    Frames(3);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Pipe Dreams");
    // The pointer taken before the restart belongs to the scene that was replaced, so the player
    // has to be looked up again.
    engine::SceneObject* after = engine.Find("Player");
    ASSERT_NE(after, nullptr);
    EXPECT_NEAR(after->GetTransform().Position().x, 0, 0.1f);
}

TEST_F(LevelTest, SensitivityIsAppliedFromTheStoreAtStartAndZeroIsAStoredValue) {
    Enter("The Lobby");  // fresh: 1 stored, slider and text at 1
    EXPECT_FLOAT_EQ(Store().GetFloat("Sensitivity"), 1);
    EXPECT_FLOAT_EQ(ThePlayer().Controls().MouseSensitivity(), 1);
    EXPECT_EQ(Get<engine::UiText>("Canvas/Settings/Value").Text(), "1.0");

    // The store and the controls keep the full 2.34; only the text is rounded to one decimal,
    // "2.3".
    Get<engine::Slider>("Canvas/Settings/Slider").SetValue(2.34f);  // the slider's event calls SetSensitivity
    EXPECT_FLOAT_EQ(Store().GetFloat("Sensitivity"), 2.34f);
    EXPECT_FLOAT_EQ(ThePlayer().Controls().MouseSensitivity(), 2.34f);
    EXPECT_EQ(Get<engine::UiText>("Canvas/Settings/Value").Text(), "2.3");

    // Zero must not be taken for a missing value: the default of 1 applies only when the key is
    // absent. The next level has to read 0 from the store at its start and show "0.0".
    Store().SetFloat("Sensitivity", 0);
    Enter("Pipe Dreams");
    EXPECT_FLOAT_EQ(ThePlayer().Controls().MouseSensitivity(), 0);
    EXPECT_EQ(Get<engine::UiText>("Canvas/Settings/Value").Text(), "0.0");
}

}  // namespace
