#include "ads/ads_system.h"

#include "ads/ads_settings.h"
#include "game/game_controller.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/input/virtual_input.h"
#include "platform/scene/engine.h"

void ADS_System::OnCreate() {
    engine::Engine& e = engine::Engine::Get();
    if (_instance) {
        // A copy in a scene entered again. The engine cannot free an object
        // inside its own creation hook: deactivated now, it does nothing more
        // and is freed at the end of the frame.
        Object().SetActive(false);
        e.Destroy(&Object());
        return;
    }
    _instance = this;
    e.KeepAcrossScenes(&Object());
    ChooseIds();
    engine::AdSdk::Get().Initialize(_gameId, _testMode, this);
}

void ADS_System::ChooseIds() {
    if (_androidGameId.empty()) _androidGameId = AdsSettings::AndroidGameId();
    if (_iOSGameId.empty()) _iOSGameId = AdsSettings::IOSGameId();
    // Android's values on every platform that is not the iPhone.
    const bool iOS = engine::Application::CurrentPlatform() == engine::PlatformKind::IPhone;
    _gameId = iOS ? _iOSGameId : _androidGameId;
    banner_adUnitId = iOS ? banner_iOsAdUnitId : banner_androidAdUnitId;
    interstitial_adUnitId = iOS ? interstitial_iOsAdUnitId : interstitial_androidAdUnitId;
    rewarded_adUnitId = iOS ? rewarded_iOsAdUnitId : rewarded_androidAdUnitId;
}

void ADS_System::OnInitializationComplete() {
    engine::LogInfo("Ads initialization complete.");
    StartRoutine(LoadAds());
}

void ADS_System::OnInitializationFailed(engine::AdInitializationError error, const std::string& message) {
    engine::LogWarning("Ads Initialization Failed: ", engine::AdErrorName(error), " - ", message);
}

engine::Routine ADS_System::LoadAds() {
    co_await engine::WaitSeconds{2.0f};
    engine::AdSdk& sdk = engine::AdSdk::Get();
    sdk.Load(banner_adUnitId, this);
    sdk.Load(interstitial_adUnitId, this);
    sdk.Load(rewarded_adUnitId, this);
}

void ADS_System::OnShow_Banner() {
    engine::AdSdk& sdk = engine::AdSdk::Get();
    sdk.SetBannerPosition(engine::BannerPosition::TopRight);
    sdk.ShowBanner(banner_adUnitId);
}

void ADS_System::OnHide_Banner() { engine::AdSdk::Get().HideBanner(); }

void ADS_System::OnShow_Interstitial() {
    FullScreenShowStarts();
    engine::AdSdk::Get().Show(interstitial_adUnitId, this);
}

void ADS_System::OnShow_RewardVideo(engine::Callback callback) {
    currentCallback = std::move(callback);
    FullScreenShowStarts();
    engine::AdSdk::Get().Show(rewarded_adUnitId, this);
}

void ADS_System::OnShow_RewardVideo_NoWard() {
    currentCallback = nullptr;
    FullScreenShowStarts();
    engine::AdSdk::Get().Show(rewarded_adUnitId, this);
}

void ADS_System::FullScreenShowStarts() {
    ++fullScreenShows_;
    if (fullScreenShows_ > 1) return;
    // A game already paused (its settings panel is up) stays as it is.
    GameController* game = GameController::_instance.Get();
    if (!game || engine::VirtualInput::Get().GamePaused()) return;
    game->PauseGame();
    pausedForShow_ = game;
}

void ADS_System::FullScreenShowEnds() {
    if (fullScreenShows_ == 0 || --fullScreenShows_ > 0) return;
    // Only the game these shows paused (not the next scene's).
    if (GameController* game = pausedForShow_.Get()) game->UnPauseGame();
    pausedForShow_ = nullptr;
}

// Loads, starts and clicks change nothing: no log, no retry, no reward; a
// show that fails gives the game back.
void ADS_System::OnAdsAdLoaded(const std::string&) {}
void ADS_System::OnAdsFailedToLoad(const std::string&, engine::AdLoadError, const std::string&) {}
void ADS_System::OnAdsShowFailure(const std::string&, engine::AdShowError, const std::string&) { FullScreenShowEnds(); }
void ADS_System::OnAdsShowStart(const std::string&) {}
void ADS_System::OnAdsShowClick(const std::string&) {}

void ADS_System::OnAdsShowComplete(const std::string& placementId, engine::AdShowCompletion showCompletionState) {
    FullScreenShowEnds();
    if (placementId != rewarded_adUnitId) return;
    if (showCompletionState != engine::AdShowCompletion::Completed) return;  // a skipped video pays nothing
    engine::LogInfo("Ads Rewarded Ad Completed");
    // Called through a copy: a reward may ask for the next video, which
    // replaces currentCallback while it runs. It stays set afterwards.
    if (currentCallback) {
        engine::Callback reward = currentCallback;
        reward();
    }
    engine::AdSdk::Get().Load(rewarded_adUnitId, this);
}
