// RewardedController: the power-ups a gameplay scene sells for a rewarded
// video each: the creature tracker (120 s), double stamina (60 s), the
// flashlight (rest of the level), a full heal and a full magazine. Each
// button operation asks the advertising service for a video with the
// power-up as its reward, which runs only when the video was watched to the
// end. One per gameplay scene; its timers and messages are timed routines
// that end with the scene.
//
// The power-ups are a catalogue (PowerUps()): one row each, from which the
// gameplay interface makes its buttons and wires the controller's button
// fields. A power-up is its row and its reward.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Button;
class UiText;
class WaypointMarker;
}  // namespace engine
namespace Kestrum::Modules {
class StaminaModule;
}
class RewardedController;

// One row of the power-up catalogue.
struct PowerUpKind {
    // Its button's object in the interface ("Tracker"), and the named input
    // button (content/input.json) that presses it for keyboard and gamepad
    // players.
    std::string_view name;
    std::string_view picture;  // the button's face, a sprite ("powerup_tracker")
    // What a completed video pays, on the scene's controller.
    void (*reward)(RewardedController& controller);
    // The controller's field that holds the button, for a reward that makes
    // it not interactable for a while; null when the button stays as it is.
    engine::Ref<engine::Button> RewardedController::*button;
};

class RewardedController : public engine::Component {
public:
    engine::Ref<engine::Button> radarButton;
    // Follows the creature; enabled only while the tracker runs.
    engine::Ref<engine::WaypointMarker> wayPointIndicator;
    engine::Ref<Kestrum::Modules::StaminaModule> staminaModule;
    // Stamina per second written back when double stamina ends; meant to be
    // the module's own rates (its defaults are 0.1 and 0.1).
    float normal_DecayRate = 0.1f;
    float normal_RecoveryRate = 0.1f;
    // Stamina per second while double stamina runs.
    float powerUp_DecayRate = 0.05f;
    float powerUp_RecoveryRate = 0.15f;
    engine::Ref<engine::Button> stamina_Reward_Button;
    engine::Ref<engine::UiText> feedBackText;  // the power-up message line
    engine::Ref<engine::SceneObject> flashLight;  // inactive until bought
    engine::Ref<engine::Button> flashLightButton;

    // The power-up buttons: each asks for a rewarded video.
    void CallRadarADS();
    void CallDoubleStamina();
    void CallFlashLight();
    void CallMedkitADS();
    void CallBulletADS();
    // Shows GamePlayScenes / Monetization / PowerUps / feedBack for 2.5 s.
    void ShowFeedBackText_ADS(std::string feedBack);
    // The button operation of any power-up of the catalogue, by its row's
    // name (the five above are these for their rows); another name does
    // nothing.
    void CallPowerUp(std::string name);

    // Every power-up, in the order of the interface's row: tracker, double
    // stamina, flashlight, full heal, full magazine, then any added.
    static std::span<const PowerUpKind> PowerUps();
    static const PowerUpKind* FindPowerUp(std::string_view name);
    // Adds a power-up (before the gameplay scene is built); throws
    // std::invalid_argument when its name is taken or it has no reward.
    // RemovePowerUp takes an added one out again.
    static void AddPowerUp(const PowerUpKind& kind);
    static void RemovePowerUp(std::string_view name);

    template <class V> void describe(V& v) {
        v.ref("radarButton", radarButton);
        v.ref("wayPointIndicator", wayPointIndicator);
        v.ref("staminaModule", staminaModule);
        v.field("normal_DecayRate", normal_DecayRate);
        v.field("normal_RecoveryRate", normal_RecoveryRate);
        v.field("powerUp_DecayRate", powerUp_DecayRate);
        v.field("powerUp_RecoveryRate", powerUp_RecoveryRate);
        v.ref("stamina_Reward_Button", stamina_Reward_Button);
        v.ref("feedBackText", feedBackText);
        v.ref("flashLight", flashLight);
        v.ref("flashLightButton", flashLightButton);
        v.action("CallRadarADS", &RewardedController::CallRadarADS);
        v.action("CallDoubleStamina", &RewardedController::CallDoubleStamina);
        v.action("CallFlashLight", &RewardedController::CallFlashLight);
        v.action("CallMedkitADS", &RewardedController::CallMedkitADS);
        v.action("CallBulletADS", &RewardedController::CallBulletADS);
        v.action("ShowFeedBackText_ADS", &RewardedController::ShowFeedBackText_ADS);
        v.action("CallPowerUp", &RewardedController::CallPowerUp);
    }

private:
    static std::vector<PowerUpKind>& Catalogue();
    // Hands the power-up's reward on this controller to the advertising service.
    void AskForVideo(const PowerUpKind& powerUp);
    void AskForVideo(std::string_view name);
    // The rewards.
    void ShowRadar();
    void OnDoubleStamina();
    void OnFlashLight();
    void OnRegenerateLife();
    void OnReloadADS();
    // Timed routines.
    engine::Routine Message(std::string key);
    engine::Routine RadarTimer();
    engine::Routine StaminaTimer();
};
