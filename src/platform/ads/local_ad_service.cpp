#include "platform/ads/local_ad_service.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/ads/house_ad_screens.h"

namespace engine {
namespace {

// Due times are sums of float frame times: a callback is due when the clock
// is within this of it.
constexpr double kDueTolerance = 1e-6;

struct FaultEntry {
    std::string_view name;
    AdFault fault;
};
constexpr FaultEntry kFaults[] = {
    {"none", AdFault::None},
    {"init-failure", AdFault::InitializationFailure},
    {"load-failure", AdFault::LoadFailure},
    {"show-failure", AdFault::ShowFailure},
    {"skip", AdFault::Skip},
    {"unknown-completion", AdFault::UnknownCompletion},
};

}  // namespace

namespace ads {

LocalAdSettings& DefaultSettings() {
    static LocalAdSettings settings;
    return settings;
}

std::optional<AdFault> ParseFault(std::string_view kind) {
    for (const FaultEntry& f : kFaults)
        if (f.name == kind) return f.fault;
    return std::nullopt;
}

void SetFault(AdFault fault) {
    DefaultSettings().fault = fault;
    if (Engine* e = Engine::Current())
        if (auto* local = e->GetService<LocalAdService>()) local->settings.fault = fault;
}

bool SetFault(std::string_view kind) {
    const std::optional<AdFault> fault = ParseFault(kind);
    if (fault) SetFault(*fault);
    return fault.has_value();
}

std::string_view FaultName(AdFault fault) {
    for (const FaultEntry& f : kFaults)
        if (f.fault == fault) return f.name;
    return "none";
}

std::string_view FaultNames() { return "none, init-failure, load-failure, show-failure, skip, unknown-completion"; }

}  // namespace ads

LocalAdService::LocalAdService(Engine& engine, LocalAdSettings s) : settings(std::move(s)), engine_(engine) {}

LocalAdService::~LocalAdService() = default;

LocalAdService& LocalAdService::Of(Engine& engine) {
    if (auto* local = engine.GetService<LocalAdService>()) return *local;
    return engine.AddService(std::make_unique<LocalAdService>(engine));
}

double LocalAdService::Now() const { return engine_.Time().unscaledTime; }

const AdUnit* LocalAdService::FindUnit(std::string_view unitId) const {
    for (const AdUnit& u : settings.units)
        if (u.id == unitId) return &u;
    return nullptr;
}

void LocalAdService::Post(double delay, std::function<void()> call) {
    pending_.push_back({Now() + std::max(0.0, delay), nextOrder_++, std::move(call)});
}

// ---- initialisation ----

void LocalAdService::Initialize(const std::string& gameId, bool testMode, AdInitializationListener* listener) {
    ++initializeRequests_;
    Watched<AdInitializationListener> who(listener);
    if (state_ == AdSdkState::Ready) {  // already running: the listener just hears so
        Post(0, [who] {
            if (auto* l = who.Get()) l->OnInitializationComplete();
        });
        return;
    }
    gameId_ = gameId;
    testMode_ = testMode;
    state_ = AdSdkState::Initializing;
    const bool fault = settings.fault == AdFault::InitializationFailure;
    Post(settings.initializationLatency, [this, who, fault] {
        if (fault || gameId_.empty()) {
            state_ = AdSdkState::Failed;
            const auto error = fault ? AdInitializationError::InternalError : AdInitializationError::InvalidArgument;
            const char* message = fault ? "the advertising service could not be started"
                                        : "the game identifier is empty";
            if (auto* l = who.Get()) l->OnInitializationFailed(error, message);
            return;
        }
        state_ = AdSdkState::Ready;
        if (auto* l = who.Get()) l->OnInitializationComplete();
    });
}

// ---- loading ----

AdUnitState LocalAdService::UnitState(std::string_view unitId) const {
    auto it = units_.find(std::string(unitId));
    return it == units_.end() ? AdUnitState::NotLoaded : it->second.state;
}

int LocalAdService::LoadRequests(std::string_view unitId) const {
    auto it = units_.find(std::string(unitId));
    return it == units_.end() ? 0 : it->second.loadRequests;
}

void LocalAdService::Load(const std::string& unitId, AdLoadListener* listener) {
    Watched<AdLoadListener> who(listener);
    auto fail = [&](AdLoadError error, std::string message, double delay) {
        Post(delay, [who, unitId, error, message = std::move(message)] {
            if (auto* l = who.Get()) l->OnAdsFailedToLoad(unitId, error, message);
        });
    };
    if (state_ != AdSdkState::Ready) return fail(AdLoadError::Initialize, "the advertising service is not initialised", 0);
    if (!FindUnit(unitId)) return fail(AdLoadError::InvalidArgument, "no unit named '" + unitId + "'", 0);
    UnitRecord& unit = Record(unitId);
    ++unit.loadRequests;
    if (settings.fault == AdFault::LoadFailure)
        return fail(AdLoadError::NoFill, "no advertisement to serve for '" + unitId + "'", settings.loadLatency);
    if (unit.state == AdUnitState::NotLoaded) unit.state = AdUnitState::Loading;
    Post(settings.loadLatency, [this, who, unitId] {
        Record(unitId).state = AdUnitState::Ready;
        if (auto* l = who.Get()) l->OnAdsAdLoaded(unitId);
    });
}

void LocalAdService::Precache(const std::string& unitId) {
    UnitRecord& unit = Record(unitId);
    if (unit.state != AdUnitState::NotLoaded || settings.fault == AdFault::LoadFailure) return;
    unit.state = AdUnitState::Loading;
    Post(settings.loadLatency, [this, unitId] {
        UnitRecord& u = Record(unitId);
        if (u.state == AdUnitState::Loading) u.state = AdUnitState::Ready;
    });
}

// ---- showing ----

void LocalAdService::FailShow(const std::string& unitId, AdShowListener* listener, AdShowError error,
                              std::string message) {
    Watched<AdShowListener> who(listener);
    Post(0, [who, unitId, error, message = std::move(message)] {
        if (auto* l = who.Get()) l->OnAdsShowFailure(unitId, error, message);
    });
}

void LocalAdService::Show(const std::string& unitId, AdShowListener* listener) {
    if (state_ != AdSdkState::Ready)
        return FailShow(unitId, listener, AdShowError::NotInitialized, "the advertising service is not initialised");
    const AdUnit* unit = FindUnit(unitId);
    if (!unit) return FailShow(unitId, listener, AdShowError::InvalidArgument, "no unit named '" + unitId + "'");
    if (unit->kind == AdUnitKind::Banner)
        return FailShow(unitId, listener, AdShowError::InvalidArgument, "'" + unitId + "' is a banner");
    if (showing_)
        return FailShow(unitId, listener, AdShowError::AlreadyShowing, "'" + showing_->unitId + "' is on screen");
    UnitRecord& record = Record(unitId);
    if (record.state != AdUnitState::Ready)
        return FailShow(unitId, listener, AdShowError::NotReady, "'" + unitId + "' is not loaded");
    if (settings.fault == AdFault::ShowFailure)
        return FailShow(unitId, listener, AdShowError::VideoPlayerError, "the video could not be played");

    record.state = AdUnitState::NotLoaded;  // a unit is good for one show
    showing_ = ShowRecord{unitId, unit->kind, Watched<AdShowListener>(listener), Now(), engine_.Time().frameCount};
    if (unit->kind == AdUnitKind::Interstitial) {
        Screens().OpenInterstitial(testMode_);
    } else {
        Screens().OpenRewarded(testMode_);
    }
    Watched<AdShowListener> who = showing_->listener;
    Post(0, [who, unitId] {
        if (auto* l = who.Get()) l->OnAdsShowStart(unitId);
    });
    AdvanceShow(Now());  // the countdown shows from the first frame
}

AdShowCompletion LocalAdService::WatchedToTheEnd() const {
    return settings.fault == AdFault::UnknownCompletion ? AdShowCompletion::Unknown : AdShowCompletion::Completed;
}

void LocalAdService::EndShow(AdShowCompletion state) {
    if (!showing_) return;
    ShowRecord shown = std::move(*showing_);
    showing_.reset();
    Screens().CloseFullScreen();
    Post(0, [who = shown.listener, unitId = shown.unitId, state] {
        if (auto* l = who.Get()) l->OnAdsShowComplete(unitId, state);
    });
    Precache(shown.unitId);
}

void LocalAdService::AdvanceShow(double now) {
    if (!showing_) return;
    const ShowRecord& s = *showing_;
    if (settings.fault == AdFault::Skip && engine_.Time().frameCount > s.startedFrame)
        return EndShow(AdShowCompletion::Skipped);
    const double elapsed = now - s.startedAt;
    if (s.kind == AdUnitKind::Interstitial) {
        if (elapsed + kDueTolerance >= settings.interstitialCloseDelay) Screens().ShowCloseButton();
        return;
    }
    const double length = testMode_ ? settings.rewardedTestLength : settings.rewardedLength;
    if (elapsed + kDueTolerance >= length) return EndShow(WatchedToTheEnd());
    Screens().SetCountdown(int(std::ceil(length - elapsed - kDueTolerance)));
}

// ---- banner ----

void LocalAdService::ShowBanner(const std::string& unitId) {
    bannerUnit_ = unitId;
    bannerWanted_ = true;
}

bool LocalAdService::BannerVisible() const {
    if (!bannerWanted_ || state_ != AdSdkState::Ready) return false;
    const AdUnit* unit = FindUnit(bannerUnit_);
    return unit && unit->kind == AdUnitKind::Banner && UnitState(bannerUnit_) == AdUnitState::Ready;
}

// ---- the frame ----

HouseAdScreens& LocalAdService::Screens() {
    if (!screens_) {
        HouseAdScreens::Actions actions;
        actions.close = [this] {
            if (showing_ && showing_->kind == AdUnitKind::Interstitial) EndShow(WatchedToTheEnd());
        };
        actions.skip = [this] {
            if (showing_ && showing_->kind == AdUnitKind::Rewarded) EndShow(AdShowCompletion::Skipped);
        };
        actions.click = [this] {
            if (!showing_) return;
            Post(0, [who = showing_->listener, unitId = showing_->unitId] {
                if (auto* l = who.Get()) l->OnAdsShowClick(unitId);
            });
        };
        screens_ = std::make_unique<HouseAdScreens>(engine_, std::move(actions));
    }
    return *screens_;
}

void LocalAdService::FrameBegin() {
    const double now = Now();
    AdvanceShow(now);
    DeliverDue(now);
    // The banner follows what was asked and what is loaded, as of the
    // callbacks just delivered; nothing is built until a banner is wanted.
    const bool banner = BannerVisible();
    if (banner || (screens_ && screens_->BannerShown())) Screens().SetBanner(banner, bannerPosition_, testMode_);
}

void LocalAdService::DeliverDue(double now) {
    if (pending_.empty()) return;
    // Callbacks may post more: those wait for a later frame.
    dueBuffer_.clear();
    auto notDue = std::stable_partition(pending_.begin(), pending_.end(),
                                        [now](const Pending& p) { return p.due > now + kDueTolerance; });
    std::move(notDue, pending_.end(), std::back_inserter(dueBuffer_));
    pending_.erase(notDue, pending_.end());
    std::sort(dueBuffer_.begin(), dueBuffer_.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    std::vector<Pending> due = std::move(dueBuffer_);
    dueBuffer_.clear();
    for (Pending& p : due) p.call();
    // Keep the buffer's memory for the next frame.
    due.clear();
    dueBuffer_ = std::move(due);
}

Button* LocalAdService::SkipButton() const { return screens_ ? screens_->Skip() : nullptr; }
Button* LocalAdService::CloseButton() const { return screens_ ? screens_->Close() : nullptr; }
Button* LocalAdService::AdBody() const { return screens_ ? screens_->Body() : nullptr; }
SceneObject* LocalAdService::ScreenRoot() const { return screens_ ? screens_->Root() : nullptr; }

}  // namespace engine
