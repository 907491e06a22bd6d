#include "content/world/player_rig.h"

#include "ads/ads_system.h"
#include "ads/practice_mode_ads.h"
#include "ads/rewarded_controller.h"
#include "comfort/captions.h"
#include "comfort/comfort_rig.h"
#include "comfort/comfort_screen.h"
#include "comfort/slider_number.h"
#include "content/interface_pictures.h"
#include "content/player_body.h"
#include "content/weapon_models.h"
#include "content/world/gameplay_controls.h"
#include "game/end_game_controller.h"
#include "game/feed_back_player_controller.h"
#include "game/game_controller.h"
#include "game/graphic_quality_controller.h"
#include "game/interface_look.h"
#include "game/sensitivity_controller.h"
#include "items/interact_controller.h"
#include "items/inventory_system.h"
#include "items/slot_row.h"
#include "items/ui_slot_item.h"
#include "life/player_life_controller.h"
#include "localization/loading_bar_localization.h"
#include "localization/localization_game_play.h"
#include "localization/localized_text.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/capsule_controller.h"
#include "platform/physics/layer_mask.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/focus_navigator.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/toggle_group.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/waypoint_marker.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "player/modules/stamina_module.h"
#include "player/player.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace {

namespace pictures = interface_pictures;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace look = interface_look;

engine::SceneObject& Element(engine::SceneObject& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax,
                             Vector2 position, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
    engine::SceneObject& o = parent.CreateChild(name);
    auto& r = o.AddComponent<engine::RectLayout>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    r.pivot = pivot;
    return o;
}

engine::UiText& Text(engine::SceneObject& parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size,
                     float fontSize, std::string text = {}) {
    engine::SceneObject& o = Element(parent, name, anchor, anchor, position, size);
    auto& t = o.AddComponent<engine::UiText>();
    t.fontSize = fontSize;
    t.text = std::move(text);
    return t;
}

// A thin bar with a dark back and a coloured fill, 0..1.
engine::Slider& Bar(engine::SceneObject& parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size,
                    Vector4 fill) {
    engine::SceneObject& o = Element(parent, name, anchor, anchor, position, size);
    o.AddComponent<engine::UiImage>().colour = look::kTrack;
    auto& slider = o.AddComponent<engine::Slider>();
    slider.interactable = false;
    engine::SceneObject& f = Element(o, "Fill", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto& image = f.AddComponent<engine::UiImage>();
    image.colour = fill;
    image.raycastTarget = false;
    slider.fillRect = f.GetComponent<engine::RectLayout>();
    slider.value = 1;
    return slider;
}

// A labelled button; the label's text is set by the caller (most are
// localised at start).
engine::Button& PanelButton(engine::SceneObject& parent, const char* name, Vector2 position, engine::UiText** label,
                            Vector2 size = {240, 56}) {
    engine::SceneObject& o = Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    o.AddComponent<engine::UiImage>().colour = look::kControl;
    auto& button = o.AddComponent<engine::Button>();
    *label = &Text(o, "Label", {0.5f, 0.5f}, {0, 0}, size, 26);
    return button;
}

// The low / medium / high row of exclusive toggles with its controller.
void QualityRow(engine::SceneObject& parent, Vector2 position, LocalizationGamePlay& texts) {
    engine::SceneObject& row = Element(parent, "Quality", {0.5f, 0.5f}, {0.5f, 0.5f}, position, {450, 50});
    auto& group = row.AddComponent<engine::ToggleGroup>();
    auto& quality = row.AddComponent<GraphicQualityController>();
    struct Choice {
        const char* name;
        engine::Ref<engine::UiText> LocalizationGamePlay::*label;
        engine::Ref<engine::Toggle> GraphicQualityController::*toggle;
    };
    // The controller adds the toggles' handlers itself at its start, after
    // setting them from the stored level (so that setting them applies
    // nothing): none here, or each change would apply twice.
    const Choice choices[] = {
        {"Low", &LocalizationGamePlay::low, &GraphicQualityController::toggle_QualityLow},
        {"Medium", &LocalizationGamePlay::medium, &GraphicQualityController::toggle_QualityMedium},
        {"High", &LocalizationGamePlay::high, &GraphicQualityController::toggle_QualityHigh},
    };
    for (int i = 0; i < 3; ++i) {
        const Choice& c = choices[i];
        engine::SceneObject& o = Element(row, c.name, {0.5f, 0.5f}, {0.5f, 0.5f}, {-150 + 150 * float(i), 0}, {140, 50});
        o.AddComponent<engine::UiImage>().colour = look::kControl;
        auto& toggle = o.AddComponent<engine::Toggle>();
        engine::SceneObject& check = Element(o, "Check", {0, 0}, {1, 0}, {0, 3}, {0, 4});
        auto& mark = check.AddComponent<engine::UiImage>();
        mark.colour = look::kAccent;
        mark.raycastTarget = false;
        toggle.graphic = &mark;
        toggle.SetGroup(&group);
        texts.*c.label = &Text(o, "Label", {0.5f, 0.5f}, {0, 0}, {140, 50}, 24, c.name);
        quality.*c.toggle = &toggle;
    }
}

// The picture of the gun in hand beside its magazine count: follows the weapon
// manager's gun in hand (a switch, a pick-up), hidden with no gun in hand.
class GunInHandPicture : public engine::Component {
public:
    engine::Ref<engine::UiImage> image;

protected:
    void OnUpdate() override {
        engine::UiImage* picture = image.Get();
        WeaponManager* weapons = WeaponManager::_instance.Get();
        WeaponBase* gun = weapons ? weapons->currentWeapon.Get() : nullptr;
        if (!picture || (gun == shown_.Get() && picture->Enabled() == (gun != nullptr))) return;
        shown_ = gun;
        const char* name = gun ? PictureOf(*gun) : nullptr;
        if (name) picture->sprite = name;  // only on a change: a long name allocates
        picture->SetEnabled(name != nullptr);
    }

private:
    // The gun's picture by its object's name, which is its class's.
    static const char* PictureOf(const WeaponBase& gun) {
        using weapon_models::Gun;
        for (Gun g : {Gun::Pistol01, Gun::M16, Gun::Mp5, Gun::RiflePremium, Gun::Shotgun})
            if (gun.Object().Name() == weapon_models::GunName(g)) return pictures::kGuns[int(g)];
        return nullptr;
    }

    engine::Ref<WeaponBase> shown_;
};

}  // namespace

PlayerRig BuildPlayer(engine::SceneBuilder& b, const Vector3& feet, float yawDegrees) {
    // ---- the player ----
    const PlayerBody body = BuildPlayerBody(b, feet + Vector3(0, 0.05f, 0), engine::Euler(0, yawDegrees, 0));
    engine::SceneObject& player = *body.object;
    engine::SceneObject& camera = *body.camera;
    camera.AddComponent<engine::Camera>().fieldOfView = 70;
    camera.AddComponent<engine::AudioListener>();
    engine::SceneObject& flashlightObject = camera.CreateChild("Flashlight");
    auto& flashlight = flashlightObject.AddComponent<engine::Light>();
    flashlight.type = engine::LightType::Spot;
    flashlight.range = 18;
    flashlight.spotAngle = 50;
    flashlight.intensity = 1.6f;
    flashlight.colour = Vector4(1.0f, 0.95f, 0.85f, 1);
    flashlightObject.SetActive(false);  // a power-up switches it on

    auto& controller = AddFirstPersonController(body);
    // The controls offer both a crouch to hold and one to toggle: both work
    // (the comfort option may narrow it to one).
    controller.Movement().Crouch().SetCrouchToggle(
        Kestrum::Player::MovementSettings::CrouchSettings::CrouchToggleOption::Both);
    auto& stamina = *player.GetComponent<Kestrum::Modules::StaminaModule>();
    auto& sensitivity = player.AddComponent<SensitivityController>();

    // ---- the gameplay interface ----
    engine::SceneObject& ui = b.CreateObject("Gameplay Interface");
    ui.AddComponent<engine::Canvas>();
    ui.AddComponent<engine::RectLayout>();

    // Bars, bottom left: life above stamina.
    engine::Slider& life = Bar(ui, "Life Bar", {0, 0}, {190, 70}, {320, 14}, Vector4(0, 1, 0, 1));
    // Its number beside it: the bar's colour is never the only reading.
    auto& lifeNumber = ui.AddComponent<comfort::SliderNumber>();
    lifeNumber.slider = &life;
    lifeNumber.text = &Text(ui, "Life Number", {0, 0}, {385, 70}, {70, 30}, 24);
    lifeNumber.text.Get()->align = engine::TextAlign::Left;
    engine::Slider& staminaBar = Bar(ui, "Stamina Bar", {0, 0}, {190, 48}, {320, 8}, Vector4(0.9f, 0.8f, 0.3f, 1));
    stamina.sliderStamina = &staminaBar;
    // The creature's life, upper middle: below the inventory, left of the
    // gun in hand on a 4:3 screen, over the message line. Its maximum and
    // value are the creature's own, set when it starts.
    engine::Slider& creatureLife =
        Bar(ui, "Creature Life Bar", {0.5f, 1}, {0, -140}, {280, 10}, Vector4(0.8f, 0.15f, 0.1f, 1));

    // Blood overlay over the whole screen, below the panels.
    engine::SceneObject& blood = Element(ui, "Blood Overlay", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto& bloodImage = blood.AddComponent<engine::UiImage>();
    bloodImage.sprite = pictures::kBloodOverlay;  // thick at the edges, clear in the middle
    bloodImage.colour = Vector4(0.55f, 0.0f, 0.0f, 0.6f);
    bloodImage.raycastTarget = false;

    // Where the controls go (reference px, 720 high; the narrowest screen,
    // 4:3, is 960 wide): the inventory along the top left and the power-ups
    // along the top right, the messages below them in the middle, the bars
    // and the move stick bottom left, the magazine under the power-ups, and
    // the thumb's buttons bottom right in three rows (the on-screen
    // controls' own row along the bottom edge). Nothing meets at 4:3, 16:9 or
    // a phone's 19.5:9 (tests/content/interface_layout_test.cpp).

    // The message line, upper middle, below the right-hand column (the
    // practice banner, the power-ups, the magazine count), which it would
    // cross on a 4:3 screen.
    engine::UiText& message = Text(ui, "Message", {0.5f, 1}, {0, -210}, {900, 48}, 30);
    auto& messages = ui.AddComponent<FeedBackPlayerController>();
    messages.feedBackText = &message;

    // Six inventory slots, top left, placed along the row in their display
    // order (an emptied slot moves to the end).
    auto& inventory = ui.AddComponent<InventorySystem>();
    engine::SceneObject& row = Element(ui, "Inventory", {0, 1}, {0, 1}, {230, -55}, {420, 70});
    auto& rowLayout = row.AddComponent<SlotRow>();
    for (int i = 0; i < 6; ++i) {
        engine::SceneObject& slotObject = Element(row, "Slot", {0, 0.5f}, {0, 0.5f}, {0, 0}, {64, 64});
        // Faces carry their own backdrop: shown untinted.
        auto& slotImage = slotObject.AddComponent<engine::UiImage>();
        slotImage.sprite = pictures::kSlotEmpty;
        slotImage.colour = Vector4(1, 1, 1, 1);
        slotObject.AddComponent<engine::Button>();
        engine::UiText& count = Text(slotObject, "Count", {1, 0}, {-14, 12}, {40, 24}, 20);
        auto& slot = slotObject.AddComponent<UISlotItem>();
        slot.amount_UI = &count;
        slot.defaultSprite = pictures::kSlotEmpty;
        inventory.slot.emplace_back(&slotObject);
    }
    rowLayout.Arrange();

    // The on-screen controls (the game controller shows and hides them with
    // the player's input; they draw only while touch is in use).
    engine::SceneObject& touch = Element(ui, "Touch Controls", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto& touchControls = touch.AddComponent<engine::TouchControls>();
    // Jump, crouch and sprint as the controls place them, with the pictures
    // that exist (sprint keeps its symbol); the gameplay buttons in two rows
    // above them, fire the largest, next to the thumb's rest. They press the
    // named buttons that the desktop keys press (GameplayControls).
    for (engine::TouchControls::TouchButton& button : touchControls.buttons) {
        if (button.name == "Jump") button.sprite = pictures::kTouchJump;
        if (button.name == "Crouch Toggle") button.sprite = pictures::kTouchCrouch;
    }
    const engine::TouchControls::TouchButton gameplayButtons[] = {
        {"Fire", "", pictures::kTouchFire, {1, 0}, {-110, 200}, 58},
        {"Reload", "", pictures::kTouchReload, {1, 0}, {-240, 200}, 40},
        {"Switch Weapon", "", pictures::kTouchSwitch, {1, 0}, {-350, 200}, 38},
        {"Interact", "", pictures::kInteract, {1, 0}, {-110, 320}, 40},
        {"Medkit", "", pictures::kTouchMedkit, {1, 0}, {-240, 320}, 38},
        {"Pick Up", "", pictures::kTouchPickUp, {1, 0}, {-350, 320}, 38},
    };
    touchControls.buttons.insert(touchControls.buttons.end(), std::begin(gameplayButtons), std::end(gameplayButtons));

    auto& game = ui.AddComponent<GameController>();
    game.mobileInput = &touch;
    game.player_Kestrum = &controller;
    game.versonCode = &Text(ui, "Version", {0, 0}, {75, 18}, {130, 22}, 15);  // under the bars

    // The texts of the settings, game-over and end panels, set at start in
    // the current language.
    auto& texts = ui.AddComponent<LocalizationGamePlay>();

    // Settings panel, hidden until the pause button opens it: sensitivity,
    // graphics quality, the on-screen controls' note, restart, main menu.
    engine::SceneObject& settings = Element(ui, "Settings Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 560});
    settings.AddComponent<engine::UiImage>().colour = look::kPanel;
    texts.Sensitivity = &Text(settings, "Sensitivity Label", {0.5f, 0.5f}, {0, 225}, {600, 36}, 28);
    engine::Slider& sensitivitySlider = Bar(settings, "Sensitivity", {0.5f, 0.5f}, {-30, 180}, {400, 24}, Vector4(0.8f, 0.8f, 0.8f, 1));
    sensitivitySlider.interactable = true;
    sensitivitySlider.minValue = 0.1f;
    sensitivitySlider.maxValue = 5;
    sensitivity.sliderSensitivity = &sensitivitySlider;
    // Dragging the slider sets the sensitivity (stored, and on the player).
    sensitivitySlider.OnValueChanged.Subscribe([controller = engine::Ref<SensitivityController>(&sensitivity)](float) {
        if (SensitivityController* c = controller.Get()) c->SetSensitivity();
    });
    sensitivity.textValue = &Text(settings, "Sensitivity Value", {0.5f, 0.5f}, {230, 180}, {80, 30}, 24);
    texts.graphicQuality = &Text(settings, "Quality Label", {0.5f, 0.5f}, {0, 120}, {600, 36}, 28);
    QualityRow(settings, {0, 70}, texts);
    texts.JoystickConfiguration = &Text(settings, "Joystick Title", {0.5f, 0.5f}, {0, 5}, {700, 36}, 28);
    texts.JoystickConfigurationDiscription = &Text(settings, "Joystick Description", {0.5f, 0.5f}, {0, -35}, {700, 30}, 20);
    engine::UiText* label = nullptr;
    engine::Button& restart = PanelButton(settings, "Restart", {-140, -200}, &label);
    restart.onClick.Add(engine::Bind(&game, &GameController::Restart));
    texts.Restart = label;
    engine::Button& settingsMenu = PanelButton(settings, "Main Menu", {140, -200}, &label);
    settingsMenu.onClick.Add(engine::Bind(&game, &GameController::GoMainMenu));
    texts.MainMenu = label;
    // Comfort and accessibility: its screen over the panel, and the gamepad's
    // focus through the panel's controls (d-pad or stick, A to use).
    engine::Button& comfortButton = comfort::ComfortButton(settings, "Comfort", {0, -122}, {360, 56}, &label);
    comfort::ComfortScreen& comfortScreen = comfort::AddComfortScreen(settings);  // last: drawn over the panel
    comfortButton.onClick.Add(engine::Bind(&comfortScreen, &comfort::ComfortScreen::Show));
    SetLocalizedText(label, {"Comfort", "Screen", "Open"});
    settings.AddComponent<engine::FocusNavigator>();
    settings.SetActive(false);

    // Game over: play again or leave.
    engine::SceneObject& gameOver = Element(ui, "Game Over Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    gameOver.AddComponent<engine::UiImage>().colour = Vector4(0, 0, 0, 0.75f);
    engine::Button& playAgain = PanelButton(gameOver, "Play Again", {-140, -60}, &label);
    playAgain.onClick.Add(engine::Bind(&game, &GameController::Restart));
    texts.PlayAgain_GameOver = label;
    engine::Button& gameOverMenu = PanelButton(gameOver, "Main Menu", {140, -60}, &label);
    gameOverMenu.onClick.Add(engine::Bind(&game, &GameController::GoMainMenu));
    texts.MainMenu_GameOver = label;
    gameOver.SetActive(false);

    // Loading panel with its bar and caption.
    engine::SceneObject& loading = Element(ui, "Loading Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    loading.AddComponent<engine::UiImage>().colour = Vector4(0, 0, 0, 1);
    engine::Slider& loadingBar = Bar(loading, "Bar", {0.5f, 0.5f}, {0, -120}, {600, 10}, Vector4(0.9f, 0.9f, 0.9f, 1));
    // (The caption's setter sits on the active interface: a component on an
    // inactive object is created only when the object is first shown.)
    ui.AddComponent<LoadingBarLocalization>().UI_Text = &Text(loading, "Caption", {0.5f, 0.5f}, {0, -80}, {600, 36}, 26);
    loading.SetActive(false);
    game.loadingPanel = &loading;
    game.loading_Progress_Slider = &loadingBar;

    // The end of the last level: the way back to the menu and the store
    // page, shown by the level's exit instead of a next level.
    engine::SceneObject& end = Element(ui, "End Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    end.AddComponent<engine::UiImage>().colour = Vector4(0, 0, 0, 0.85f);
    SetLocalizedText(&Text(end, "Title", {0.5f, 0.5f}, {0, 80}, {1200, 60}, 44),
                     {"GamePlayScenes", "FeedBackPlayer", "GameCompleted"});
    auto& ending = end.AddComponent<EndGameController>();
    ending.loadingPanel = &loading;
    ending.loading_Progress_Slider = &loadingBar;
    engine::Button& endMenu = PanelButton(end, "Main Menu", {-140, -60}, &label);
    endMenu.onClick.Add(engine::Bind(&ending, &EndGameController::MainMenu));
    SetLocalizedText(label, {"GamePlayScene", "Settings", "MainMenu"});
    engine::Button& rate = PanelButton(end, "Rate Us", {140, -60}, &label);
    rate.onClick.Add(engine::Bind(&ending, &EndGameController::RateUs));
    SetLocalizedText(label, {"MainMenuScene", "Main_Panel", "RateUs_Button"});  // as the main menu's button
    end.SetActive(false);

    auto& lifeController = ui.AddComponent<PlayerLifeController>();
    lifeController.maxLife = 100;
    lifeController.lifeSlider = &life;
    lifeController.bloodScreen = &bloodImage;
    lifeController.gameOverPanel = &gameOver;

    // Guns: the manager on the camera (the guns are its children), the
    // magazine count with the gun's picture under the power-ups.
    camera.AddComponent<engine::AudioSource>().playOnAwake = false;
    auto& weapons = camera.AddComponent<WeaponManager>();
    weapons.currentWeaponAmmo = &Text(ui, "Ammunition", {1, 1}, {-85, -160}, {130, 40}, 30);
    weapons.currentWeaponAmmo.Get()->align = engine::TextAlign::Left;  // right beside the gun
    engine::SceneObject& gunObject = Element(ui, "Gun In Hand", {1, 1}, {1, 1}, {-210, -160}, {96, 48});
    auto& gunImage = gunObject.AddComponent<engine::UiImage>();
    gunImage.colour = Vector4(0.91f, 0.89f, 0.85f, 0.9f);  // a mark: tinted like the text beside it
    gunImage.raycastTarget = false;
    gunImage.SetEnabled(false);  // no gun in hand yet
    ui.AddComponent<GunInHandPicture>().image = &gunImage;

    // Use: the look ray and its indicator in the middle of the view.
    engine::SceneObject& icon = Element(ui, "Use Indicator", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {36, 36});
    // A shape as well as a colour: a hand pointing at the thing to use.
    auto& iconImage = icon.AddComponent<engine::UiImage>();
    iconImage.sprite = pictures::kInteract;
    iconImage.colour = Vector4(1, 1, 1, 0.9f);
    iconImage.raycastTarget = false;  // a finger on it still looks round
    icon.SetActive(false);
    auto& interact = ui.AddComponent<InteractController>();
    // Only what Interact can use lights the hand: the "Interactive" layer.
    interact.layerMask = engine::LayerBit(engine::LayerFromName("Interactive"));
    interact.cameraPlayer = &camera;
    interact.interactIcon = &icon;

    auto& controls = ui.AddComponent<GameplayControls>();
    controls.player = &controller;
    controls.settingsPanel = &settings;

    // Advertising: the service (one for the whole run; a later copy removes
    // itself), the five power-ups along the top right under the strip that
    // Practice's banner takes, and practice mode.
    b.CreateObject("Advertising").AddComponent<ADS_System>();
    engine::UiText& powerUpLine = Text(ui, "Power-up Message", {0.5f, 1}, {0, -255}, {900, 40}, 26);
    auto& rewards = ui.AddComponent<RewardedController>();
    rewards.staminaModule = &stamina;
    rewards.feedBackText = &powerUpLine;
    rewards.flashLight = &flashlightObject;
    struct PowerUp {
        const char* name;
        const char* picture;
        void (RewardedController::*call)();
    };
    const PowerUp powerUps[] = {
        {"Tracker", pictures::kPowerUpTracker, &RewardedController::CallRadarADS},
        {"Double Stamina", pictures::kPowerUpStamina, &RewardedController::CallDoubleStamina},
        {"Flashlight", pictures::kPowerUpFlashlight, &RewardedController::CallFlashLight},
        {"Full Heal", pictures::kPowerUpHeal, &RewardedController::CallMedkitADS},
        {"Full Magazine", pictures::kPowerUpMagazine, &RewardedController::CallBulletADS},
    };
    engine::Button* powerButtons[5] = {};
    for (int i = 0; i < 5; ++i) {
        engine::SceneObject& o = Element(ui, powerUps[i].name, {1, 1}, {1, 1}, {-330 + 70 * float(i), -90}, {60, 60});
        auto& face = o.AddComponent<engine::UiImage>();
        face.sprite = powerUps[i].picture;
        face.colour = Vector4(1, 1, 1, 1);
        auto& button = o.AddComponent<engine::Button>();
        button.onClick.Add(engine::Bind(&rewards, powerUps[i].call));
        powerButtons[i] = &button;
    }
    rewards.radarButton = powerButtons[0];
    rewards.stamina_Reward_Button = powerButtons[1];
    rewards.flashLightButton = powerButtons[2];
    engine::SceneObject& markerObject = Element(ui, "Tracker Marker", {0, 0}, {0, 0}, {0, 0}, {40, 40});
    auto& markerImage = markerObject.AddComponent<engine::UiImage>();
    markerImage.sprite = pictures::kWaypoint;
    markerImage.colour = Vector4(0.85f, 0.25f, 0.2f, 0.9f);
    markerImage.raycastTarget = false;  // it moves over the look area
    auto& marker = markerObject.AddComponent<engine::WaypointMarker>();
    marker.SetEnabled(false);  // the tracker reward enables it
    rewards.wayPointIndicator = &marker;
    ui.AddComponent<PracticeModeADS>().feedBackText = &powerUpLine;

    // The comfort settings in play, and the captions above the bars.
    auto& comfortRig = ui.AddComponent<comfort::ComfortRig>();
    comfortRig.player = &controller;
    comfortRig.settingsPanel = &settings;
    comfortRig.touchControls = &touchControls;
    comfortRig.sensitivitySlider = &sensitivitySlider;
    Element(ui, "Captions", {0.5f, 0}, {0.5f, 0}, {0, 130}, {900, 200}, {0.5f, 0}).AddComponent<comfort::Captions>();

    // The panels cover everything built after them (power-ups, marker, use
    // indicator, captions): last in drawing order, so also the first to take
    // a pointer; the loading panel over all.
    for (engine::SceneObject* panel : {&settings, &gameOver, &end, &loading}) panel->SetAsLastSibling();

    PlayerRig rig;
    rig.rewards = &rewards;
    rig.tracker = &marker;
    rig.player = &player;
    rig.camera = &camera;
    rig.controller = &controller;
    rig.game = &game;
    rig.life = &lifeController;
    rig.weapons = &weapons;
    rig.endPanel = &end;
    rig.creatureLife = &creatureLife;
    return rig;
}

engine::NavMeshSettings PlayerNavigationSettings() {
    engine::NavMeshSettings settings;
    settings.agentRadius = 0.4f;
    settings.agentHeight = 1.9f;
    settings.agentClimb = 0.35f;
    settings.agentSlope = 40.0f;
    return settings;
}
