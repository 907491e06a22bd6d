// AdSdk: the advertising SDK as the game sees it: initialise with a game
// identifier, load units, show them, and a banner. An EngineService owned by
// the Engine; on a phone a network's SDK sits behind it, here the local house
// service (local_ad_service.h). Every listener callback arrives later on the
// frame loop (in the service's FrameBegin), never inside the call that asked.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/engine.h"

namespace engine {

// Why initialisation failed.
enum class AdInitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
// Why a unit could not be loaded.
enum class AdLoadError { Unknown, Initialize, Internal, InvalidArgument, NoFill, Timeout };
// Why a unit could not be shown.
enum class AdShowError { Unknown, NotInitialized, NotReady, VideoPlayerError, InvalidArgument, NoConnection,
                         AlreadyShowing, InternalError };
// How a shown advertisement ended: skipped by the player, watched to the end,
// or the SDK cannot tell.
enum class AdShowCompletion { Skipped, Completed, Unknown };
enum class BannerPosition { TopLeft, TopCenter, TopRight, BottomLeft, BottomCenter, BottomRight, Center };

// The names used in log lines ("InternalError", "Completed", "TopRight").
std::string_view AdErrorName(AdInitializationError e);
std::string_view AdErrorName(AdLoadError e);
std::string_view AdErrorName(AdShowError e);
std::string_view AdCompletionName(AdShowCompletion c);
std::string_view BannerPositionName(BannerPosition p);

// Base of the three listener interfaces. A listener may go away while the SDK
// still holds callbacks for it (a scene ends in the middle of a video): the
// SDK keeps a watch on it and drops whatever is addressed to a listener that
// is gone. Copies get a watch of their own.
class AdListener {
public:
    AdListener() = default;
    AdListener(const AdListener&) : AdListener() {}
    AdListener& operator=(const AdListener&) { return *this; }
    virtual ~AdListener() = default;

    // Expires when this listener is destroyed.
    std::weak_ptr<const void> Watch() const { return life_; }

private:
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

class AdInitializationListener : public virtual AdListener {
public:
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(AdInitializationError error, const std::string& message) = 0;
};

class AdLoadListener : public virtual AdListener {
public:
    virtual void OnAdsAdLoaded(const std::string& placementId) = 0;
    virtual void OnAdsFailedToLoad(const std::string& placementId, AdLoadError error, const std::string& message) = 0;
};

class AdShowListener : public virtual AdListener {
public:
    virtual void OnAdsShowFailure(const std::string& placementId, AdShowError error, const std::string& message) = 0;
    virtual void OnAdsShowStart(const std::string& placementId) = 0;
    virtual void OnAdsShowClick(const std::string& placementId) = 0;
    virtual void OnAdsShowComplete(const std::string& placementId, AdShowCompletion state) = 0;
};

class AdSdk : public EngineService {
public:
    // The engine's SDK: the one added to it, else a LocalAdService added now.
    static AdSdk& Of(Engine& engine);
    // The SDK of the running engine, cached per engine on first use: add
    // another SDK to an engine before anything asks for this one.
    static AdSdk& Get();

    // Starts the SDK. The listener (may be null) hears the outcome once.
    virtual void Initialize(const std::string& gameId, bool testMode, AdInitializationListener* listener) = 0;
    // Fetches a unit so that it can be shown; the listener (may be null)
    // hears whether it is ready.
    virtual void Load(const std::string& unitId, AdLoadListener* listener) = 0;
    // Shows a loaded full-screen unit; the listener (may be null) hears the
    // start, clicks and the end, or why it could not be shown.
    virtual void Show(const std::string& unitId, AdShowListener* listener) = 0;
    void Show(const std::string& unitId) { Show(unitId, nullptr); }
    virtual void SetBannerPosition(BannerPosition position) = 0;
    // Shows the banner of this unit (it appears once the unit is loaded).
    virtual void ShowBanner(const std::string& unitId) = 0;
    // Hides the banner; it stays loaded and can be shown again.
    virtual void HideBanner() = 0;
    virtual bool IsInitialized() const = 0;
};

}  // namespace engine
