// HouseAdScreens: the interface objects of the local advertising service: a
// canvas above every other one, kept across scenes, with the banner strip,
// the interstitial and the rewarded video. Owned by the LocalAdService,
// which opens, updates and closes them; the renderer draws them and the
// pointer reaches their buttons like any other interface. Built on first
// need and built again if something destroyed them.
#pragma once

#include <functional>
#include <string>

#include "platform/ads/ad_sdk.h"
#include "platform/scene/handle.h"

namespace engine {

class Button;
class UiText;

class HouseAdScreens {
public:
    // Canvas order of the screens: above the game's own interface.
    static constexpr int kSortingOrder = 30000;

    struct Actions {
        std::function<void()> close;  // the interstitial's close button
        std::function<void()> skip;   // the rewarded video's skip button
        std::function<void()> click;  // a press on the advertisement itself
    };

    HouseAdScreens(Engine& engine, Actions actions) : engine_(engine), actions_(std::move(actions)) {}
    HouseAdScreens(const HouseAdScreens&) = delete;
    HouseAdScreens& operator=(const HouseAdScreens&) = delete;

    void SetBanner(bool visible, BannerPosition position, bool testMode);
    void OpenInterstitial(bool testMode);
    void OpenRewarded(bool testMode);
    void ShowCloseButton();
    // Whole seconds left before the reward, as the countdown shows them.
    void SetCountdown(int seconds);
    // Takes the interstitial and the rewarded video down (not the banner).
    void CloseFullScreen();

    SceneObject* Root() const { return root_.Get(); }
    bool BannerShown() const;
    // Null while their screen (or the close button) is not shown.
    Button* Close() const;
    Button* Skip() const;
    Button* Body() const;
    UiText* Countdown() const;

private:
    void Build();
    void Ensure() {
        if (!root_) Build();
    }

    Engine& engine_;
    Actions actions_;
    Ref<SceneObject> root_;
    Ref<SceneObject> banner_;
    Ref<SceneObject> interstitial_;
    Ref<SceneObject> rewarded_;
    Ref<SceneObject> close_;
    Ref<UiText> bannerText_;
    Ref<UiText> interstitialNote_;
    Ref<UiText> rewardedNote_;
    Ref<UiText> countdown_;
    int countdownShown_ = -1;
};

}  // namespace engine
