// The power-ups: a button press plays the local rewarded video and the
// reward comes when it completes; the tracker's and double stamina's timers
// put buttons and rates back; the message line's overlap rule; the instant
// rewards (flashlight, heal, magazine).
#include <gtest/gtest.h>

#include <string>

#include "ads/rewarded_controller.h"
#include "ads_fixture.h"
#include "life/player_life_controller.h"
#include "platform/core/log.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/waypoint_marker.h"
#include "player/modules/stamina_module.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace {

using Kestrum::Modules::StaminaModule;

// A gameplay scene's share of the power-ups: the service, the buttons, the
// message line, the tracker's marker over the creature, the stamina module
// (its own rates 0.3 and 0.4 here, unlike the scene's normal ones) and the
// flashlight.
constexpr const char* kLevel = R"J({"objects": [
    {"name": "Ads", "components": [{"type": "ADS_System"}]},
    {"name": "Creature", "position": [0, 0, 10]},
    {"name": "Camera", "tag": "MainCamera", "children": [{"name": "Flashlight", "active": false}]},
    {"name": "Player", "components": [{"type": "Kestrum::Modules::StaminaModule", "DecayRate": 0.3, "RecoveryRate": 0.4}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectLayout"}], "children": [
      {"name": "Line", "components": [{"type": "RectLayout"}, {"type": "UiText"}]},
      {"name": "Marker", "components": [{"type": "RectLayout"}, {"type": "UiImage"},
        {"type": "WaypointMarker", "enabled": false, "target": "Creature"}]},
      {"name": "Radar", "components": [{"type": "RectLayout"}, {"type": "Button",
        "onClick": [{"call": "RewardedController.CallRadarADS", "target": "Rewards"}]}]},
      {"name": "Stamina", "components": [{"type": "RectLayout"}, {"type": "Button",
        "onClick": [{"call": "RewardedController.CallDoubleStamina", "target": "Rewards"}]}]},
      {"name": "Light", "components": [{"type": "RectLayout"}, {"type": "Button",
        "onClick": [{"call": "RewardedController.CallFlashLight", "target": "Rewards"}]}]}]},
    {"name": "Rewards", "components": [{"type": "RewardedController",
      "radarButton": "Canvas/Radar", "wayPointIndicator": "Canvas/Marker", "staminaModule": "Player",
      "normal_DecayRate": 0.1, "normal_RecoveryRate": 0.1, "stamina_Reward_Button": "Canvas/Stamina",
      "feedBackText": "Canvas/Line", "flashLight": "Camera/Flashlight", "flashLightButton": "Canvas/Light"}]}]})J";

class RewardedTest : public AdsFixture {
protected:
    void SetUp() override {
        LoadScene("The Lobby", kLevel);
        ASSERT_TRUE(AdsReady());
    }
    RewardedController& Rewards() { return Get<RewardedController>("Rewards"); }
    engine::Button& ButtonAt(const char* path) { return Get<engine::Button>(path); }
    engine::WaypointMarker& Marker() { return Get<engine::WaypointMarker>("Canvas/Marker"); }
    StaminaModule& Module() { return Get<StaminaModule>("Player"); }
    const std::string& Line() { return Get<engine::UiText>("Canvas/Line").Text(); }
    // Presses a power-up button and lets the test-mode video run to its end
    // (3 s); the reward is paid on the last of these frames.
    void BuyWith(const char* button) {
        ButtonAt(button).Click();
        ASSERT_EQ(Sdk().Showing(), "Rewarded_Android");
        Seconds(3);
        ASSERT_EQ(Sdk().Showing(), "");
    }
};

TEST_F(RewardedTest, TrackerShowsTheMarkerFor120SecondsAfterTheVideo) {
    engine::Button& radar = ButtonAt("Canvas/Radar");
    radar.Click();
    EXPECT_EQ(Sdk().Showing(), "Rewarded_Android");  // the local video plays
    Seconds(3 - kDt);
    EXPECT_FALSE(Marker().Enabled());  // nothing before the end
    EXPECT_TRUE(radar.Interactable());
    Seconds(kDt);
    EXPECT_TRUE(Marker().Enabled());
    EXPECT_TRUE(Marker().Object().GetComponent<engine::UiImage>()->Enabled());
    EXPECT_TRUE(Marker().TargetOnScreen());  // straight ahead of the camera
    EXPECT_FALSE(radar.Interactable());
    EXPECT_EQ(Line(), "The Gorvane tracker is on.");
    Seconds(2.5f);
    EXPECT_EQ(Line(), "");
    Seconds(120 - 2.5f - kDt);
    EXPECT_TRUE(Marker().Enabled());
    Seconds(kDt);  // 120 s after the reward
    EXPECT_FALSE(Marker().Enabled());
    EXPECT_FALSE(Marker().Object().GetComponent<engine::UiImage>()->Enabled());
    EXPECT_TRUE(radar.Interactable());
}

TEST_F(RewardedTest, DoubleStaminaSwapsTheRatesFor60SecondsThenWritesTheNormalOnes) {
    Module().SetStamina(0.2f);
    // A skipped video changes nothing.
    ButtonAt("Canvas/Stamina").Click();
    Seconds(1);
    ASSERT_NE(Sdk().SkipButton(), nullptr);
    Sdk().SkipButton()->Click();
    Seconds(4);
    EXPECT_FLOAT_EQ(Module().Stamina(), 0.2f);
    EXPECT_FLOAT_EQ(Module().DecayRate, 0.3f);
    EXPECT_TRUE(ButtonAt("Canvas/Stamina").Interactable());
    EXPECT_EQ(Line(), "");

    ASSERT_TRUE(AdsReady());
    BuyWith("Canvas/Stamina");
    EXPECT_FLOAT_EQ(Module().Stamina(), 1.0f);
    EXPECT_FLOAT_EQ(Module().DecayRate, 0.05f);
    EXPECT_FLOAT_EQ(Module().RecoveryRate, 0.15f);
    EXPECT_FALSE(ButtonAt("Canvas/Stamina").Interactable());
    EXPECT_EQ(Line(), "Double stamina for 60 seconds.");
    Seconds(60 - kDt);
    EXPECT_FLOAT_EQ(Module().DecayRate, 0.05f);
    Seconds(kDt);
    // The scene's normal rates, not the module's own from before.
    EXPECT_FLOAT_EQ(Module().DecayRate, 0.1f);
    EXPECT_FLOAT_EQ(Module().RecoveryRate, 0.1f);
    EXPECT_TRUE(ButtonAt("Canvas/Stamina").Interactable());
}

TEST_F(RewardedTest, EachMessageClearsTheLineWhenItsOwnTimeIsUp) {
    Rewards().ShowFeedBackText_ADS("DoubleStamina_Description");
    EXPECT_EQ(Line(), "Double stamina for 60 seconds.");
    Seconds(1);
    Rewards().ShowFeedBackText_ADS("GorvaneTracking_Description");
    EXPECT_EQ(Line(), "The Gorvane tracker is on.");
    Seconds(1.5f - kDt);
    EXPECT_EQ(Line(), "The Gorvane tracker is on.");
    Seconds(kDt);  // 2.5 s after the first
    EXPECT_EQ(Line(), "");
    Seconds(1);  // 3.5 s: the second's end clears an empty line
    EXPECT_EQ(Line(), "");
    Rewards().ShowFeedBackText_ADS("NoSuchKey");
    EXPECT_EQ(Line(), "");
}

// A gun with nothing of its own, for the magazine reward.
class TestGun : public WeaponBase {
public:
    void OnShot() override {}
    void OnReload() override {}
    void OnAim() override {}
};

TEST_F(RewardedTest, FlashlightHealAndMagazineArePaidOnCompletion) {
    BuyWith("Canvas/Light");
    EXPECT_TRUE(Find("Camera").FindChild("Flashlight")->ActiveSelf());
    EXPECT_FALSE(ButtonAt("Canvas/Light").Interactable());
    Seconds(200);
    EXPECT_FALSE(ButtonAt("Canvas/Light").Interactable());  // for the rest of the level

    PlayerLifeController& life = engine.CreateObject("Life").AddComponent<PlayerLifeController>();
    Frames(1);
    life.currentLife = 30;
    ASSERT_TRUE(AdsReady());
    Rewards().CallMedkitADS();
    Seconds(3);
    EXPECT_FLOAT_EQ(life.currentLife, life.maxLife);

    WeaponManager& weapons = engine.CreateObject("Weapons").AddComponent<WeaponManager>();
    engine::SceneObject& gunObject = weapons.Object().CreateChild("Gun");
    gunObject.SetActive(false);
    TestGun& gun = gunObject.AddComponent<TestGun>();
    gun.maxAmmo = 12;
    weapons.EquipWeapon(&gun);
    ASSERT_EQ(gun.currentAmmo, 0);
    ASSERT_TRUE(AdsReady());
    Rewards().CallBulletADS();
    Seconds(3);
    EXPECT_EQ(gun.currentAmmo, 12);
}

TEST_F(RewardedTest, ARewardForALevelThatHasEndedDoesNothing) {
    engine::LogCapture log;
    ButtonAt("Canvas/Radar").Click();
    Seconds(1);
    ASSERT_TRUE(engine.Scenes().LoadFromText("Pipe Dreams", R"J({"objects": [{"name": "Marker2"}]})J",
                                             "Pipe Dreams.json"));
    Seconds(3);  // the video completes; its controller is gone
    EXPECT_EQ(Sdk().Showing(), "");
    EXPECT_EQ(log.Count("Ads Rewarded Ad Completed"), 1);  // the dead reward was called, harmlessly
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 0);
    EXPECT_NE(engine.Find("Marker2"), nullptr);
}

}  // namespace

// ---- the rewarded gun pick-up ----
#include "ads/get_weapon_trigger_rewarded.h"
#include "platform/audio/audio_source.h"

namespace {

TEST_F(RewardedTest, TheRewardedGunPickUpGrantsOnlyAfterAWatchedVideoOncePerVideo) {
    WeaponManager& weapons = engine.CreateObject("Weapons").AddComponent<WeaponManager>();
    engine::SceneObject& gunObject = weapons.Object().CreateChild("Rifle");
    gunObject.SetActive(false);
    TestGun& gun = gunObject.AddComponent<TestGun>();
    engine::SceneObject& pickObject = engine.CreateObject("Rifle Pick-up");
    pickObject.AddComponent<engine::AudioSource>().playOnAwake = false;
    auto& pick = pickObject.AddComponent<GetWeaponTrigger_Rewarded>();
    pick.weapon = &gun;

    // Closed early: nothing granted, no sound.
    ASSERT_TRUE(AdsReady());
    pick.Interact();
    ASSERT_TRUE(RunUntil([&] { return Sdk().SkipButton() != nullptr; }, 2));
    Sdk().SkipButton()->Click();
    Seconds(1);
    EXPECT_EQ(weapons.currentWeapon.Get(), nullptr);

    // Watched to the end: the gun is equipped, once.
    ASSERT_TRUE(AdsReady());
    pick.Interact();
    Seconds(20);
    EXPECT_EQ(weapons.currentWeapon.Get(), &gun);
    EXPECT_TRUE(gunObject.ActiveSelf());
}

}  // namespace
