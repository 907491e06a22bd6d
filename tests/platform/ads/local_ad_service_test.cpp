// The local advertising service: callbacks on the frame loop, loading,
// showing and its failures, the house screens and their buttons, the banner,
// pre-caching, and the faults tests and --ads-fault inject.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/local_ad_service.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/ui_pointer.h"
#include "platform/ui/ui_text.h"

namespace engine {
namespace {

// A fixed step of 60 frames a second makes times countable: 0.3 s is 18 frames on any machine.
constexpr float kDt = 1.0f / 60.0f;

// Writes down every callback, in order, as one line of text each.
struct Recorder : AdInitializationListener, AdLoadListener, AdShowListener {
    // One list for all three listener interfaces, so a test can check the order between, say, a
    // load and a show. Error messages are left out and just the names of the codes are kept.
    std::vector<std::string> calls;
    void OnInitializationComplete() override { calls.push_back("init complete"); }
    void OnInitializationFailed(AdInitializationError e, const std::string&) override {
        calls.push_back("init failed " + std::string(AdErrorName(e)));
    }
    void OnAdsAdLoaded(const std::string& id) override { calls.push_back("loaded " + id); }
    void OnAdsFailedToLoad(const std::string& id, AdLoadError e, const std::string&) override {
        calls.push_back("load failed " + id + " " + std::string(AdErrorName(e)));
    }
    void OnAdsShowFailure(const std::string& id, AdShowError e, const std::string&) override {
        calls.push_back("show failed " + id + " " + std::string(AdErrorName(e)));
    }
    void OnAdsShowStart(const std::string& id) override { calls.push_back("start " + id); }
    void OnAdsShowClick(const std::string& id) override { calls.push_back("click " + id); }
    void OnAdsShowComplete(const std::string& id, AdShowCompletion c) override {
        calls.push_back("complete " + id + " " + std::string(AdCompletionName(c)));
    }
    // Gives an empty text while nothing has arrived, because back() on an empty vector is
    // undefined; a callback that is late then fails the comparison.
    std::string Last() const { return calls.empty() ? "" : calls.back(); }
};

class LocalAdsTest : public testing::Test {
protected:
    LocalAdsTest() { Restart(); }
    // The default settings are global, so a fault set by one test is cleared here before the next
    // one runs.
    ~LocalAdsTest() override { ads::DefaultSettings() = LocalAdSettings{}; }

    // A new engine (one exists at a time) with the default settings.
    void Restart() {
        // The old engine has to be destroyed first. Assigning the new one directly would construct
        // it while the old one still lives.
        owned_.reset();
        ads::DefaultSettings() = LocalAdSettings{};
        owned_ = std::make_unique<Engine>();
        RegisterUiComponents(owned_->Registry());
        rec.calls.clear();
    }
    // Looked up through the current engine on each call. A reference kept across Restart would
    // point into the engine that was destroyed.
    LocalAdService& Sdk() { return LocalAdService::Of(*owned_); }
    // Initialised, with the named units loaded.
    void Ready(bool testMode, std::initializer_list<const char*> units) {
        // The waits outlast the service's latencies: 18 frames for initialising and 36 for
        // loading. The list is then cleared, so a test sees just the callbacks it causes. A failed
        // ASSERT leaves this helper but not the test that called it.
        Sdk().Initialize("1234", testMode, &rec);
        Seconds(0.3f);
        ASSERT_TRUE(Sdk().IsInitialized());
        for (const char* u : units) Sdk().Load(u, &rec);
        Seconds(0.6f);
        for (const char* u : units) ASSERT_EQ(Sdk().UnitState(u), AdUnitState::Ready) << u;
        rec.calls.clear();
    }
    // Adding a half rounds to the nearest frame. Without it a quotient such as 17.9999 for 0.3 s
    // would be cut to 17 and the run would end a frame early.
    void Seconds(float s) { owned_->Run(int(s / kDt + 0.5f), kDt); }
    void Frame() { owned_->Step(kDt); }

    // Declared before the engine and so destroyed after it: the listener is still there while the
    // engine shuts down.
    Recorder rec;

private:
    std::unique_ptr<Engine> owned_;

protected:
    Engine& engine() { return *owned_; }
};

TEST_F(LocalAdsTest, CallbacksArriveOnTheFrameLoopAfterTheirLatency) {
    Sdk().Initialize("1234", true, &rec);
    EXPECT_TRUE(rec.calls.empty());  // never inside the call
    EXPECT_EQ(Sdk().State(), AdSdkState::Initializing);
    Sdk().Load("Rewarded_Android", &rec);  // too early: refused on the next frame
    Frame();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"load failed Rewarded_Android Initialize"}));
    // With the frame above, 16 frames have passed since Initialize, about 0.27 s.
    Seconds(0.25f);
    EXPECT_EQ(rec.Last(), "init complete");

    Sdk().Load("Rewarded_Android", &rec);
    Sdk().Load("Nonsense", &rec);
    EXPECT_EQ(Sdk().UnitState("Rewarded_Android"), AdUnitState::Loading);
    Frame();
    EXPECT_EQ(rec.Last(), "load failed Nonsense InvalidArgument");  // at once: no such unit
    // Brackets the load latency: after 1 + 27 = 28 frames the unit is still loading, and after
    // three more, at 31 frames or about 0.52 s, it is ready.
    Seconds(0.45f);
    EXPECT_EQ(Sdk().UnitState("Rewarded_Android"), AdUnitState::Loading);
    Seconds(0.05f);
    EXPECT_EQ(rec.Last(), "loaded Rewarded_Android");
    EXPECT_EQ(Sdk().UnitState("Rewarded_Android"), AdUnitState::Ready);
    // The request refused before initialisation is not counted.
    EXPECT_EQ(Sdk().LoadRequests("Rewarded_Android"), 1);
}

TEST_F(LocalAdsTest, RewardedVideoCountsDownThenCompletesAndIsFetchedAgainByItself) {
    struct Case {
        bool testMode;
        float length;
    };
    for (Case c : {Case{true, 3}, Case{false, 15}}) {
        SCOPED_TRACE(c.testMode ? "test mode" : "live mode");
        // Comes before the references below are taken, as they belong to the engine it creates.
        Restart();
        LocalAdService& sdk = Sdk();
        Recorder& r = rec;
        Engine& fresh = engine();
        sdk.Initialize("1234", c.testMode, &r);
        fresh.Run(20, kDt);
        sdk.Load("Rewarded_Android", &r);
        fresh.Run(40, kDt);
        r.calls.clear();

        sdk.Show("Rewarded_Android", &r);
        EXPECT_EQ(sdk.Showing(), "Rewarded_Android");
        EXPECT_EQ(sdk.UnitState("Rewarded_Android"), AdUnitState::NotLoaded);  // one unit, one show
        ASSERT_NE(sdk.ScreenRoot(), nullptr);
        EXPECT_TRUE(sdk.ScreenRoot()->KeptAcrossScenes());
        // The pointer is held while the video plays and last used before the final step, because
        // the screen goes away with the end of the show.
        UiText* countdown = sdk.ScreenRoot()->FindChild("Rewarded/Countdown")->GetComponent<UiText>();
        // The screen is built inside Show, so the countdown can be read before a frame has run.
        // The start callback waits for the next frame.
        EXPECT_EQ(countdown->Text(), "Reward in " + std::to_string(int(c.length)) + " s");
        fresh.Step(kDt);
        EXPECT_EQ(r.calls, (std::vector<std::string>{"start Rewarded_Android"}));
        // 180 frames for 3 s and 900 for 15 s. One step has been run already, so frames - 2 more
        // stop one short of the end: 179 of 180. With a sixtieth of a second left the text still
        // says 1 s, as the remaining time is rounded up.
        const int frames = int(c.length / kDt + 0.5f);
        fresh.Run(frames - 2, kDt);
        EXPECT_EQ(sdk.Showing(), "Rewarded_Android");
        EXPECT_EQ(countdown->Text(), "Reward in 1 s");
        fresh.Step(kDt);  // exactly the length after the show
        EXPECT_EQ(sdk.Showing(), "");
        EXPECT_EQ(r.Last(), "complete Rewarded_Android Completed");
        EXPECT_EQ(sdk.UnitState("Rewarded_Android"), AdUnitState::Loading);
        fresh.Run(31, kDt);
        EXPECT_EQ(sdk.UnitState("Rewarded_Android"), AdUnitState::Ready);
        // The fetch after the show is the service's own and does not count as a request.
        EXPECT_EQ(sdk.LoadRequests("Rewarded_Android"), 1);  // the game asked once
        EXPECT_EQ(r.calls.size(), 2u);  // pre-caching tells no listener
    }
}

TEST_F(LocalAdsTest, ShowFailuresComeThroughTheShowListener) {
    // A recorder of its own, because Ready below uses and clears the shared one.
    Recorder early;
    Sdk().Show("Rewarded_Android", &early);
    Frame();
    EXPECT_EQ(early.Last(), "show failed Rewarded_Android NotInitialized");

    Ready(true, {"Rewarded_Android", "Interstitial_Android", "Banner_Android"});
    struct Case {
        const char* unit;
        const char* expected;
    };
    // Three different refusals: a known unit that was not loaded, a name that is no unit, and a
    // banner, which Show does not accept even though it is loaded.
    const Case cases[] = {
        {"Rewarded_iOS", "show failed Rewarded_iOS NotReady"},
        {"Nonsense", "show failed Nonsense InvalidArgument"},
        {"Banner_Android", "show failed Banner_Android InvalidArgument"},
    };
    for (const Case& c : cases) {
        Sdk().Show(c.unit, &rec);
        Frame();
        EXPECT_EQ(rec.Last(), c.expected);
        EXPECT_EQ(Sdk().Showing(), "");
    }

    // Both shows are asked for in one frame. The first takes the screen at once, so the second is
    // refused, and the next frame delivers the two callbacks in the order of the calls.
    Sdk().Show("Rewarded_Android", &rec);
    Sdk().Show("Interstitial_Android", &rec);
    Frame();
    EXPECT_EQ(rec.calls[rec.calls.size() - 2], "start Rewarded_Android");
    EXPECT_EQ(rec.Last(), "show failed Interstitial_Android AlreadyShowing");
    EXPECT_EQ(Sdk().UnitState("Interstitial_Android"), AdUnitState::Ready);  // still good for later

    Sdk().Show("Interstitial_Android");  // no listener: nobody hears, nothing breaks
    Frame();
    EXPECT_EQ(Sdk().Showing(), "Rewarded_Android");
}

TEST_F(LocalAdsTest, InterstitialClosesOnlyAfterFiveSecondsAndTheScreensTakeThePointer) {
    Ready(false, {"Interstitial_Android"});
    // A game button under the advertisement.
    SceneObject& game = engine().CreateObject("GameCanvas");
    game.AddComponent<Canvas>();
    game.AddComponent<RectLayout>();
    SceneObject& under = game.CreateChild("Under");
    // Large enough to lie under the middle of the screen, where the pointer comes down. The last
    // click of the test proves that the button can be hit there.
    under.AddComponent<RectLayout>().sizeDelta = {400, 400};
    int gameClicks = 0;
    under.AddComponent<Button>().OnClick.Subscribe([&] { ++gameClicks; });

    Sdk().Show("Interstitial_Android", &rec);
    EXPECT_EQ(Sdk().CloseButton(), nullptr);
    UiPointer& pointer = UiPointer::Of(engine());
    const Vector2 middle(640, 360);
    pointer.Down(middle);
    pointer.Up(middle);  // lands on the advertisement: a click on it
    EXPECT_EQ(gameClicks, 0);
    // 294 frames, then six more below make 300, or 5 s: the close button is absent just before the
    // limit and present at it.
    Seconds(4.9f);
    EXPECT_EQ(Sdk().CloseButton(), nullptr);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"start Interstitial_Android", "click Interstitial_Android"}));
    Seconds(0.1f);
    Button* close = Sdk().CloseButton();
    ASSERT_NE(close, nullptr);
    // Clicks where the button is really laid out, so the test covers its place on screen and the
    // pointer's path to it, which Click() would pass by.
    const Vector2 at = close->Object().GetComponent<RectLayout>()->Rect().Centre();
    pointer.Down(at);
    pointer.Up(at);
    // The advertisement closes inside the pointer's Up; its completion callback follows on the
    // next frame.
    EXPECT_EQ(Sdk().Showing(), "");
    Frame();
    EXPECT_EQ(rec.Last(), "complete Interstitial_Android Completed");
    pointer.Down(middle);
    pointer.Up(middle);  // the advertisement is gone: the game has the pointer again
    EXPECT_EQ(gameClicks, 1);
}

TEST_F(LocalAdsTest, SkipButtonEndsTheVideoSkipped) {
    Ready(true, {"Rewarded_Android"});
    Sdk().Show("Rewarded_Android", &rec);
    // One second into a test-mode video of 3 s, so the skip comes well before the countdown would
    // end it.
    Seconds(1);
    ASSERT_NE(Sdk().SkipButton(), nullptr);
    Sdk().SkipButton()->Click();
    EXPECT_EQ(Sdk().SkipButton(), nullptr);
    Frame();
    EXPECT_EQ(rec.Last(), "complete Rewarded_Android Skipped");
    Seconds(5);
    EXPECT_EQ(rec.calls.size(), 2u);  // start, skipped: the countdown does not complete it later
}

TEST_F(LocalAdsTest, FaultsPlayTheirFailure) {
    struct Case {
        const char* fault;
        std::vector<std::string> expected;  // after init, a load and a show of the loaded unit
    };
    const Case cases[] = {
        {"init-failure", {"init failed InternalError", "load failed Rewarded_Android Initialize",
                          "show failed Rewarded_Android NotInitialized"}},
        {"load-failure", {"init complete", "load failed Rewarded_Android NoFill",
                          "show failed Rewarded_Android NotReady"}},
        {"show-failure", {"init complete", "loaded Rewarded_Android", "show failed Rewarded_Android VideoPlayerError"}},
        {"skip", {"init complete", "loaded Rewarded_Android", "start Rewarded_Android",
                  "complete Rewarded_Android Skipped"}},
        {"unknown-completion", {"init complete", "loaded Rewarded_Android", "start Rewarded_Android",
                                "complete Rewarded_Android Unknown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Restart();
        // Set after Restart, which puts the default settings back, and before Initialize, so that
        // the initialisation fault takes effect too.
        ASSERT_TRUE(ads::SetFault(c.fault));
        LocalAdService& sdk = Sdk();
        Recorder& r = rec;
        Engine& fresh = engine();
        sdk.Initialize("1234", true, &r);
        fresh.Run(20, kDt);
        sdk.Load("Rewarded_Android", &r);
        fresh.Run(40, kDt);
        sdk.Show("Rewarded_Android", &r);
        // 240 frames are 4 s, longer than the 3 s video, so a show that starts has time to end.
        // The whole list is compared, so one callback too many fails as well; the fetch after a
        // show adds none.
        fresh.Run(4 * 60, kDt);
        EXPECT_EQ(r.calls, c.expected);
        EXPECT_EQ(sdk.Showing(), "");
    }
    // The option's names: an unknown one changes nothing; the running
    // service follows a change.
    Restart();
    EXPECT_FALSE(ads::SetFault("sometimes"));
    EXPECT_EQ(Sdk().settings.fault, AdFault::None);
    EXPECT_TRUE(ads::SetFault("skip"));
    EXPECT_EQ(Sdk().settings.fault, AdFault::Skip);
    EXPECT_TRUE(ads::SetFault("none"));
    EXPECT_EQ(Sdk().settings.fault, AdFault::None);
}

TEST_F(LocalAdsTest, EmptyGameIdentifierFailsInitialisation) {
    Sdk().Initialize("", true, &rec);
    // The refusal is not given inside Initialize: it comes through the listener, within the same
    // 0.3 s that a successful start is given elsewhere.
    Seconds(0.3f);
    EXPECT_EQ(rec.Last(), "init failed InvalidArgument");
    EXPECT_EQ(Sdk().State(), AdSdkState::Failed);
}

TEST_F(LocalAdsTest, BannerAppearsOnceLoadedWhereAskedAndHidesWithoutUnloading) {
    Sdk().Initialize("1234", true, &rec);
    Seconds(0.3f);
    Sdk().SetBannerPosition(BannerPosition::TopRight);
    // The wish to show is remembered, but it does not load the unit. The banner appears by itself
    // once the separate Load has finished.
    Sdk().ShowBanner("Banner_Android");  // asked before the unit is loaded
    Seconds(0.2f);
    EXPECT_FALSE(Sdk().BannerVisible());
    Sdk().Load("Banner_Android", &rec);
    Seconds(0.5f);
    EXPECT_TRUE(Sdk().BannerVisible());
    // The pointer stays good across the scene change below, because the advertising screens are
    // kept when a scene is replaced.
    SceneObject* banner = Sdk().ScreenRoot()->FindChild("Banner");
    EXPECT_TRUE(banner->ActiveInHierarchy());
    ScreenRect r = banner->GetComponent<RectLayout>()->Rect();
    // The screen is 1280 by 720 and y grows upwards, so the right and upper edges of the banner
    // must meet those numbers.
    EXPECT_FLOAT_EQ(r.x + r.width, 1280);  // the top right corner
    EXPECT_FLOAT_EQ(r.y + r.height, 720);

    // Across a scene change, hidden, and back without another load.
    ASSERT_TRUE(engine().Scenes().LoadFromText("Next", R"J({"objects": []})J", "Next.json"));
    Frame();
    EXPECT_TRUE(banner->ActiveInHierarchy());
    Sdk().HideBanner();
    Frame();
    EXPECT_FALSE(banner->ActiveInHierarchy());
    // Hiding switches the object off and leaves the unit loaded, which is why the second
    // ShowBanner works with the request count still at 1.
    EXPECT_EQ(Sdk().UnitState("Banner_Android"), AdUnitState::Ready);
    Sdk().ShowBanner("Banner_Android");
    Frame();
    EXPECT_TRUE(banner->ActiveInHierarchy());
    EXPECT_EQ(Sdk().LoadRequests("Banner_Android"), 1);
}

TEST_F(LocalAdsTest, CallbacksForAListenerThatIsGoneAreDropped) {
    Ready(true, {"Rewarded_Android"});
    // Held by a pointer so that the listener can be destroyed in the middle of the test, while its
    // callbacks are still waiting.
    auto gone = std::make_unique<Recorder>();
    Sdk().Show("Rewarded_Android", gone.get());
    // The show has just used up the loaded unit, so this starts a real load that runs behind the
    // video.
    Sdk().Load("Rewarded_Android", gone.get());
    // No frame has run yet, so not even the start has been delivered. The service must notice that
    // the listener is gone, since calling it would touch freed memory, and still carry the show
    // and the load to their ends.
    gone.reset();
    Seconds(4);  // start, load and completion all fall on nobody
    EXPECT_EQ(Sdk().Showing(), "");
    EXPECT_EQ(Sdk().UnitState("Rewarded_Android"), AdUnitState::Ready);
}

}  // namespace
}  // namespace engine
