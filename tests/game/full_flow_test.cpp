// The game's own scenes end to end: the splash into the menu, the menu's
// language buttons, a level chosen and loaded, the gameplay panels, the way
// on from one level to the next, and back to the menu.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../support/device_events.h"
#include "ads/ads_system.h"
#include "ads/rewarded_controller.h"
#include "platform/app/application.h"
#include "platform/ui/toggle.h"
#include "comfort/comfort_options.h"
#include "comfort/comfort_screen.h"
#include "content/weapon_models.h"
#include "content/world/game_setup.h"
#include "game/game_controller.h"
#include "game/graphic_quality_controller.h"
#include "game/main_menu_controller.h"
#include "life/player_life_controller.h"
#include "localization/localization_controller.h"
#include "platform/ads/local_ad_service.h"
#include "platform/input/input_manager.h"
#include "platform/input/virtual_input.h"
#include "platform/render/input_devices.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/focus_navigator.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_pointer.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/waypoint_marker.h"
#include "player/modules/stamina_module.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "player/modules/pick_up_module.h"
#include "player/player.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace {

class FullFlowTest : public testing::Test {
protected:
    FullFlowTest() {
        dir_ = std::filesystem::path(testing::TempDir()) / ("flow-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        engine::SetDataDirOverride(dir_.string());
        engine::PreferenceStore::ResetShared();
        LocalizationController::Reset();
        SetUpGame(engine);
    }
    ~FullFlowTest() override {
        LocalizationController::Reset();
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
        std::filesystem::remove_all(dir_);
    }
    // Runs frames until the named scene is active (at most `limit`).
    bool RunUntil(const std::string& scene, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (engine.Scenes().ActiveSceneName() == scene) return true;
            engine.Step(1.0f / 60.0f);
        }
        return engine.Scenes().ActiveSceneName() == scene;
    }
    // Puts the player's feet in the exit volume and lets physics notice.
    void WalkIntoTheExit() {
        engine::SceneObject* exit = engine.Find("Next Level Trigger");
        engine::SceneObject* player = engine.FindWithTag("Player");
        ASSERT_NE(exit, nullptr);
        ASSERT_NE(player, nullptr);
        player->GetTransform().SetPosition(exit->GetTransform().Position() - engine::Vector3(0, 1.4f, 0));
        engine.Run(3);
    }
    // The gameplay interface's panels are inactive, out of reach of Find.
    engine::SceneObject* Interface(const char* path) {
        engine::SceneObject* ui = engine.Find("Gameplay Interface");
        return ui ? ui->FindChild(path) : nullptr;
    }
    std::string InterfaceText(const char* path) {
        engine::SceneObject* o = Interface(path);
        if (o) return o->GetComponent<engine::UiText>()->Text();
        std::string missing = path;  // appended, not `"<" + string`: GCC 12's false -Wrestrict
        missing += " missing";
        return missing;
    }
    // The text at "ROOT/PATH", read through the root so that a label of a
    // hidden panel is found too.
    std::string TextOf(std::string_view path) {
        const size_t slash = path.find('/');
        return engine.Find(path.substr(0, slash))
            ->FindChild(std::string(path.substr(slash + 1)))
            ->GetComponent<engine::UiText>()
            ->Text();
    }

    std::filesystem::path dir_;
    engine::Engine engine;
};

TEST_F(FullFlowTest, SplashMenuLevelAndBackThroughTheLoadingSequence) {
    ASSERT_TRUE(engine.Scenes().Load("Startup"));
    engine.Run(100);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Startup");  // the splash lasts 2 s
    ASSERT_TRUE(RunUntil("MainMenu", 60));
    engine.Run(2);

    auto* menu = engine.FindObjectOfType<MainMenuController>();
    ASSERT_NE(menu, nullptr);
    menu->SelectLevel("The Lobby");
    menu->StartGame();
    ASSERT_TRUE(RunUntil("The Lobby", 10));
    engine.Run(5);
    ASSERT_NE(engine.FindWithTag("Player"), nullptr);
    ASSERT_NE(GameController::_instance.Get(), nullptr);

    GameController::_instance->GoMainMenu();
    ASSERT_TRUE(RunUntil("MainMenu", 10));
}

// A left click through the window's devices at the middle of a control
// (window units: top-left origin, the default 1280 x 720 window).
void ClickThroughTheWindow(engine::Engine& e, const engine::SceneObject& control) {
    const engine::ScreenRect r = control.GetComponent<engine::RectLayout>()->Rect();
    engine::DeviceEvent click;
    click.x = r.x + r.width / 2;
    click.y = 720 - (r.y + r.height / 2);
    click.code = 1;
    auto& devices = engine::InputDevices::Of(e);
    for (auto type : {engine::DeviceEvent::Type::MouseDown, engine::DeviceEvent::Type::MouseUp}) {
        click.type = type;
        devices.Handle(click);
    }
}

// The menu after a level, after the game-over panel and after the closing
// screen: the player of the level locked the cursor (the load itself
// unpauses), and the menu, which has no player, must have it free again.
TEST_F(FullFlowTest, TheMenuTakesTheMouseAgainAfterALevel) {
    engine::InputDevices::Of(engine);
    const engine::VirtualInput& cursor = engine::VirtualInput::Of(engine);
    for (const char* way : {"settings panel", "game over", "closing screen"}) {
        ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
        engine.Run(5);
        EXPECT_TRUE(cursor.CursorLocked()) << way << ": playing";
        if (std::string(way) == "settings panel") {
            GameController::_instance->GoMainMenu();
        } else if (std::string(way) == "game over") {
            GameController::_instance->PauseGame();
            engine.Run(2);
            Interface("Game Over Panel")->SetActive(true);
            Interface("Game Over Panel/Main Menu")->GetComponent<engine::Button>()->Click();
        } else {
            WalkIntoTheExit();
            Interface("End Panel/Main Menu")->GetComponent<engine::Button>()->Click();
        }
        ASSERT_TRUE(RunUntil("MainMenu", 30)) << way;
        engine.Run(2);
        EXPECT_FALSE(cursor.CursorLocked()) << way;
        EXPECT_TRUE(cursor.CursorVisible()) << way;
        // A real click reaches the menu: Play opens the level selection.
        ClickThroughTheWindow(engine, *engine.Find("Menu/Main Panel/Play"));
        engine.Run(1);
        engine::SceneObject* levels = engine.Find("Menu")->FindChild("Level Selection Panel");
        EXPECT_TRUE(levels && levels->ActiveSelf()) << way << ": the click on Play did not arrive";
    }
}

// Behind the settings and game-over panels the world takes no gameplay
// button: the pick-up key neither grabs nor drops a crate; and a trigger
// let go during the pause counts, so the pistol fires at the first press
// after resuming.
TEST_F(FullFlowTest, APausedGameTakesNoGameplayInputButATriggerLetGoCounts) {
    ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
    engine.Run(5);
    engine::InputManager& input = engine::InputManager::Of(engine);
    const auto tap = [&](const char* button) {
        input.ScriptButton(button, true);
        engine.Run(1);
        input.ScriptButton(button, false);
        engine.Run(1);
    };
    WeaponManager& weapons = *WeaponManager::_instance.Get();
    WeaponBase& pistol = weapon_models::BuildGun(weapons.Object(), weapon_models::GunNamed("Pistol01"), nullptr);
    weapons.EquipWeapon(&pistol);
    pistol.currentAmmo = 12;
    pistol.reloadingAmmo = false;
    engine.Run(30);
    input.ScriptButton("Fire", true);
    engine.Run(2);
    EXPECT_EQ(pistol.currentAmmo, 11);
    tap("Pause");
    ASSERT_TRUE(Interface("Settings Panel")->ActiveSelf());
    input.ScriptButton("Fire", false);  // let go behind the panel
    engine.Run(2);
    tap("Pause");
    ASSERT_FALSE(Interface("Settings Panel")->ActiveSelf());
    engine.Run(30);
    input.ScriptButton("Fire", true);
    engine.Run(2);
    input.ScriptButton("Fire", false);
    EXPECT_EQ(pistol.currentAmmo, 10) << "the first press after resuming did not fire";

    // A light crate right in front of the camera.
    auto* pick = engine.FindWithTag("Player")->GetComponent<Kestrum::Modules::PickUpModule>();
    ASSERT_NE(pick, nullptr);
    engine::SceneObject* camera = engine.FindWithTag("Player")->GetComponent<Kestrum::Player>()->Main().Camera();
    engine::SceneObject& crate = engine.CreateObject("Crate");
    crate.GetTransform().SetPosition(camera->GetTransform().Position() + camera->GetTransform().Forward() * 1.2f);
    crate.AddComponent<engine::BoxCollider>().size = engine::Vector3(0.4f);
    auto& body = crate.AddComponent<engine::RigidBody>();
    body.mass = 1;
    body.useGravity = false;
    engine.Run(2);
    for (const char* panel : {"Settings Panel", "Game Over Panel"}) {
        if (std::string(panel) == "Settings Panel") {
            tap("Pause");
        } else {
            GameController::_instance->PauseGame();  // as the player's death does
            Interface(panel)->SetActive(true);
        }
        ASSERT_TRUE(Interface(panel)->ActiveSelf());
        tap("Pick Up");
        EXPECT_EQ(pick->Target(), nullptr) << panel << ": grabbed behind the panel";
        if (std::string(panel) == "Settings Panel") tap("Pause");
        else {
            Interface(panel)->SetActive(false);
            GameController::_instance->UnPauseGame();
        }
    }
    tap("Pick Up");
    EXPECT_EQ(pick->Target(), &body) << "playing, the key grabs";
    tap("Pause");
    tap("Pick Up");
    EXPECT_EQ(pick->Target(), &body) << "let go behind the panel";
}

// A full-screen advertisement pauses the game (the player stands, the
// creature is out of the scene) and play resumes when it ends, however it
// ends; a game paused already behind its settings panel stays paused.
TEST_F(FullFlowTest, AFullScreenAdvertisementPausesTheGameUntilItEnds) {
    struct Case {
        const char* what;
        bool rewarded;
        engine::AdFault fault;
        bool settingsOpen;
    } cases[] = {
        {"rewarded video watched", true, engine::AdFault::None, false},
        {"rewarded video skipped", true, engine::AdFault::Skip, false},
        {"rewarded video failing to play", true, engine::AdFault::ShowFailure, false},
        {"interstitial closed", false, engine::AdFault::None, false},
        {"interstitial over the settings panel", false, engine::AdFault::None, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
        engine::LocalAdService& sdk = engine::LocalAdService::Of(engine);
        sdk.settings.fault = engine::AdFault::None;
        ADS_System& ads = *ADS_System::_instance.Get();
        for (int i = 0; i < 600 && sdk.UnitState(ads.rewarded_adUnitId) != engine::AdUnitState::Ready; ++i) engine.Run(1);
        ASSERT_EQ(sdk.UnitState(ads.interstitial_adUnitId), engine::AdUnitState::Ready) << c.what;
        sdk.settings.fault = c.fault;
        engine::InputManager& input = engine::InputManager::Of(engine);
        if (c.settingsOpen) {
            input.ScriptButton("Pause", true);
            engine.Run(1);
            input.ScriptButton("Pause", false);
            engine.Run(1);
            ASSERT_TRUE(Interface("Settings Panel")->ActiveSelf()) << c.what;
        }
        engine::SceneObject* player = engine.FindWithTag("Player");
        const engine::Vector3 before = player->GetTransform().Position();
        input.ScriptAxis("Vertical", 1);
        if (c.rewarded) Interface("Double Stamina")->GetComponent<engine::Button>()->Click();
        else ads.OnShow_Interstitial();
        engine.Run(2);
        const bool shown = c.fault != engine::AdFault::ShowFailure && c.fault != engine::AdFault::Skip;
        if (shown) {
            EXPECT_FALSE(sdk.Showing().empty()) << c.what;
            engine.Run(60);
            EXPECT_EQ(engine.Find("Gorvane"), nullptr) << c.what << ": the creature hunts during the advertisement";
            EXPECT_LT(engine::Length(player->GetTransform().Position() - before), 0.05f)
                << c.what << ": the player walks during the advertisement";
            // The pause key under the advertisement changes nothing.
            input.ScriptButton("Pause", true);
            engine.Run(1);
            input.ScriptButton("Pause", false);
            engine.Run(30);
            EXPECT_EQ(Interface("Settings Panel")->ActiveSelf(), c.settingsOpen) << c.what << ": the pause key under the advertisement";
            EXPECT_LT(engine::Length(player->GetTransform().Position() - before), 0.05f)
                << c.what << ": the player walks after the pause key under the advertisement";
            // To its end: the video's countdown, the interstitial's close button.
            for (int i = 0; i < 600 && !sdk.Showing().empty(); ++i) {
                if (engine::Button* close = sdk.CloseButton()) close->Click();
                engine.Run(1);
            }
        }
        ASSERT_TRUE(sdk.Showing().empty()) << c.what;
        engine.Run(3);
        EXPECT_EQ(engine.Find("Gorvane") != nullptr, !c.settingsOpen) << c.what;
        EXPECT_EQ(Interface("Settings Panel")->ActiveSelf(), c.settingsOpen) << c.what;
        const engine::Vector3 resumed = player->GetTransform().Position();
        engine.Run(30);
        EXPECT_EQ(engine::Length(player->GetTransform().Position() - resumed) > 0.3f, !c.settingsOpen)
            << c.what << ": play did not come back as it was";
        input.ScriptAxis("Vertical", 0);
        engine::ads::DefaultSettings() = engine::LocalAdSettings{};
        sdk.settings.fault = engine::AdFault::None;
    }
}

// The settings panel opened with the pad's Start in Pipe Dreams, with the
// advertisements loaded; presses of a pad button or a key, held a frame.
class AdvertisementPadTest : public FullFlowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
        sdk = &engine::LocalAdService::Of(engine);
        ads = ADS_System::_instance.Get();
        life = PlayerLifeController::_instance.Get();
        ASSERT_TRUE(ads && life);
        WaitForTheUnits();
        Pad(engine::GamepadButton::Start);
        ASSERT_TRUE(Interface("Settings Panel")->ActiveSelf());
    }
    void WaitForTheUnits() {
        for (int i = 0; i < 600 && !(Ready(ads->rewarded_adUnitId) && Ready(ads->interstitial_adUnitId)); ++i)
            engine.Run(1);
        ASSERT_TRUE(Ready(ads->rewarded_adUnitId) && Ready(ads->interstitial_adUnitId));
    }
    bool Ready(const std::string& unit) { return sdk->UnitState(unit) == engine::AdUnitState::Ready; }
    void Pad(engine::GamepadButton b) {
        engine::InputManager::Of(engine).ReportGamepadButton(b, true);
        engine.Run(1);
        engine::InputManager::Of(engine).ReportGamepadButton(b, false);
        engine.Run(1);
    }
    void Key(engine::KeyCode k) {
        engine::InputManager::Of(engine).ReportKey(k, true);
        engine.Run(1);
        engine::InputManager::Of(engine).ReportKey(k, false);
        engine.Run(1);
    }
    bool Playing() { return engine.FindWithTag("Player")->GetComponent<Kestrum::Player>()->Controls().ControlsEnabled(); }
    engine::LocalAdService* sdk = nullptr;
    ADS_System* ads = nullptr;
    PlayerLifeController* life = nullptr;
};

// An advertisement on screen takes every press: A (or Return) under the
// video presses nothing of the settings panel below, whose focus is not shown
// meanwhile and comes back where it was; the video plays on to its reward.
TEST_F(AdvertisementPadTest, UnderAVideoThePadPressesNothingBelowAndTheFocusWaits) {
    auto* mainMenu = Interface("Settings Panel/Main Menu")->GetComponent<engine::Button>();
    Pad(engine::GamepadButton::DpadUp);  // the bottom row: Restart, Main menu
    Pad(engine::GamepadButton::DpadRight);
    ASSERT_TRUE(mainMenu->Focused());
    life->SetDamage(40);
    Interface("Full Heal")->GetComponent<engine::Button>()->Click();
    engine.Run(2);
    ASSERT_EQ(sdk->Showing(), ads->rewarded_adUnitId);
    EXPECT_FALSE(mainMenu->Focused()) << "the panel's focus shows under the video";
    Pad(engine::GamepadButton::A);
    Key(engine::KeyCode::Return);
    EXPECT_EQ(sdk->Showing(), ads->rewarded_adUnitId) << "A ended the video";
    for (int i = 0; i < 600 && !sdk->Showing().empty(); ++i) engine.Run(1);
    engine.Run(3);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Pipe Dreams") << "A under the video pressed Main menu";
    EXPECT_FLOAT_EQ(life->currentLife, life->maxLife) << "the video's reward";
    EXPECT_TRUE(mainMenu->Focused()) << "the focus below did not come back";
    Pad(engine::GamepadButton::A);
    EXPECT_TRUE(RunUntil("MainMenu", 600));
}

// Both full-screen advertisements are left with the pad or the keys as with
// a pointer: B, Start or Escape press the way out (the interstitial's close
// button once it shows, the video's Skip, which pays nothing), or the d-pad
// reaches it for A. The press goes no further: the game stays paused on the
// comfort screen under it (a Practice interstitial comes while paused too),
// which B, Start and Escape would close.
TEST_F(AdvertisementPadTest, ThePadAndTheKeysLeaveAFullScreenAdvertisement) {
    using engine::GamepadButton;
    using engine::KeyCode;
    struct Way {
        const char* name;
        std::function<void()> press;
    };
    const Way ways[] = {
        {"B", [&] { Pad(GamepadButton::B); }},
        {"Start", [&] { Pad(GamepadButton::Start); }},
        {"Escape", [&] { Key(KeyCode::Escape); }},
        {"d-pad, A", [&] { Pad(GamepadButton::DpadDown), Pad(GamepadButton::A); }},
        {"arrow, Return", [&] { Key(KeyCode::DownArrow), Key(KeyCode::Return); }},
    };
    Interface("Settings Panel/Comfort")->GetComponent<engine::Button>()->Click();
    engine.Run(1);
    auto* screen = Interface("Settings Panel/Comfort Screen")->GetComponent<comfort::ComfortScreen>();
    ASSERT_TRUE(screen->IsShown());
    for (const Way& way : ways) {
        for (const bool rewarded : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (rewarded ? ", rewarded video" : ", interstitial"));
            WaitForTheUnits();
            life->SetDamage(10);
            const float hurt = life->currentLife;
            if (rewarded) Interface("Full Heal")->GetComponent<engine::Button>()->Click();
            else ads->OnShow_Interstitial();
            engine.Run(2);
            ASSERT_FALSE(sdk->Showing().empty());
            if (!rewarded) {
                way.press();
                EXPECT_FALSE(sdk->Showing().empty()) << "closed before its close button shows";
                engine.Run(int(sdk->settings.interstitialCloseDelay * 60) + 2);
            }
            way.press();
            EXPECT_TRUE(sdk->Showing().empty()) << "still on screen";
            engine.Run(3);
            EXPECT_TRUE(screen->IsShown()) << "the press closed the comfort screen under it";
            EXPECT_TRUE(Interface("Settings Panel")->ActiveSelf()) << "the press closed the panel under it";
            EXPECT_FALSE(Playing()) << "the press resumed the game under it";
            EXPECT_EQ(life->currentLife, hurt) << "leaving the video paid its reward";
        }
    }
}

// Keyboard and gamepad players buy the power-ups with the keys 1 to 5 (in the
// icons' order) and five pad buttons no other control uses: each press is a
// tap on its icon, so it asks for the video whose reward is that icon's.
// Where a tap would do nothing, so does the press: on an icon that is not
// usable (its power-up runs), behind the settings panel, under an
// advertisement and on the game-over panel.
class PowerUpKeysTest : public AdvertisementPadTest {
protected:
    void SetUp() override {
        AdvertisementPadTest::SetUp();
        Pad(engine::GamepadButton::Start);  // back to play
        rewards = engine.FindObjectOfType<RewardedController>();
        ASSERT_TRUE(rewards && Playing());
    }
    struct PowerUp {
        const char* name;
        engine::KeyCode key;
        std::function<void()> pad;
    };
    std::vector<PowerUp> PowerUps() {
        using engine::GamepadButton;
        const auto pad = [this](GamepadButton b) { return [this, b] { Pad(b); }; };
        return {
            {"Tracker", engine::KeyCode('1'), pad(GamepadButton::DpadLeft)},
            {"Double Stamina", engine::KeyCode('2'), pad(GamepadButton::DpadDown)},
            {"Flashlight", engine::KeyCode('3'), pad(GamepadButton::DpadRight)},
            {"Full Heal", engine::KeyCode('4'), pad(GamepadButton::Back)},
            {"Full Magazine", engine::KeyCode('5'),
             [this] {
                 engine::InputManager::Of(engine).ReportGamepadAxis(engine::GamepadAxis::LeftTrigger, 1);
                 engine.Run(1);
                 engine::InputManager::Of(engine).ReportGamepadAxis(engine::GamepadAxis::LeftTrigger, 0);
                 engine.Run(1);
             }},
        };
    }
    // Whether the named power-up's reward has been paid in this level.
    bool Paid(std::string_view name) {
        if (name == "Tracker") return rewards->wayPointIndicator.Get()->Enabled();
        if (name == "Double Stamina") return rewards->staminaModule.Get()->DecayRate == rewards->powerUp_DecayRate;
        if (name == "Flashlight") return rewards->flashLight.Get()->ActiveSelf();
        if (name == "Full Heal") return life->currentLife == life->maxLife;
        const WeaponBase* gun = WeaponManager::_instance->currentWeapon.Get();
        return gun && gun->currentAmmo == gun->maxAmmo;
    }
    // Hurt, with a pistol in hand holding one cartridge: every reward shows.
    void NothingPaidYet() {
        life->SetDamage(40);
        WeaponManager& weapons = *WeaponManager::_instance.Get();
        WeaponBase& pistol = weapon_models::BuildGun(weapons.Object(), weapon_models::GunNamed("Pistol01"), nullptr);
        weapons.EquipWeapon(&pistol);
        engine.Run(30);
        pistol.currentAmmo = 1;
        for (const PowerUp& p : PowerUps()) ASSERT_FALSE(Paid(p.name)) << p.name;
    }
    void WatchToTheEnd() {
        for (int i = 0; i < 600 && !sdk->Showing().empty(); ++i) engine.Run(1);
        engine.Run(3);
    }
    RewardedController* rewards = nullptr;
};

TEST_F(PowerUpKeysTest, EachPowerUpHasAKeyAndAPadButtonThatTapItsIcon) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "gamepad" : "keyboard");
        if (pad) SetUp();  // the level afresh: nothing bought
        NothingPaidYet();
        for (const PowerUp& p : PowerUps()) {
            SCOPED_TRACE(p.name);
            WaitForTheUnits();
            if (pad) p.pad();
            else Key(p.key);
            EXPECT_EQ(sdk->Showing(), ads->rewarded_adUnitId) << "no video";
            WatchToTheEnd();
            EXPECT_TRUE(Paid(p.name)) << "the video paid another reward";
            EXPECT_TRUE(Playing());
        }
        // The three that run a while: their icons are not usable now, and
        // neither are their keys and buttons.
        for (const PowerUp& p : PowerUps()) {
            const PowerUpKind* kind = RewardedController::FindPowerUp(p.name);
            ASSERT_NE(kind, nullptr) << p.name;
            if (!kind->button) continue;
            WaitForTheUnits();
            if (pad) p.pad();
            else Key(p.key);
            EXPECT_EQ(sdk->Showing(), "") << p.name << " is sold again while it runs";
        }
    }
}

TEST_F(PowerUpKeysTest, AKeyOrAPadButtonDoesNothingWhereATapOnTheIconDoesNothing) {
    NothingPaidYet();
    const auto pressAll = [&](const char* where) {
        for (const PowerUp& p : PowerUps()) {
            Key(p.key);
            p.pad();
            EXPECT_EQ(sdk->Showing(), "") << where << ": " << p.name << " opened a video";
        }
    };
    Pad(engine::GamepadButton::Start);
    ASSERT_TRUE(Interface("Settings Panel")->ActiveSelf());
    pressAll("behind the settings panel");
    Pad(engine::GamepadButton::Start);
    ASSERT_TRUE(Playing());

    // Under a video, the others' keys neither show another nor take its
    // reward.
    Interface("Full Heal")->GetComponent<engine::Button>()->Click();
    engine.Run(2);
    ASSERT_EQ(sdk->Showing(), ads->rewarded_adUnitId);
    for (const PowerUp& p : PowerUps()) {
        if (std::string_view(p.name) == "Full Heal") continue;
        Key(p.key);
        p.pad();
    }
    WatchToTheEnd();
    EXPECT_EQ(sdk->Showing(), "") << "a press under the video showed another";
    EXPECT_TRUE(Paid("Full Heal"));
    for (const char* other : {"Tracker", "Double Stamina", "Flashlight", "Full Magazine"})
        EXPECT_FALSE(Paid(other)) << other << " was paid by a press under the video";

    life->SetDamage(1000);
    engine.Run(2);
    ASSERT_TRUE(Interface("Game Over Panel")->ActiveSelf());
    pressAll("on the game-over panel");
}

// Under each icon its key, or its pad button once the pad was used last,
// as bound now (a rebinding shows); nothing after a touch.
TEST_F(PowerUpKeysTest, EachIconShowsItsKeyOrItsPadButton) {
    engine::InputDevices& devices = engine::InputDevices::Of(engine);
    const auto use = [&](engine::DeviceEvent::Type type, int code, float x = 0, float y = 0, int value = 0) {
        engine::DeviceEvent e;
        e.type = type;
        e.code = code;
        e.x = x, e.y = y;
        e.value = value;
        devices.Handle(e);
        engine.Run(1);
    };
    const auto hints = [&] {
        std::string all;
        for (const PowerUp& p : PowerUps())
            all += Interface((std::string(p.name) + "/Key").c_str())->GetComponent<engine::UiText>()->Text() + " ";
        return all;
    };
    use(engine::DeviceEvent::Type::KeyDown, 'w');
    use(engine::DeviceEvent::Type::KeyUp, 'w');
    EXPECT_EQ(hints(), "1 2 3 4 5 ");
    use(engine::DeviceEvent::Type::PadAxis, 0, 0, 0, 20000);  // the left stick
    use(engine::DeviceEvent::Type::PadAxis, 0);
    EXPECT_EQ(hints(), "D← D↓ D→ Back LT ");
    use(engine::DeviceEvent::Type::FingerDown, 0, 0.7f, 0.5f);
    use(engine::DeviceEvent::Type::FingerUp, 0, 0.7f, 0.5f);
    EXPECT_EQ(hints(), "     ");
    comfort::ComfortOptions::Of(engine).Rebind({"Tracker", 0, engine::BindingDevice::Keyboard}, 't');
    use(engine::DeviceEvent::Type::KeyDown, 'w');
    EXPECT_EQ(hints(), "T 2 3 4 5 ");
}

// While the settings panel is up, nothing of the HUD under it can be used:
// no control outside the panel is the one under its own middle, and a click
// through the window on a power-up opens no advertisement; the panel's own
// controls take clicks as ever.
TEST_F(FullFlowTest, BehindTheSettingsPanelTheHudTakesNoClicks) {
    ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
    engine::LocalAdService& sdk = engine::LocalAdService::Of(engine);
    ADS_System& ads = *ADS_System::_instance.Get();
    for (int i = 0; i < 600 && sdk.UnitState(ads.rewarded_adUnitId) != engine::AdUnitState::Ready; ++i) engine.Run(1);
    ASSERT_EQ(sdk.UnitState(ads.rewarded_adUnitId), engine::AdUnitState::Ready);
    engine::InputManager& input = engine::InputManager::Of(engine);
    input.ScriptButton("Pause", true);
    engine.Run(1);
    input.ScriptButton("Pause", false);
    engine.Run(1);
    engine::SceneObject* panel = Interface("Settings Panel");
    ASSERT_TRUE(panel->ActiveSelf());

    std::vector<engine::Selectable*> controls;
    engine.Find("Gameplay Interface")->GetComponentsInChildren<engine::Selectable>(controls);
    int behind = 0;
    for (engine::Selectable* control : controls) {
        if (control->Object().GetComponentInParent<engine::FocusNavigator>()) continue;  // the panel's own
        const engine::ScreenRect r = control->Object().GetComponent<engine::RectLayout>()->Rect();
        engine::SceneObject* hit = engine::UiPointer::Of(engine).HitTest({r.x + r.width / 2, r.y + r.height / 2});
        EXPECT_FALSE(hit && hit->GetComponentInParent<engine::Selectable>() == control)
            << control->Object().Name() << " can be used behind the settings panel";
        ++behind;
    }
    EXPECT_GE(behind, int(RewardedController::PowerUps().size()));
    for (const PowerUpKind& kind : RewardedController::PowerUps()) {
        ClickThroughTheWindow(engine, *Interface(std::string(kind.name).c_str()));
        engine.Run(2);
        EXPECT_EQ(sdk.Showing(), "") << kind.name << " opened an advertisement over the settings panel";
    }
    ClickThroughTheWindow(engine, *Interface("Settings Panel/Quality/High"));
    engine.Run(1);
    EXPECT_TRUE(Interface("Settings Panel/Quality/High")->GetComponent<engine::Toggle>()->IsOn());
}

// The settings panel's quality row shows the level in use after a launch
// that chose one (--quality 0 over a stored "HIGH"), and opening it (its
// first start) applies nothing; each choice then stores and applies its
// level once.
TEST_F(FullFlowTest, TheQualityRowShowsTheLevelInUseAndAppliesEachChoiceOnce) {
    engine::PreferenceStore::Shared().SetString("QualitySettings", "HIGH");
    GraphicQualityController::StoreLevel(0);  // as the launch does for --quality 0,
    GraphicQualityController::ApplyStoredLevel();  // then applying the stored level
    ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
    engine.Run(3);
    std::vector<int> applied;
    const auto watch = engine::Application::QualityChanged().Subscribe([&](int level) { applied.push_back(level); });
    engine::InputManager& input = engine::InputManager::Of(engine);
    input.ScriptButton("Pause", true);
    engine.Run(1);
    input.ScriptButton("Pause", false);
    engine.Run(2);
    ASSERT_TRUE(Interface("Settings Panel")->ActiveSelf());
    EXPECT_TRUE(Interface("Settings Panel/Quality/Low")->GetComponent<engine::Toggle>()->IsOn());
    EXPECT_FALSE(Interface("Settings Panel/Quality/High")->GetComponent<engine::Toggle>()->IsOn());
    EXPECT_EQ(engine::Application::QualityLevel(), 0);
    EXPECT_TRUE(applied.empty()) << "opening the panel applied a level";
    // Low to medium: the low toggle going off applies low again (no change
    // of level), then medium (the group's order).
    Interface("Settings Panel/Quality/Medium")->GetComponent<engine::Toggle>()->SetIsOn(true);
    EXPECT_EQ(applied, (std::vector<int>{1}));
    EXPECT_EQ(engine::Application::QualityLevel(), 1);
    EXPECT_EQ(engine::PreferenceStore::Shared().GetString("QualitySettings"), "MEDIUM");
    engine::Application::QualityChanged().Unsubscribe(watch);
}

// Every label of the menu in the stored language from its first frame, and
// after a language button too (the options' title and heading, rate us, the
// lock, the labels set at creation); the closing screen's rate-us as well.
TEST_F(FullFlowTest, EveryMenuLabelIsInTheChosenLanguage) {
    engine::PreferenceStore::Shared().SetString("Language", "Russian");
    ASSERT_TRUE(engine.Scenes().Load("MainMenu"));
    engine.Run(2);
    engine::SceneObject* menu = engine.Find("Menu");
    const auto text = [&](const char* path) { return menu->FindChild(path)->GetComponent<engine::UiText>()->Text(); };
    struct Label {
        const char* path;
        std::initializer_list<std::string_view> key;
    };
    const Label labels[] = {
        {"Main Panel/Play/Label", {"MainMenuScene", "Main_Panel", "PlayGame_Button"}},
        {"Main Panel/Rate Us/Label", {"MainMenuScene", "Main_Panel", "RateUs_Button"}},
        {"Main Panel/Quit/Label", {"MainMenuScene", "Main_Panel", "Quit_Button"}},
        {"Options Panel/Title", {"MainMenuScene", "Options_Panel", "Options_Label"}},
        {"Options Panel/Language", {"MainMenuScene", "Options_Panel", "Language_Button"}},
        {"Level Selection Panel/Habitable Zone/Locked", {"MainMenuScene", "LevelSelection_Panel", "Locked_Label"}},
        {"Level Selection Panel/Quality Label", {"MainMenuScene", "LevelSelection_Panel", "GraphicQuality_Label"}},
    };
    for (const char* language : {"Russian", "Portuguese"}) {
        if (std::string(language) == "Portuguese") {
            // Through the menu's own buttons: the options cover the main
            // panel (none of its buttons, Quit among them, is reachable under
            // them), the language changes while it is hidden, and Close
            // brings it back with its labels in the new language.
            menu->FindChild("Main Panel/Options")->GetComponent<engine::Button>()->Click();
            engine.Run(1);
            ASSERT_TRUE(menu->FindChild("Options Panel")->ActiveInHierarchy());
            EXPECT_FALSE(menu->FindChild("Main Panel")->ActiveInHierarchy()) << "the main panel shows under the options";
            menu->FindChild("Options Panel/Portuguese")->GetComponent<engine::Button>()->Click();
            engine.Run(1);
            menu->FindChild("Options Panel/Close")->GetComponent<engine::Button>()->Click();
            engine.Run(1);
            EXPECT_FALSE(menu->FindChild("Options Panel")->ActiveInHierarchy());
            EXPECT_TRUE(menu->FindChild("Main Panel")->ActiveInHierarchy()) << "Close leaves the menu empty";
        }
        for (const Label& l : labels) {
            const std::string wanted = LocalizationController::Text(l.key);
            EXPECT_FALSE(wanted.empty()) << language << ": " << l.path;
            EXPECT_EQ(text(l.path), wanted) << language << ": " << l.path;
        }
        EXPECT_NE(text("Main Panel/Options/Label"), "Options") << language;
    }
    ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
    engine.Run(2);
    EXPECT_EQ(InterfaceText("End Panel/Rate Us/Label"), "Avalie-nos");
    EXPECT_EQ(InterfaceText("Game Over Panel/Title"), "O Gorvane pegou você");
}

// A scene that cannot be loaded: the loading panel goes again, the message
// line says so, and play goes on with the touch controls back.
TEST_F(FullFlowTest, AFailedLoadHidesTheLoadingPanelAndSaysSo) {
    ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
    engine.Run(3);
    GameController::_instance->GoNextLevel("Nowhere");
    EXPECT_TRUE(Interface("Loading Panel")->ActiveSelf());
    engine.Run(5);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Pipe Dreams");
    EXPECT_FALSE(Interface("Loading Panel")->ActiveSelf()) << "the black panel stays over the level";
    EXPECT_EQ(InterfaceText("Message"), LocalizationController::Text({"GamePlayScenes", "FeedBackPlayer", "SceneLoadFailed"}));
    EXPECT_FALSE(InterfaceText("Message").empty());
    EXPECT_TRUE(Interface("Touch Controls")->ActiveSelf());
    EXPECT_TRUE(engine.FindWithTag("Player")->GetComponent<Kestrum::Player>()->Controls().ControlsEnabled());
}

// A load that fails from a panel that paused the game (the settings panel's
// Restart and Main menu, the game-over panel's Play again) leaves the game
// paused behind that panel, as it was: before, the unpause that begins
// every load stayed, and the player walked (dead, over game over) with the
// panel up.
TEST_F(FullFlowTest, AFailedLoadFromAPausedPanelLeavesTheGamePausedBehindIt) {
    struct Case {
        const char* level;
        const char* panel;
        const char* button;
        const char* loads;  // the scene the button loads, made unbuildable once the level is up
    } cases[] = {
        {"Pipe Dreams", "Settings Panel", "Restart", "Pipe Dreams"},
        {"The Lobby", "Settings Panel", "Main Menu", "MainMenu"},
        {"Habitable Zone", "Game Over Panel", "Play Again", "Habitable Zone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.panel) + "/" + c.button);
        ASSERT_TRUE(engine.Scenes().Load(c.level));
        engine.Run(3);
        if (std::string(c.panel) == "Settings Panel") {
            engine::InputManager& input = engine::InputManager::Of(engine);
            input.ScriptButton("Pause", true);
            engine.Run(1);
            input.ScriptButton("Pause", false);
            engine.Run(1);
        } else {
            PlayerLifeController::_instance.Get()->SetDamage(1000);
            engine.Run(2);
        }
        ASSERT_TRUE(Interface(c.panel)->ActiveSelf());
        engine.Scenes().RegisterBuilder(c.loads, [](engine::SceneBuilder&) { return false; });
        Interface((std::string(c.panel) + "/" + c.button).c_str())->GetComponent<engine::Button>()->Click();
        engine.Run(5);
        EXPECT_EQ(engine.Scenes().ActiveSceneName(), c.level);
        EXPECT_FALSE(Interface("Loading Panel")->ActiveSelf());
        EXPECT_TRUE(Interface(c.panel)->ActiveSelf());
        EXPECT_FALSE(engine.FindWithTag("Player")->GetComponent<Kestrum::Player>()->Controls().ControlsEnabled())
            << "play goes on behind the panel";
        EXPECT_EQ(engine.Find("Gorvane"), nullptr) << "the creature hunts behind the panel";
        EXPECT_FALSE(Interface("Touch Controls")->ActiveSelf());
        // The failure is said over the panel and its shade, not dimmed under them.
        const engine::SceneObject* message = Interface("Message");
        EXPECT_EQ(message->GetComponent<engine::UiText>()->text, "This level could not be loaded.");
        EXPECT_GT(message->SiblingIndex(), Interface(c.panel)->SiblingIndex());
        EXPECT_GT(message->SiblingIndex(), Interface("Settings Shade")->SiblingIndex());
    }
}

// The menu's Quit button asks the frame loop to end, as closing the window
// does; nothing else happens in the frame it is pressed.
TEST_F(FullFlowTest, TheMenusQuitButtonEndsTheGame) {
    ASSERT_TRUE(engine.Scenes().Load("MainMenu"));
    engine.Run(2);
    ASSERT_FALSE(engine::Application::QuitRequested());
    engine::InputDevices::Of(engine);
    ClickThroughTheWindow(engine, *engine.Find("Menu/Main Panel/Quit"));
    EXPECT_TRUE(engine::Application::QuitRequested());
    engine::Application::ClearQuitRequest();
}

TEST_F(FullFlowTest, MenuLanguageButtonsChangeTheTextsAtOnce) {
    ASSERT_TRUE(engine.Scenes().Load("MainMenu"));
    engine.Run(2);
    EXPECT_EQ(TextOf("Menu/Main Panel/Play/Label"), "Play");
    engine.Find("Menu/Main Panel/Options")->GetComponent<engine::Button>()->Click();  // opens the panel
    engine::SceneObject* spanish = engine.Find("Menu/Options Panel/Spanish");
    ASSERT_NE(spanish, nullptr);
    spanish->GetComponent<engine::Button>()->Click();  // no frame in between
    EXPECT_EQ(TextOf("Menu/Main Panel/Play/Label"), "Jugar");
    EXPECT_EQ(engine::PreferenceStore::Shared().GetString("Language"), "Spanish");
    EXPECT_EQ(engine.Find("Menu")->FindChild("Level Selection Panel/Description")->GetComponent<engine::UiText>()->Text(),
              LocalizationController::Text(
                  {"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", "Normal_Description"}));
}

TEST_F(FullFlowTest, ALevelsExitLeadsToTheNextLevel) {
    ASSERT_TRUE(engine.Scenes().Load("The Lobby"));
    engine.Run(5);
    WalkIntoTheExit();
    ASSERT_TRUE(RunUntil("Habitable Zone", 30));
    EXPECT_EQ(engine::PreferenceStore::Shared().GetString("Habitable Zone"), "Unlocked");
}

// The panels that end a game take the pad and the keys as the settings panel
// does: with no pointer, the player who died or finished the last level was
// left on them. The d-pad (or an arrow) reaches their first button and A (or
// Return) presses it: Play again on the game-over panel, Main menu on the
// closing screen.
TEST_F(FullFlowTest, TheGameOverPanelAndTheClosingScreenTakeThePadAndTheKeys) {
    engine::InputManager& input = engine::InputManager::Of(engine);
    struct Way {
        const char* name;
        std::function<void(bool)> down, confirm;
    };
    const Way ways[] = {
        {"pad", [&](bool d) { input.ReportGamepadButton(engine::GamepadButton::DpadDown, d); },
         [&](bool d) { input.ReportGamepadButton(engine::GamepadButton::A, d); }},
        {"keys", [&](bool d) { input.ReportKey(engine::KeyCode::DownArrow, d); },
         [&](bool d) { input.ReportKey(engine::KeyCode::Return, d); }},
    };
    auto press = [&](const std::function<void(bool)>& report) {
        report(true);
        engine.Run(1);
        report(false);
        engine.Run(1);
    };
    for (const Way& way : ways) {
        for (const bool died : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (died ? ", game over" : ", closing screen"));
            ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
            engine.Run(5);
            if (died) PlayerLifeController::_instance.Get()->SetDamage(1000);
            else WalkIntoTheExit();
            engine.Run(2);
            engine::SceneObject* panel = Interface(died ? "Game Over Panel" : "End Panel");
            ASSERT_TRUE(panel->ActiveSelf());
            press(way.down);
            auto* first = Interface(died ? "Game Over Panel/Play Again" : "End Panel/Main Menu")
                              ->GetComponent<engine::Button>();
            EXPECT_TRUE(first->Focused()) << "the first button has no focus";
            press(way.confirm);
            EXPECT_TRUE(Interface("Loading Panel")->ActiveSelf()) << "nothing was pressed";
            if (!died) EXPECT_TRUE(RunUntil("MainMenu", 600));
            for (int i = 0; i < 600 && Interface("Loading Panel") && Interface("Loading Panel")->ActiveSelf(); ++i)
                engine.Run(1);  // Play again's load
        }
    }
}

// Up and down on the settings panel go by rows as the panel shows them: down
// leaves the quality row at once (it walked Low, Medium, High before), goes
// on to the comfort button and then to Restart and Main menu below it (it went
// from Main menu up to the comfort button before), and round from the last
// row to the first; left and right walk a row.
TEST_F(FullFlowTest, UpAndDownOnTheSettingsPanelGoRowByRowAsOnScreen) {
    ASSERT_TRUE(engine.Scenes().Load("The Lobby"));
    engine.Run(5);
    engine::InputManager& input = engine::InputManager::Of(engine);
    struct Way {
        const char* name;
        std::function<void(int, bool)> report;  // -2 left, -1 up, 1 down, 2 right
    };
    using engine::GamepadButton;
    using engine::KeyCode;
    const Way ways[] = {
        {"pad",
         [&](int d, bool down) {
             input.ReportGamepadButton(d == 1    ? GamepadButton::DpadDown
                                       : d == -1 ? GamepadButton::DpadUp
                                       : d == 2  ? GamepadButton::DpadRight
                                                 : GamepadButton::DpadLeft,
                                       down);
         }},
        {"keys",
         [&](int d, bool down) {
             input.ReportKey(d == 1 ? KeyCode::DownArrow : d == -1 ? KeyCode::UpArrow : d == 2 ? KeyCode::RightArrow : KeyCode::LeftArrow,
                             down);
         }},
    };
    engine::SceneObject* panel = Interface("Settings Panel");
    auto focused = [&] {
        std::vector<engine::Selectable*> controls;
        panel->GetComponentsInChildren<engine::Selectable>(controls);
        std::string names;
        for (engine::Selectable* c : controls)
            if (c->Focused()) names += (names.empty() ? "" : ", ") + c->Object().Name();
        return names;
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        GameController::_instance->PauseGame();
        panel->SetActive(true);
        engine.Run(2);
        auto press = [&](int d) {
            way.report(d, true);
            engine.Run(1);
            way.report(d, false);
            engine.Run(1);
            return focused();
        };
        EXPECT_EQ(press(1), "Close") << "the top row: the close button in the corner";
        EXPECT_EQ(press(1), "Sensitivity");
        EXPECT_EQ(press(1), "Medium") << "the quality toggle under the slider";
        EXPECT_EQ(press(1), "Comfort") << "down walked along the quality row";
        EXPECT_EQ(press(1), "Restart");
        EXPECT_EQ(press(2), "Main Menu");
        EXPECT_EQ(press(-1), "Comfort") << "up from Main menu";
        EXPECT_EQ(press(-1), "Medium");
        EXPECT_EQ(press(-2), "Low");
        EXPECT_EQ(press(1), "Comfort");
        EXPECT_EQ(press(1), "Restart");
        EXPECT_EQ(press(1), "Close") << "round from the last row to the first";
        EXPECT_EQ(press(-1), "Main Menu") << "round from the first row to the last, under the close button";
        panel->SetActive(false);
        GameController::_instance->UnPauseGame();
        engine.Run(2);
    }
}

// Every device leaves the settings panel back to play, once: the pause key
// (Escape, Start), the pad's B (which goes back on every panel) and a click
// or a tap on its close button; a finger opens it with the on-screen pause
// button. Before, B did nothing there, and a touch screen had no way to the
// panel nor, once losing the window's focus had opened it, back to play.
TEST_F(FullFlowTest, EveryDeviceLeavesTheSettingsPanelBackToPlay) {
    using T = engine::DeviceEvent::Type;
    ASSERT_TRUE(engine.Scenes().Load("The Lobby"));
    engine.Run(5);
    DeviceEvents events(engine);
    const engine::Vector2 screen = events.Screen();
    const auto send = [&](T type, int code = 0, engine::Vector2 at = {}) { events.Send(type, code, at); };
    const auto windowPoint = [&](const engine::SceneObject& o) { return events.WindowPoint(o); };
    constexpr int kEscape = 27, kPadB = 1, kPadStart = 6;  // SDL's codes
    engine::SceneObject* panel = Interface("Settings Panel");
    engine::SceneObject* close = Interface("Settings Panel/Close");
    const auto Playing = [&] {
        return engine.FindWithTag("Player")->GetComponent<Kestrum::Player>()->Controls().ControlsEnabled();
    };
    ASSERT_NE(close, nullptr);
    auto* touch = Interface("Touch Controls")->GetComponent<engine::TouchControls>();
    std::size_t pauseButton = touch->buttons.size();
    for (std::size_t i = 0; i < touch->buttons.size(); ++i)
        if (touch->buttons[i].name == "Pause") pauseButton = i;
    ASSERT_LT(pauseButton, touch->buttons.size()) << "no on-screen pause button";
    struct Way {
        const char* name;
        std::function<void()> open, leave;
    };
    const auto key = [&](int code) {
        send(T::KeyDown, code);
        send(T::KeyUp, code);
    };
    const auto pad = [&](int code) {
        send(T::PadDown, code);
        send(T::PadUp, code);
    };
    const auto tap = [&](engine::Vector2 windowAt) {
        send(T::FingerDown, 0, windowAt / screen);
        send(T::FingerUp, 0, windowAt / screen);
    };
    const Way ways[] = {
        {"Escape", [&] { key(kEscape); }, [&] { key(kEscape); }},
        {"Start", [&] { pad(kPadStart); }, [&] { pad(kPadStart); }},
        {"B", [&] { pad(kPadStart); }, [&] { pad(kPadB); }},
        {"a click on the close button", [&] { key(kEscape); },
         [&] {
             send(T::MouseMotion, 0, windowPoint(*close));
             send(T::MouseDown, 1, windowPoint(*close));
             send(T::MouseUp, 1, windowPoint(*close));
         }},
        {"a tap",
         [&] {
             tap({screen.x * 0.7f, screen.y * 0.5f});  // on the look area: touch in use
             ASSERT_TRUE(engine::TouchControls::TouchInUse());
             const engine::Vector2 at = touch->ButtonCentre(pauseButton);
             tap({at.x, screen.y - at.y});
         },
         [&] { tap(windowPoint(*close)); }},
        {"focus lost, then a tap", [&] {
             engine::Application::ReportFocus(false);
             engine.Run(1);
             engine::Application::ReportFocus(true);
         },
         [&] { tap(windowPoint(*close)); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.open();
        engine.Run(2);
        ASSERT_TRUE(panel->ActiveSelf()) << "the panel did not open";
        ASSERT_FALSE(Playing());
        way.leave();
        engine.Run(3);
        EXPECT_FALSE(panel->ActiveSelf()) << "the panel stays";
        EXPECT_TRUE(Playing()) << "not back to play";
        EXPECT_NE(engine.Find("Gorvane"), nullptr) << "the creature stays paused";
    }
    engine::TouchControls::SetTouchInUse(false);
}

// B leaves the settings panel and is also crouch (held): kept down after
// play resumes it does not crouch; let go and pressed again, it does.
TEST_F(FullFlowTest, BHeldFromTheSettingsPanelDoesNotCrouchUntilPressedAgain) {
    ASSERT_TRUE(engine.Scenes().Load("The Lobby"));
    engine.Run(30);
    engine::InputManager& input = engine::InputManager::Of(engine);
    auto* player = engine.FindWithTag("Player")->GetComponent<Kestrum::Player>();
    const auto pad = [&](engine::GamepadButton b, bool down) {
        input.ReportGamepadButton(b, down);
        engine.Run(1);
    };
    pad(engine::GamepadButton::Start, true);
    pad(engine::GamepadButton::Start, false);
    ASSERT_TRUE(Interface("Settings Panel")->ActiveSelf());
    pad(engine::GamepadButton::B, true);
    engine.Run(30);
    ASSERT_FALSE(Interface("Settings Panel")->ActiveSelf());
    ASSERT_TRUE(player->Controls().ControlsEnabled());
    EXPECT_FALSE(player->IsCrouching()) << "B held from the panel crouches";
    pad(engine::GamepadButton::B, false);
    pad(engine::GamepadButton::B, true);
    engine.Run(30);
    EXPECT_TRUE(player->IsCrouching()) << "B pressed in play does not crouch";
    pad(engine::GamepadButton::B, false);
}

TEST_F(FullFlowTest, GameplayPanelsAreLabelledAndTheLastLevelClosesOnTheEndScreen) {
    ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
    engine.Run(5);
    EXPECT_EQ(InterfaceText("Settings Panel/Restart/Label"), "Restart");
    EXPECT_EQ(InterfaceText("Settings Panel/Main Menu/Label"), "Main menu");
    EXPECT_EQ(InterfaceText("Settings Panel/Quality/Medium/Label"), "Medium");
    EXPECT_EQ(InterfaceText("Game Over Panel/Play Again/Label"), "Play again");
    EXPECT_EQ(InterfaceText("Loading Panel/Caption"),
              LocalizationController::Text({"GamePlayScenes", "FeedBackPlayer", "LoadingBar"}));
    EXPECT_EQ(InterfaceText("End Panel/Title"), "You made it through every level");
    // The game-over panel says what happened above its two buttons.
    EXPECT_EQ(InterfaceText("Game Over Panel/Title"), "The Gorvane got you");

    engine::SceneObject* end = Interface("End Panel");
    ASSERT_NE(end, nullptr);
    EXPECT_FALSE(end->ActiveSelf());
    WalkIntoTheExit();
    EXPECT_TRUE(end->ActiveSelf());
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Pipe Dreams");  // the screen waits for a button
    EXPECT_EQ(engine.Find("Gorvane"), nullptr);  // paused (inactive) behind it
    // The pause key cannot open the settings panel over it (closing that
    // would hand the player their input back).
    engine::InputManager::Of(engine).ScriptButton("Pause", true);
    engine.Run(2);
    engine::InputManager::Of(engine).ScriptButton("Pause", false);
    engine.Run(1);
    EXPECT_FALSE(Interface("Settings Panel")->ActiveSelf());

    Interface("End Panel/Main Menu")->GetComponent<engine::Button>()->Click();
    EXPECT_TRUE(Interface("Loading Panel")->ActiveSelf());
    ASSERT_TRUE(RunUntil("MainMenu", 30));
}

}  // namespace

// A player's quick taps on a 30 Hz frame: each key pressed and let go between
// two frames, from the devices themselves. Each tap acts once: a jump, one
// pistol shot (also from the gamepad's trigger, which must let go between
// shots), the pause panel opened and shut.
TEST_F(FullFlowTest, TapsShorterThanAFrameActOnceAt30Hz) {
    ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
    constexpr float k30Hz = 1.0f / 30.0f;
    engine.Run(10, k30Hz);
    engine::InputManager& input = engine::InputManager::Of(engine);
    const auto tapKey = [&](engine::KeyCode key) {
        input.ReportKey(key, true);
        input.ReportKey(key, false);
        engine.Run(12, k30Hz);  // longer than the pistol's 0.25 s between shots
    };
    WeaponManager& weapons = *WeaponManager::_instance.Get();
    WeaponBase& pistol = weapon_models::BuildGun(weapons.Object(), weapon_models::GunNamed("Pistol01"), nullptr);
    weapons.EquipWeapon(&pistol);
    pistol.currentAmmo = 12;
    pistol.reloadingAmmo = false;
    engine.Run(30, k30Hz);

    tapKey(engine::KeyCode::Mouse0);
    EXPECT_EQ(pistol.currentAmmo, 11) << "a click shorter than a frame";
    tapKey(engine::KeyCode::Mouse0);
    EXPECT_EQ(pistol.currentAmmo, 10);
    for (int shot = 0; shot < 2; ++shot) {
        input.ReportGamepadAxis(engine::GamepadAxis::RightTrigger, 1);
        engine.Run(2, k30Hz);
        input.ReportGamepadAxis(engine::GamepadAxis::RightTrigger, 0);
        engine.Run(12, k30Hz);
    }
    EXPECT_EQ(pistol.currentAmmo, 8) << "the trigger let go between two pulls";

    engine::SceneObject* playerObject = engine.FindWithTag("Player");
    auto* player = playerObject->GetComponent<Kestrum::Player>();
    engine.Run(30, k30Hz);
    ASSERT_TRUE(player->IsGrounded());
    const float y0 = playerObject->GetTransform().Position().y;
    input.ReportKey(engine::KeyCode::Space, true);
    input.ReportKey(engine::KeyCode::Space, false);
    float top = y0;
    for (int f = 0; f < 15; ++f) {
        engine.Step(k30Hz);
        top = std::max(top, playerObject->GetTransform().Position().y);
    }
    EXPECT_GT(top - y0, 0.5f) << "a jump tap";

    tapKey(engine::KeyCode::Escape);
    EXPECT_TRUE(Interface("Settings Panel")->ActiveSelf()) << "a pause tap";
    tapKey(engine::KeyCode::Escape);
    EXPECT_FALSE(Interface("Settings Panel")->ActiveSelf());
}
