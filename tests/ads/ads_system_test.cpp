// The advertising service: unit ids per platform, the start-up sequence and
// its log lines, which completions pay, the one reward callback, the single
// instance across scenes; and the Practice mode's banner and interstitials.
#include <gtest/gtest.h>

#include <string>

#include "ads/practice_mode_ads.h"
#include "ads_fixture.h"
#include "platform/core/log.h"
#include "platform/input/virtual_input.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_text.h"

namespace {

using engine::AdShowCompletion;
using engine::AdUnitState;

constexpr const char* kServiceScene = R"J({"objects": [{"name": "Ads", "components": [{"type": "ADS_System"}]}]})J";

class AdsSystemTest : public AdsFixture {
protected:
    // A service object made in code; created (and initialising) at once.
    ADS_System& MakeService(const char* name = "Ads") {
        return engine.CreateObject(name).AddComponent<ADS_System>();
    }
    int paid = 0;
    engine::Callback Pay() {
        return [this] { ++paid; };
    }
};

TEST_F(AdsSystemTest, UnitsAndGameIdFollowThePlatformKind) {
    struct Case {
        std::optional<engine::PlatformKind> platform;
        const char* gameId;
        const char* banner;
        const char* interstitial;
        const char* rewarded;
    };
    const Case cases[] = {
        {engine::PlatformKind::Android, "5914071", "Banner_Android", "Interstitial_Android", "Rewarded_Android"},
        {engine::PlatformKind::IPhone, "5914070", "Banner_iOS", "Interstitial_iOS", "Rewarded_iOS"},
        {std::nullopt, "5914071", "Banner_Android", "Interstitial_Android", "Rewarded_Android"},  // this desktop build
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameId + std::string(" ") + c.banner);
        engine::Application::SetPlatformOverride(c.platform);
        ADS_System& ads = MakeService();
        EXPECT_EQ(ADS_System::_instance.Get(), &ads);
        EXPECT_EQ(ads._gameId, c.gameId);  // from content/ads.json: the scene left it empty
        EXPECT_EQ(ads.banner_adUnitId, c.banner);
        EXPECT_EQ(ads.interstitial_adUnitId, c.interstitial);
        EXPECT_EQ(ads.rewarded_adUnitId, c.rewarded);
        EXPECT_EQ(Sdk().GameId(), c.gameId);
        EXPECT_TRUE(Sdk().TestMode());
        engine.DestroyImmediate(&ads.Object());
    }
    // A scene's own identifiers win over the settings file.
    engine::Application::SetPlatformOverride(engine::PlatformKind::IPhone);
    LoadScene("Own", R"J({"objects": [{"name": "Ads", "components": [{"type": "ADS_System",
        "_androidGameId": "111", "_iOSGameId": "222", "_testMode": false}]}]})J");
    EXPECT_EQ(Ads()._gameId, "222");
    EXPECT_EQ(Sdk().GameId(), "222");
    EXPECT_FALSE(Sdk().TestMode());
}

TEST_F(AdsSystemTest, StartUpLogsThenLoadsTheThreeUnitsTwoSecondsLater) {
    engine::LogCapture log;
    LoadScene("Menu", kServiceScene);
    ASSERT_TRUE(RunUntil([&] { return Sdk().IsInitialized(); }, 1));
    Seconds(kDt);  // the callback arrives on the frame after the SDK is up
    EXPECT_EQ(log.Count("Ads initialization complete."), 1);
    Seconds(2 - 2 * kDt);
    EXPECT_EQ(Sdk().LoadRequests("Banner_Android"), 0);
    Seconds(2 * kDt);
    for (const char* unit : {"Banner_Android", "Interstitial_Android", "Rewarded_Android"})
        EXPECT_EQ(Sdk().LoadRequests(unit), 1) << unit;
    EXPECT_TRUE(AdsReady());
    EXPECT_EQ(log.Count("Ads Initialization Failed"), 0);
}

TEST_F(AdsSystemTest, OnlyARewardedVideoWatchedToTheEndPaysAndIsLoadedAgain) {
    enum class End { Watched, SkipButton, ShowFailure, SkipFault, Unknown };
    struct Case {
        const char* name;
        End end;
        int paid;
        int reloads;  // the game's load requests for the rewarded unit after the video
    };
    const Case cases[] = {
        {"watched", End::Watched, 1, 1},          {"skip button", End::SkipButton, 0, 0},
        {"show failure", End::ShowFailure, 0, 0}, {"skip fault", End::SkipFault, 0, 0},
        {"unknown end", End::Unknown, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a service object of its own, started and loaded.
        ADS_System& ads = MakeService();
        Seconds(3);
        ASSERT_EQ(Sdk().UnitState("Rewarded_Android"), AdUnitState::Ready);
        const int loadsBefore = Sdk().LoadRequests("Rewarded_Android");
        engine::LogCapture log;
        Sdk().settings.fault = c.end == End::ShowFailure ? engine::AdFault::ShowFailure
                               : c.end == End::SkipFault ? engine::AdFault::Skip
                               : c.end == End::Unknown   ? engine::AdFault::UnknownCompletion
                                                         : engine::AdFault::None;
        paid = 0;
        ads.OnShow_RewardVideo(Pay());
        if (c.end == End::SkipButton) {
            Seconds(1);
            ASSERT_NE(Sdk().SkipButton(), nullptr);
            Sdk().SkipButton()->Click();
        }
        Seconds(3.5f);  // test mode: a video counts as watched after 3 s
        EXPECT_EQ(Sdk().Showing(), "");
        EXPECT_EQ(paid, c.paid);
        EXPECT_EQ(log.Count("Ads Rewarded Ad Completed"), c.paid);
        EXPECT_EQ(Sdk().LoadRequests("Rewarded_Android") - loadsBefore, c.reloads);
        Sdk().settings.fault = engine::AdFault::None;
        engine.DestroyImmediate(&ads.Object());
    }
}

TEST_F(AdsSystemTest, CompletedInterstitialOrBannerPaysNothing) {
    LoadScene("Menu", kServiceScene);
    ASSERT_TRUE(AdsReady());
    engine::LogCapture log;
    Ads().currentCallback = Pay();  // a reward waiting from an earlier request
    Ads().OnShow_Interstitial();
    EXPECT_EQ(Sdk().Showing(), "Interstitial_Android");
    Seconds(5);
    ASSERT_NE(Sdk().CloseButton(), nullptr);
    Sdk().CloseButton()->Click();  // ends completed
    Seconds(kDt);
    Ads().OnAdsShowComplete("Banner_Android", AdShowCompletion::Completed);
    Ads().OnAdsShowComplete("rewarded_android", AdShowCompletion::Completed);  // ids compare exactly
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(log.Count("Ads Rewarded Ad Completed"), 0);
    EXPECT_EQ(Sdk().LoadRequests("Rewarded_Android"), 1);
}

TEST_F(AdsSystemTest, TheLastCallbackAskedForIsTheOnePaidAndNoWardClearsIt) {
    LoadScene("Menu", kServiceScene);
    ASSERT_TRUE(AdsReady());
    int first = 0, second = 0;
    Ads().OnShow_RewardVideo([&] { ++first; });
    Ads().OnShow_RewardVideo([&] { ++second; });  // the SDK refuses it (a video is up); the callback is replaced
    Seconds(3.5f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(Ads().currentCallback);  // stays set after paying

    ASSERT_TRUE(AdsReady());  // loaded again after the completed video
    Ads().OnShow_RewardVideo_NoWard();
    EXPECT_FALSE(Ads().currentCallback);
    Seconds(3.5f);
    EXPECT_EQ(second, 1);  // the no-reward video paid nothing
    EXPECT_EQ(Sdk().LoadRequests("Rewarded_Android"), 3);  // and was still loaded again
}

TEST_F(AdsSystemTest, ASecondServiceRemovesItselfAndLeavesTheFirstUntouched) {
    LoadScene("Menu", kServiceScene);
    ASSERT_TRUE(AdsReady());
    ADS_System* first = &Ads();
    first->OnShow_RewardVideo(Pay());  // the video runs on through the scene change
    Seconds(1);
    RegisterScene("Level", R"J({"objects": [{"name": "Ads", "components": [{"type": "ADS_System",
        "_androidGameId": "999"}]}, {"name": "LevelMarker"}]})J");
    ASSERT_TRUE(engine.Scenes().Load("Level"));
    ASSERT_NE(engine.Find("LevelMarker"), nullptr);
    EXPECT_EQ(ADS_System::_instance.Get(), first);
    Frames(1);  // the copy is gone by the end of the frame
    int services = 0;
    for (const auto& root : engine.Roots()) services += root->GetComponent<ADS_System>() != nullptr;
    EXPECT_EQ(services, 1);
    EXPECT_EQ(ADS_System::_instance.Get(), first);
    EXPECT_TRUE(first->Object().KeptAcrossScenes());
    EXPECT_EQ(first->_gameId, "5914071");
    EXPECT_EQ(Sdk().InitializeRequests(), 1);
    EXPECT_EQ(Sdk().GameId(), "5914071");
    for (const char* unit : {"Banner_Android", "Interstitial_Android"}) {
        EXPECT_EQ(Sdk().LoadRequests(unit), 1) << unit;
        EXPECT_EQ(Sdk().UnitState(unit), AdUnitState::Ready) << unit;
    }
    Seconds(2.5f);  // the video ends: the callback asked for in the menu pays
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(Sdk().LoadRequests("Rewarded_Android"), 2);
}

TEST_F(AdsSystemTest, InitialisationFailureLogsOneLineAndNothingElseHappens) {
    ASSERT_TRUE(engine::ads::SetFault("init-failure"));
    engine::LogCapture log;
    LoadScene("Menu", kServiceScene);
    Seconds(5);
    EXPECT_EQ(log.Count("Ads Initialization Failed: InternalError - the advertising service could not be started"), 1);
    EXPECT_EQ(log.Count("Ads initialization complete."), 0);
    EXPECT_EQ(Sdk().LoadRequests("Rewarded_Android"), 0);
    Ads().OnShow_RewardVideo(Pay());
    Seconds(4);
    EXPECT_EQ(paid, 0);
}

// ---- Practice mode ----

class PracticeTest : public AdsSystemTest {
protected:
    void SetDifficulty(const char* d) {
        if (d) engine::PreferenceStore::Shared().SetString("Difficulty", d);
    }
    // A level with the service, the mode and its line.
    static std::string Level(const char* marker) {
        return std::string(R"J({"objects": [
            {"name": "Ads", "components": [{"type": "ADS_System"}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectLayout"}], "children": [
              {"name": "Line", "components": [{"type": "RectLayout"}, {"type": "UiText"}]}]},
            {"name": "Practice", "components": [{"type": "PracticeModeADS", "feedBackText": "Canvas/Line"}]},
            {"name": ")J") + marker + R"J("}]})J";
    }
    engine::UiText& Line() { return Get<engine::UiText>("Canvas/Line"); }
};

TEST_F(PracticeTest, BannerAtStartWarningEvery250SecondsAndInterstitial3SecondsLater) {
    SetDifficulty("Practice");
    const std::string level = Level("Lobby");
    LoadScene("The Lobby", level.c_str());
    Frames(1);  // the scene's first frame: the mode starts
    const double start = engine.Time().time;
    ASSERT_TRUE(RunUntil([&] { return Sdk().BannerVisible(); }, 5));
    EXPECT_EQ(Sdk().GetBannerPosition(), engine::BannerPosition::TopRight);

    // Times of the warnings and of the interstitials, in seconds from the start.
    std::vector<double> warnings, interstitials;
    std::string lastLine, warningText;
    std::string lastShowing;
    while (engine.Time().time - start < 510) {
        Frames(1);
        if (Line().Text() != lastLine) {
            lastLine = Line().Text();
            if (!lastLine.empty()) warnings.push_back(engine.Time().time - start);
            if (!lastLine.empty()) warningText = lastLine;
        }
        if (Sdk().Showing() != lastShowing) {
            lastShowing = Sdk().Showing();
            if (!lastShowing.empty()) interstitials.push_back(engine.Time().time - start);
        }
        if (engine::Button* close = Sdk().CloseButton()) close->Click();  // the player closes it at 5 s
    }
    EXPECT_EQ(lastLine, "");
    ASSERT_EQ(warnings.size(), 2u);
    ASSERT_EQ(interstitials.size(), 2u);
    EXPECT_NEAR(warnings[0], 250, 1e-4);
    EXPECT_NEAR(interstitials[0], 253, 1e-4);
    EXPECT_NEAR(warnings[1], 503 + kDt, 1e-4);  // one frame later each round
    EXPECT_NEAR(interstitials[1], 506 + kDt, 1e-4);
    EXPECT_EQ(warningText, "An advertisement starts in a few seconds.");
}

// A round that falls while the game is paused (a panel up, the player dead)
// waits for play: no warning and no interstitial over the pause; on resuming,
// the warning, and the interstitial 3 s later unless the game was paused
// again meanwhile, in which case it waits once more. The next round counts
// from the interstitial shown.
TEST_F(PracticeTest, ARoundThatFallsInAPauseWaitsForPlay) {
    SetDifficulty("Practice");
    const std::string level = Level("Lobby");
    LoadScene("The Lobby", level.c_str());
    Frames(1);
    const double start = engine.Time().time;
    engine::VirtualInput& input = engine::VirtualInput::Get();
    // When the game is paused and resumed, in seconds from the start.
    const std::vector<std::pair<double, bool>> pauses = {{240, true}, {300, false}, {301, true}, {320, false}};
    std::size_t next = 0;
    std::vector<double> warnings, interstitials;
    std::string lastLine, lastShowing;
    bool overAPause = false;
    while (engine.Time().time - start < 580) {
        const double now = engine.Time().time - start;
        if (next < pauses.size() && now >= pauses[next].first) input.SetGamePaused(pauses[next++].second);
        Frames(1);
        if (Line().Text() != lastLine) {
            lastLine = Line().Text();
            if (!lastLine.empty()) warnings.push_back(engine.Time().time - start);
            overAPause = overAPause || (!lastLine.empty() && input.GamePaused());
        }
        if (Sdk().Showing() != lastShowing) {
            lastShowing = Sdk().Showing();
            if (!lastShowing.empty()) interstitials.push_back(engine.Time().time - start);
        }
        overAPause = overAPause || (input.GamePaused() && !Sdk().Showing().empty());
        if (engine::Button* close = Sdk().CloseButton()) close->Click();
    }
    EXPECT_FALSE(overAPause) << "a warning or an interstitial came over the paused game";
    ASSERT_EQ(warnings.size(), 3u);
    ASSERT_EQ(interstitials.size(), 2u);
    EXPECT_NEAR(warnings[0], 300, 2 * kDt);
    EXPECT_NEAR(warnings[1], 320, 2 * kDt);  // paused again 1 s after the first
    EXPECT_NEAR(interstitials[0], warnings[1] + 3, 1e-4);
    EXPECT_NEAR(warnings[2], interstitials[0] + 250 + kDt, 1e-4);
    EXPECT_NEAR(interstitials[1], warnings[2] + 3, 1e-4);
}

TEST_F(PracticeTest, OtherDifficultiesAndNoStoredDifficultyShowNoAdvertisement) {
    // No key first: the store cannot forget one.
    for (const char* difficulty : {static_cast<const char*>(nullptr), "Easy"}) {
        SCOPED_TRACE(difficulty ? difficulty : "no key");
        SetDifficulty(difficulty);
        const std::string level = Level("Lobby");
        LoadScene("The Lobby", level.c_str());
        bool anything = false;
        for (int i = 0; i < 270 * 10; ++i) {  // 270 s in frames of 0.1 s
            engine.Step(0.1f);
            anything = anything || Sdk().BannerVisible() || !Sdk().Showing().empty() || !Line().Text().empty();
        }
        EXPECT_FALSE(anything);
        engine.DestroyImmediate(&Ads().Object());
    }
}

TEST_F(PracticeTest, LeavingAPracticeLevelTakesItsBannerDown) {
    SetDifficulty("Practice");
    RegisterScene("MainMenu", R"J({"objects": [{"name": "MenuMarker"}]})J");
    const std::string level = Level("Lobby");
    LoadScene("The Lobby", level.c_str());
    ASSERT_TRUE(RunUntil([&] { return Sdk().BannerVisible(); }, 5));
    ASSERT_TRUE(engine.Scenes().Load("MainMenu"));
    Frames(1);
    ASSERT_NE(engine.Find("MenuMarker"), nullptr);
    EXPECT_FALSE(Sdk().BannerVisible());
    EXPECT_FALSE(Sdk().ScreenRoot()->FindChild("Banner")->ActiveInHierarchy());

    // A level that is not Practice leaves alone a banner it did not show.
    SetDifficulty("Normal");
    ASSERT_TRUE(engine.Scenes().LoadFromText("Pipe Dreams", level, "Pipe Dreams.json"));
    Ads().OnShow_Banner();
    Frames(1);
    ASSERT_TRUE(Sdk().BannerVisible());
    ASSERT_TRUE(engine.Scenes().Load("MainMenu"));
    Frames(1);
    EXPECT_TRUE(Sdk().BannerVisible());
}

}  // namespace
