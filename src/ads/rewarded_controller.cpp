#include "ads/rewarded_controller.h"

#include "ads/ads_system.h"
#include "life/player_life_controller.h"
#include "localization/localization_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/waypoint_marker.h"
#include "player/modules/stamina_module.h"
#include "weapons/weapon_manager.h"

namespace {

// Seconds.
constexpr float kTrackerTime = 120;
constexpr float kDoubleStaminaTime = 60;
constexpr float kMessageTime = 2.5f;

void SetInteractable(const engine::Ref<engine::Button>& button, bool on) {
    if (engine::Button* b = button.Get()) b->SetInteractable(on);
}

void SetMarker(const engine::Ref<engine::WaypointMarker>& marker, bool on) {
    if (engine::WaypointMarker* m = marker.Get()) m->SetEnabled(on);
}

}  // namespace

// ---- the buttons ----

void RewardedController::AskForVideo(void (RewardedController::*reward)()) {
    // Nothing changes until the video completes: the button stays usable.
    if (ADS_System* ads = ADS_System::_instance.Get()) ads->OnShow_RewardVideo(engine::Bind(this, reward));
}

void RewardedController::CallRadarADS() { AskForVideo(&RewardedController::ShowRadar); }
void RewardedController::CallDoubleStamina() { AskForVideo(&RewardedController::OnDoubleStamina); }
void RewardedController::CallFlashLight() { AskForVideo(&RewardedController::OnFlashLight); }
void RewardedController::CallMedkitADS() { AskForVideo(&RewardedController::OnRegenerateLife); }
void RewardedController::CallBulletADS() { AskForVideo(&RewardedController::OnReloadADS); }

void RewardedController::ShowFeedBackText_ADS(std::string feedBack) { StartRoutine(Message(std::move(feedBack))); }

// ---- the rewards ----

void RewardedController::ShowRadar() {
    SetMarker(wayPointIndicator, true);
    SetInteractable(radarButton, false);
    ShowFeedBackText_ADS("GorvaneTracking_Description");
    StartRoutine(RadarTimer());
}

void RewardedController::OnDoubleStamina() {
    if (Kestrum::Modules::StaminaModule* m = staminaModule.Get()) {
        m->SetStamina(1);
        m->DecayRate = powerUp_DecayRate;
        m->RecoveryRate = powerUp_RecoveryRate;
    }
    SetInteractable(stamina_Reward_Button, false);
    ShowFeedBackText_ADS("DoubleStamina_Description");
    StartRoutine(StaminaTimer());
}

void RewardedController::OnFlashLight() {
    if (engine::SceneObject* light = flashLight.Get()) light->SetActive(true);
    SetInteractable(flashLightButton, false);
}

void RewardedController::OnRegenerateLife() {
    if (PlayerLifeController* life = PlayerLifeController::_instance.Get()) life->Reward_RestoreLife();
}

void RewardedController::OnReloadADS() {
    if (WeaponManager* weapons = WeaponManager::_instance.Get()) weapons->ReloadADS();
}

// ---- timed routines ----

// Each message clears the line when its own time is up, even if a later
// message is showing by then.
engine::Routine RewardedController::Message(std::string key) {
    if (engine::UiText* text = feedBackText.Get())
        text->SetText(LocalizationController::Text({"GamePlayScenes", "Monetization", "PowerUps", key}));
    co_await engine::WaitSeconds{kMessageTime};
    if (engine::UiText* text = feedBackText.Get()) text->SetText("");
}

engine::Routine RewardedController::RadarTimer() {
    co_await engine::WaitSeconds{kTrackerTime};
    SetInteractable(radarButton, true);
    SetMarker(wayPointIndicator, false);
}

// The normal rates come back whatever the module's rates were before.
engine::Routine RewardedController::StaminaTimer() {
    co_await engine::WaitSeconds{kDoubleStaminaTime};
    SetInteractable(stamina_Reward_Button, true);
    if (Kestrum::Modules::StaminaModule* m = staminaModule.Get()) {
        m->DecayRate = normal_DecayRate;
        m->RecoveryRate = normal_RecoveryRate;
    }
}
