#include "ads/practice_mode_ads.h"

#include "ads/ads_system.h"
#include "localization/localization_controller.h"
#include "platform/input/virtual_input.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/ui_text.h"

namespace {

// Seconds: the warning comes 250 s into each round, the interstitial 3 s
// after it, and the next round starts one frame later.
constexpr float kRound = 250;
constexpr float kWarningToAd = 3;
constexpr float kWarningTime = 2.5f;

}  // namespace

void PracticeModeADS::OnStart() {
    engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    if (!store.HasKey("Difficulty") || store.GetString("Difficulty") != "Practice") return;
    StartRoutine(PracticeLoop());
    if (ADS_System* ads = ADS_System::_instance.Get()) {
        ads->OnShow_Banner();
        showedBanner_ = true;
    }
}

void PracticeModeADS::OnDestroy() {
    if (!showedBanner_) return;
    if (ADS_System* ads = ADS_System::_instance.Get()) ads->OnHide_Banner();
}

engine::Routine PracticeModeADS::PracticeLoop() {
    engine::VirtualInput& input = engine::VirtualInput::Get();
    for (;;) {
        co_await engine::WaitSeconds{kRound};
        // Never over a paused game (the settings panel up, the player dead,
        // another advertisement on screen): the round waits for play, and its
        // warning comes then, 3 s before the interstitial as always. In play
        // nothing changes: 250 s, then 3 s.
        for (;;) {
            while (input.GamePaused()) co_await engine::NextFrame{};
            StartRoutine(Warning());
            co_await engine::WaitSeconds{kWarningToAd};
            if (!input.GamePaused()) break;
        }
        if (ADS_System* ads = ADS_System::_instance.Get()) ads->OnShow_Interstitial();
        co_await engine::NextFrame{};
    }
}

engine::Routine PracticeModeADS::Warning() {
    if (engine::UiText* text = feedBackText.Get())
        text->SetText(LocalizationController::Text({"GamePlayScenes", "Monetization", "PracticeMode_ad"}));
    co_await engine::WaitSeconds{kWarningTime};
    if (engine::UiText* text = feedBackText.Get()) text->SetText("");
}
