// ADS_System: the game's one door to the advertising SDK. A single instance
// that lives for the whole run: the first one created registers in _instance
// and is kept across scenes; copies in scenes entered later remove
// themselves. It starts the SDK with the identifier of the platform's build,
// loads one banner, one interstitial and one rewarded video, and shows them
// for the rest of the game. The SDK calls its listener operations on the
// frame loop.
//
// While an interstitial or a rewarded video covers the screen the game is
// paused (through the scene's GameController, when it was not paused
// already) and it resumes when the last of them ends, whatever the outcome.
//
// A reward runs only when the SDK reports the rewarded unit watched to the
// end. It is a callback bound to the component that asked (engine::Bind), so
// a reward for a scene that has ended does nothing.
#pragma once

#include <string>

#include "platform/ads/ad_sdk.h"
#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

class GameController;

class ADS_System : public engine::Component,
                   public engine::AdInitializationListener,
                   public engine::AdLoadListener,
                   public engine::AdShowListener {
public:
    // The game identifiers; a scene that leaves them empty gets those of
    // content/ads.json.
    std::string _androidGameId;
    std::string _iOSGameId;
    bool _testMode = true;
    std::string _gameId;  // chosen at creation
    std::string banner_androidAdUnitId = "Banner_Android";
    std::string banner_iOsAdUnitId = "Banner_iOS";
    std::string banner_adUnitId;  // chosen at creation
    std::string interstitial_androidAdUnitId = "Interstitial_Android";
    std::string interstitial_iOsAdUnitId = "Interstitial_iOS";
    std::string interstitial_adUnitId;  // chosen at creation
    std::string rewarded_androidAdUnitId = "Rewarded_Android";
    std::string rewarded_iOsAdUnitId = "Rewarded_iOS";
    std::string rewarded_adUnitId;  // chosen at creation
    // The reward of the rewarded video being shown; empty for none.
    engine::Callback currentCallback;
    static inline engine::Ref<ADS_System> _instance{};

    // For the game.
    void OnShow_Banner();
    void OnHide_Banner();
    void OnShow_Interstitial();
    // Whether a full-screen advertisement (an interstitial or a rewarded
    // video) covers the screen now: the game's own pause key waits for it.
    bool FullScreenShowing() const { return fullScreenShows_ > 0; }
    void OnShow_RewardVideo(engine::Callback callback);
    void OnShow_RewardVideo_NoWard();

    // Listener operations (the SDK calls them).
    void OnInitializationComplete() override;
    void OnInitializationFailed(engine::AdInitializationError error, const std::string& message) override;
    void OnAdsAdLoaded(const std::string& placementId) override;
    void OnAdsFailedToLoad(const std::string& placementId, engine::AdLoadError error,
                           const std::string& message) override;
    void OnAdsShowFailure(const std::string& placementId, engine::AdShowError error,
                          const std::string& message) override;
    void OnAdsShowStart(const std::string& placementId) override;
    void OnAdsShowClick(const std::string& placementId) override;
    void OnAdsShowComplete(const std::string& placementId, engine::AdShowCompletion showCompletionState) override;

    template <class V> void describe(V& v) {
        v.field("_androidGameId", _androidGameId);
        v.field("_iOSGameId", _iOSGameId);
        v.field("_testMode", _testMode);
        v.field("_gameId", _gameId);
        v.field("banner_androidAdUnitId", banner_androidAdUnitId);
        v.field("banner_iOsAdUnitId", banner_iOsAdUnitId);
        v.field("banner_adUnitId", banner_adUnitId);
        v.field("interstitial_androidAdUnitId", interstitial_androidAdUnitId);
        v.field("interstitial_iOsAdUnitId", interstitial_iOsAdUnitId);
        v.field("interstitial_adUnitId", interstitial_adUnitId);
        v.field("rewarded_androidAdUnitId", rewarded_androidAdUnitId);
        v.field("rewarded_iOsAdUnitId", rewarded_iOsAdUnitId);
        v.field("rewarded_adUnitId", rewarded_adUnitId);
        v.action("OnShow_Banner", &ADS_System::OnShow_Banner);
        v.action("OnHide_Banner", &ADS_System::OnHide_Banner);
        v.action("OnShow_Interstitial", &ADS_System::OnShow_Interstitial);
        v.action("OnShow_RewardVideo_NoWard", &ADS_System::OnShow_RewardVideo_NoWard);
    }

protected:
    void OnCreate() override;

private:
    void ChooseIds();
    // A full-screen show asked for, and one ended (shown to its end, skipped
    // or failed).
    void FullScreenShowStarts();
    void FullScreenShowEnds();
    engine::Routine LoadAds();

    int fullScreenShows_ = 0;                    // asked for and not ended yet
    engine::Ref<GameController> pausedForShow_;  // the game these shows paused
};
