/*
 * Turns a button press into a reward once its video is done. A Call method finds its row by name
 * in the catalogue, and AskForVideo hands the advertising service a callback that runs the row's
 * reward on this controller. The tracker and double stamina switch their effect on, disable their
 * button and start a routine that undoes both after a wait. The catalogue is one static vector
 * shared by all controllers, while buttons and rates belong to each instance.
 */
#include "ads/rewarded_controller.h"

#include <stdexcept>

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

// A reference that yields null is skipped, so a reward still runs in a scene without that button.
void SetInteractable(const engine::Ref<engine::Button>& button, bool on) {
    if (engine::Button* b = button.Get()) b->SetInteractable(on);
}

void SetMarker(const engine::Ref<engine::WaypointMarker>& marker, bool on) {
    if (engine::WaypointMarker* m = marker.Get()) m->SetEnabled(on);
}

}  // namespace

// ---- the catalogue ----

std::vector<PowerUpKind>& RewardedController::Catalogue() {
    using C = RewardedController;
    // Built on the first call. The lambdas capture nothing, which lets them convert to the plain
    // function pointer a row stores.
    static std::vector<PowerUpKind> all = {
        {"Tracker", "powerup_tracker", [](C& c) { c.ShowRadar(); }, &C::radarButton},
        {"Double Stamina", "powerup_stamina", [](C& c) { c.OnDoubleStamina(); }, &C::stamina_Reward_Button},
        {"Flashlight", "powerup_flashlight", [](C& c) { c.OnFlashLight(); }, &C::flashLightButton},
        {"Full Heal", "powerup_heal", [](C& c) { c.OnRegenerateLife(); }, nullptr},
        {"Full Magazine", "powerup_magazine", [](C& c) { c.OnReloadADS(); }, nullptr},
    };
    return all;
}

// The span views the vector itself, so adding or removing a power-up can leave an earlier span
// dangling; the same goes for FindPowerUp's pointer.
std::span<const PowerUpKind> RewardedController::PowerUps() { return Catalogue(); }

const PowerUpKind* RewardedController::FindPowerUp(std::string_view name) {
    for (const PowerUpKind& p : Catalogue())
        if (p.name == name) return &p;
    return nullptr;
}

// Both checks come before push_back, so a throw leaves the catalogue unchanged. The row keeps
// views of its name and picture, whose characters must outlive it.
void RewardedController::AddPowerUp(const PowerUpKind& kind) {
    if (!kind.reward) throw std::invalid_argument(std::string(kind.name) + ": a power-up without a reward");
    if (FindPowerUp(kind.name)) throw std::invalid_argument(std::string(kind.name) + ": a power-up of that name exists");
    Catalogue().push_back(kind);
}

void RewardedController::RemovePowerUp(std::string_view name) {
    // An unknown name erases nothing. A built-in name matches too, and its Call method then finds
    // no row and does nothing.
    std::erase_if(Catalogue(), [name](const PowerUpKind& p) { return p.name == name; });
}

// ---- the buttons ----

void RewardedController::AskForVideo(const PowerUpKind& powerUp) {
    // Nothing changes until the video completes: the button stays usable.
    // The reward does nothing once this controller is gone (a scene change).
    if (ADS_System* ads = ADS_System::_instance.Get())
        ads->OnShow_RewardVideo([self = engine::Ref<RewardedController>(this), reward = powerUp.reward] {
            // The function pointer was copied from the row at the request, so the row may move or
            // go while the video plays.
            if (RewardedController* c = self.Get()) reward(*c);
        });
}

void RewardedController::AskForVideo(std::string_view name) {
    if (const PowerUpKind* powerUp = FindPowerUp(name)) AskForVideo(*powerUp);
}

// These strings must equal the catalogue names exactly, since a mismatch compiles but asks for no
// video.
void RewardedController::CallRadarADS() { AskForVideo("Tracker"); }
void RewardedController::CallDoubleStamina() { AskForVideo("Double Stamina"); }
void RewardedController::CallFlashLight() { AskForVideo("Flashlight"); }
void RewardedController::CallMedkitADS() { AskForVideo("Full Heal"); }
void RewardedController::CallBulletADS() { AskForVideo("Full Magazine"); }
void RewardedController::CallPowerUp(std::string name) { AskForVideo(name); }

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
        // With the default rates, a stamina of 1 lasts 20 s of steady drain (1 / 0.05) instead of
        // 10 s.
        m->DecayRate = powerUp_DecayRate;
        m->RecoveryRate = powerUp_RecoveryRate;
    }
    SetInteractable(stamina_Reward_Button, false);
    ShowFeedBackText_ADS("DoubleStamina_Description");
    StartRoutine(StaminaTimer());
}

void RewardedController::OnFlashLight() {
    if (engine::SceneObject* light = flashLight.Get()) light->SetActive(true);
    // No timer follows, so nothing here enables the button again.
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
    // The reference is looked up again because the text may have gone during the wait.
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
        // The fields are read when the time is up, so a change made to them meanwhile counts.
        m->DecayRate = normal_DecayRate;
        m->RecoveryRate = normal_RecoveryRate;
    }
}
