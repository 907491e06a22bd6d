// LocalAdService: the advertising SDK of this build, working offline. It
// serves house advertisements packed with the game: a banner strip, a
// full-screen interstitial whose close button appears after 5 s, and a
// rewarded video with a countdown and a skip button that counts as watched
// after 15 s (3 s in test mode). The screens are interface objects it creates
// on first need and keeps across scenes; while one is up it takes the
// player's pointer input. An EngineService owned by the Engine; its
// FrameBegin advances the screens and delivers the listeners' callbacks.
//
// Like networks that pre-cache, a unit that has been shown is fetched again
// by the service itself (without telling any listener), so later shows of
// the same unit keep working whatever the game loads.
//
// Timings run on unscaled time: an advertisement over a paused game still
// ends. Latencies and faults are settings, for tests and --ads-fault.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ads/ad_sdk.h"

namespace engine {

class Button;
class HouseAdScreens;

// A fault the local service plays on purpose.
//   InitializationFailure  every Initialize fails (InternalError)
//   LoadFailure            every load fails (NoFill), pre-caching too
//   ShowFailure            every show of a ready unit fails (VideoPlayerError)
//   Skip                   a shown advertisement ends as skipped on the frame
//                          after it started
//   UnknownCompletion      an advertisement that would end as completed ends
//                          in the unknown state
enum class AdFault { None, InitializationFailure, LoadFailure, ShowFailure, Skip, UnknownCompletion };

enum class AdUnitKind { Banner, Interstitial, Rewarded };

struct AdUnit {
    std::string id;
    AdUnitKind kind = AdUnitKind::Banner;
};

struct LocalAdSettings {
    // Seconds (unscaled) from Initialize, and from Load, to the outcome;
    // 0 gives it on the next frame. Long values only delay the game's loads.
    float initializationLatency = 0.25f;
    float loadLatency = 0.5f;
    // Seconds before the interstitial's close button appears.
    float interstitialCloseDelay = 5;
    // Seconds a rewarded video runs before it counts as watched; test mode
    // runs the short one.
    float rewardedLength = 15;
    float rewardedTestLength = 3;
    AdFault fault = AdFault::None;
    // The units this game has at the network (a real SDK learns them from
    // the network's dashboard). Loading or showing any other id fails.
    std::vector<AdUnit> units = {
        {"Banner_Android", AdUnitKind::Banner},     {"Interstitial_Android", AdUnitKind::Interstitial},
        {"Rewarded_Android", AdUnitKind::Rewarded}, {"Banner_iOS", AdUnitKind::Banner},
        {"Interstitial_iOS", AdUnitKind::Interstitial}, {"Rewarded_iOS", AdUnitKind::Rewarded},
    };
};

namespace ads {

// The settings every LocalAdService starts with (process-wide).
LocalAdSettings& DefaultSettings();
// Sets the fault by name ("none", "init-failure", "load-failure",
// "show-failure", "skip", "unknown-completion"), for the services made from
// now on and for the running engine's local service. An unknown name changes
// nothing and gives false.
bool SetFault(std::string_view kind);
void SetFault(AdFault fault);
// The fault of one of the names above; nullopt for any other text.
std::optional<AdFault> ParseFault(std::string_view kind);
std::string_view FaultName(AdFault fault);
// Every name SetFault accepts, separated by ", " (for usage texts).
std::string_view FaultNames();

}  // namespace ads

enum class AdSdkState { NotInitialized, Initializing, Ready, Failed };
enum class AdUnitState { NotLoaded, Loading, Ready };

namespace local_ads {
// A listener pointer with its watch: empty once the listener is gone. At
// namespace scope, not nested in LocalAdService: nested there, clang 14 left
// Get() and the move assignment of Watched<AdShowListener> (ShowRecord's
// member) undefined, and the fuzz build's links failed.
template <class L> struct Watched {
    L* listener = nullptr;
    std::weak_ptr<const void> watch;
    Watched() = default;
    explicit Watched(L* l) : listener(l), watch(l ? l->Watch() : std::weak_ptr<const void>()) {}
    L* Get() const { return listener && !watch.expired() ? listener : nullptr; }
};
}  // namespace local_ads

class LocalAdService final : public AdSdk {
public:
    explicit LocalAdService(Engine& engine, LocalAdSettings settings = ads::DefaultSettings());
    ~LocalAdService() override;

    // The engine's local service, added to it when it has none.
    static LocalAdService& Of(Engine& engine);

    // Read at every call and every frame: changes take effect at once.
    LocalAdSettings settings;

    using AdSdk::Show;
    void Initialize(const std::string& gameId, bool testMode, AdInitializationListener* listener) override;
    void Load(const std::string& unitId, AdLoadListener* listener) override;
    void Show(const std::string& unitId, AdShowListener* listener) override;
    void SetBannerPosition(BannerPosition position) override { bannerPosition_ = position; }
    void ShowBanner(const std::string& unitId) override;
    void HideBanner() override { bannerWanted_ = false; }
    bool IsInitialized() const override { return state_ == AdSdkState::Ready; }

    // What the service is doing (tests, diagnostics).
    AdSdkState State() const { return state_; }
    const std::string& GameId() const { return gameId_; }
    bool TestMode() const { return testMode_; }
    AdUnitState UnitState(std::string_view unitId) const;
    int InitializeRequests() const { return initializeRequests_; }
    // The Load calls made for a unit (pre-caching by the service not counted).
    int LoadRequests(std::string_view unitId) const;
    // The full-screen unit on screen; "" when none.
    const std::string& Showing() const { return showing_ ? showing_->unitId : none_; }
    bool BannerVisible() const;
    BannerPosition GetBannerPosition() const { return bannerPosition_; }

    // The screens' controls, for the pointer and for tests; null while their
    // screen is down (and the close button before its delay has passed).
    Button* SkipButton() const;
    Button* CloseButton() const;
    // The advertisement itself: a press on it is a click.
    Button* AdBody() const;
    // The root of the screens (null before the first need).
    SceneObject* ScreenRoot() const;

    void FrameBegin() override;

private:
    template <class L> using Watched = local_ads::Watched<L>;
    struct UnitRecord {
        AdUnitState state = AdUnitState::NotLoaded;
        int loadRequests = 0;
    };
    struct ShowRecord {
        std::string unitId;
        AdUnitKind kind = AdUnitKind::Interstitial;
        Watched<AdShowListener> listener;
        double startedAt = 0;           // unscaled s
        std::int64_t startedFrame = 0;  // the frame of the Show call
    };
    struct Pending {
        double due = 0;  // unscaled s
        std::uint64_t order = 0;
        std::function<void()> call;
    };

    double Now() const;
    const AdUnit* FindUnit(std::string_view unitId) const;
    UnitRecord& Record(const std::string& unitId) { return units_[unitId]; }
    void Post(double delay, std::function<void()> call);
    void FailShow(const std::string& unitId, AdShowListener* listener, AdShowError error, std::string message);
    // The show on screen ends: screens down, the listener told, the unit
    // fetched again.
    void EndShow(AdShowCompletion state);
    // How an advertisement watched to the end ends under the current fault.
    AdShowCompletion WatchedToTheEnd() const;
    void Precache(const std::string& unitId);
    void AdvanceShow(double now);
    void DeliverDue(double now);
    HouseAdScreens& Screens();

    Engine& engine_;
    AdSdkState state_ = AdSdkState::NotInitialized;
    std::string gameId_;
    bool testMode_ = false;
    int initializeRequests_ = 0;
    std::unordered_map<std::string, UnitRecord> units_;
    std::optional<ShowRecord> showing_;
    std::string bannerUnit_;
    bool bannerWanted_ = false;
    BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
    std::vector<Pending> pending_;
    std::vector<Pending> dueBuffer_;
    std::uint64_t nextOrder_ = 0;
    std::unique_ptr<HouseAdScreens> screens_;
    static inline const std::string none_{};
};

}  // namespace engine
