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

// ---- where everything goes ---------------------------------------------------
// Reference px, 720 high; the narrowest screen, 4:3, is 960 wide. The
// inventory runs along the top left and the power-ups along the top right,
// the messages below them in the middle, the bars and the move stick bottom
// left, the magazine under the power-ups, and the thumb's buttons bottom
// right in three rows (the on-screen controls' own row along the bottom
// edge). Nothing meets at 4:3, 16:9 or a phone's 19.5:9
// (tests/content/interface_layout_test.cpp).

// A rect: its anchors (fractions of the parent's rect), its offset from them
// and its size (reference px), its pivot.
struct Place {
    Vector2 anchorMin, anchorMax;
    Vector2 position, size;
    Vector2 pivot{0.5f, 0.5f};
};
// Anchored at one point of the parent.
constexpr Place At(Vector2 anchor, Vector2 position, Vector2 size) { return {anchor, anchor, position, size}; }
// A text's rect and its font size (reference px).
struct TextPlace {
    Place place;
    float fontSize;
};

constexpr Vector2 kBottomLeft{0, 0}, kBottomRight{1, 0}, kTopLeft{0, 1}, kTopMiddle{0.5f, 1}, kTopRight{1, 1},
    kCentre{0.5f, 0.5f};
// The whole parent (the full-screen layers and panels).
constexpr Place kWhole{{0, 0}, {1, 1}, {0, 0}, {0, 0}};

namespace place {
// Bottom left: life above stamina, the life's number beside its bar (the
// bar's colour is never the only reading), the version under them.
constexpr Place kLifeBar = At(kBottomLeft, {190, 70}, {320, 14});
constexpr TextPlace kLifeNumber{At(kBottomLeft, {397, 70}, {70, 30}), 24};  // left-aligned, 12 px off the bar
constexpr Place kStaminaBar = At(kBottomLeft, {190, 48}, {320, 8});
constexpr TextPlace kVersion{At(kBottomLeft, {75, 18}, {130, 22}), 15};

// Upper middle: the creature's life below the inventory, left of the gun in
// hand on a 4:3 screen, over the message line; the message line and the
// power-up line below the right-hand column (the practice banner, the
// power-ups, the magazine count), which they would cross on a 4:3 screen.
constexpr Place kCreatureLifeBar = At(kTopMiddle, {0, -140}, {280, 10});
constexpr TextPlace kMessage{At(kTopMiddle, {0, -210}, {900, 48}), 30};
constexpr TextPlace kPowerUpMessage{At(kTopMiddle, {0, -255}, {900, 40}), 26};

// Top left: the inventory's row of slots (SlotRow spaces them along it) and
// each slot's count in its lower right corner.
constexpr Place kInventory = At(kTopLeft, {230, -55}, {420, 70});
constexpr Place kSlot = At({0, 0.5f}, {0, 0}, {64, 64});
constexpr TextPlace kSlotCount{At(kBottomRight, {-14, 12}, {40, 24}), 20};

// Top right: the power-ups in a row under the strip that Practice's banner
// takes, the last at kLastPowerUp and each one before it kPowerUpStep px to
// its left; the gun in hand and its magazine count under them.
constexpr Place kLastPowerUp = At(kTopRight, {-50, -90}, {60, 60});
constexpr float kPowerUpStep = 70;
// A power-up's key or pad button, right under its icon (above the magazine
// count).
constexpr TextPlace kPowerUpKey{At({0.5f, 0}, {0, -7}, {66, 14}), 15};
constexpr TextPlace kAmmunition{At(kTopRight, {-85, -160}, {130, 40}), 30};
constexpr Place kGunInHand = At(kTopRight, {-210, -160}, {96, 48});

// Over the view: the aim point in the middle, the use indicator under it, the tracker's marker
// (it moves with the creature), the captions above the bars.
constexpr Place kUseIndicator = At(kCentre, {0, -40}, {36, 36});
constexpr Place kAimPoint = At(kCentre, {0, 0}, {32, 32});  // clear of the use indicator under it
constexpr Place kTrackerMarker = At(kBottomLeft, {0, 0}, {40, 40});
constexpr Place kCaptions{{0.5f, 0}, {0.5f, 0}, {0, 130}, {900, 200}, {0.5f, 0}};

// The gameplay buttons of the on-screen controls, over their own row of
// jump, crouch and sprint: fire the largest, next to the thumb's rest. Each
// presses the named button that the desktop keys press (GameplayControls).
const engine::TouchControls::TouchButton kTouchButtons[] = {
    {"Fire", "", pictures::kTouchFire, kBottomRight, {-110, 200}, 58},
    {"Reload", "", pictures::kTouchReload, kBottomRight, {-240, 200}, 40},
    {"Switch Weapon", "", pictures::kTouchSwitch, kBottomRight, {-350, 200}, 38},
    {"Interact", "", pictures::kInteract, kBottomRight, {-110, 320}, 40},
    {"Medkit", "", pictures::kTouchMedkit, kBottomRight, {-240, 320}, 38},
    {"Pick Up", "", pictures::kTouchPickUp, kBottomRight, {-350, 320}, 38},
    // Pause (the settings panel), top middle between the inventory and the
    // power-ups: the only way a thumb has to the panel.
    {"Pause", "", pictures::kTouchPause, kTopMiddle, {0, -48}, 30},
};

// The settings panel, from top to bottom: the sensitivity's label, slider and
// value, the quality's label and row of three toggles, the on-screen
// controls' note, the comfort button, restart and the main menu.
constexpr Place kSettingsPanel = At(kCentre, {0, 0}, {760, 560});
constexpr TextPlace kSensitivityLabel{At(kCentre, {0, 225}, {600, 36}), 28};
constexpr Place kSensitivitySlider = At(kCentre, {-30, 180}, {400, 24});
constexpr TextPlace kSensitivityValue{At(kCentre, {230, 180}, {80, 30}), 24};
constexpr TextPlace kQualityLabel{At(kCentre, {0, 120}, {600, 36}), 28};
constexpr Place kQualityRow = At(kCentre, {0, 70}, {450, 50});
constexpr float kQualityStep = 150;  // between the toggles' centres
constexpr Place kQualityToggle = At(kCentre, {0, 0}, {140, 50});  // x: its place in the row
constexpr TextPlace kQualityToggleLabel{At(kCentre, {0, 0}, {140, 50}), 24};
constexpr Place kQualityCheck{{0, 0}, {1, 0}, {0, 3}, {0, 4}};  // the chosen one's underline
constexpr TextPlace kJoystickTitle{At(kCentre, {0, 5}, {700, 36}), 28};
constexpr TextPlace kJoystickDescription{At(kCentre, {0, -35}, {700, 30}), 20};
constexpr Vector2 kComfortButton{0, -122}, kComfortButtonSize{360, 56};
constexpr Vector2 kRestart{-140, -200}, kSettingsMainMenu{140, -200};
// Back to play (a ✕ in the top right corner, as the menu's options have one).
constexpr Place kSettingsClose = At(kCentre, {340, 240}, {56, 56});

// The full-screen panels' buttons (game over, the end) side by side, and
// their title above them; the loading panel's bar and caption.
constexpr Vector2 kLeftButton{-140, -60}, kRightButton{140, -60};
constexpr Vector2 kPanelButtonSize{240, 56};
constexpr float kPanelButtonFont = 26;
constexpr TextPlace kEndTitle{At(kCentre, {0, 80}, {1200, 60}), 44};
constexpr Place kLoadingBar = At(kCentre, {0, -120}, {600, 10});
constexpr TextPlace kLoadingCaption{At(kCentre, {0, -80}, {600, 36}), 26};
}  // namespace place

// ---- the interface's pieces ----------------------------------------------------

engine::SceneObject& Element(engine::SceneObject& parent, const char* name, const Place& at) {
    engine::SceneObject& o = parent.CreateChild(name);
    auto& r = o.AddComponent<engine::RectLayout>();
    r.anchorMin = at.anchorMin;
    r.anchorMax = at.anchorMax;
    r.anchoredPosition = at.position;
    r.sizeDelta = at.size;
    r.pivot = at.pivot;
    return o;
}

engine::UiText& Text(engine::SceneObject& parent, const char* name, const TextPlace& at, std::string text = {}) {
    auto& t = Element(parent, name, at.place).AddComponent<engine::UiText>();
    t.fontSize = at.fontSize;
    t.text = std::move(text);
    return t;
}

// A picture that lets a pointer through (marks drawn over the view).
engine::UiImage& Mark(engine::SceneObject& o, const char* sprite, Vector4 colour) {
    auto& image = o.AddComponent<engine::UiImage>();
    image.sprite = sprite;
    image.colour = colour;
    image.raycastTarget = false;
    return image;
}

// A thin bar with a dark back and a coloured fill, 0..1.
engine::Slider& Bar(engine::SceneObject& parent, const char* name, const Place& at, Vector4 fill) {
    auto& slider = engine::AddTrackAndFill(Element(parent, name, at), look::kTrack, fill);
    slider.interactable = false;
    slider.value = 1;
    return slider;
}

// A labelled button; the label's text is set by the caller (most are
// localised at start).
engine::Button& PanelButton(engine::SceneObject& parent, const char* name, Vector2 position, engine::UiText** label) {
    engine::SceneObject& o = Element(parent, name, At(kCentre, position, place::kPanelButtonSize));
    o.AddComponent<engine::UiImage>().colour = look::kControl;
    auto& button = o.AddComponent<engine::Button>();
    *label = &Text(o, "Label", {At(kCentre, {0, 0}, place::kPanelButtonSize), place::kPanelButtonFont});
    return button;
}

// A panel button that calls `method` of `target`; its label in `label`.
template <class Target>
void PanelButton(engine::SceneObject& parent, const char* name, Vector2 position, Target& target,
                 void (Target::*method)(), engine::UiText*& label) {
    PanelButton(parent, name, position, &label).onClick.Add(engine::Bind(&target, method));
}

// The low / medium / high row of exclusive toggles with its controller.
void QualityRow(engine::SceneObject& parent, LocalizationGamePlay& texts) {
    engine::SceneObject& row = Element(parent, "Quality", place::kQualityRow);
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
        Place at = place::kQualityToggle;
        at.position.x = place::kQualityStep * float(i - 1);
        engine::SceneObject& o = Element(row, c.name, at);
        o.AddComponent<engine::UiImage>().colour = look::kControl;
        auto& toggle = o.AddComponent<engine::Toggle>();
        toggle.graphic = &Mark(Element(o, "Check", place::kQualityCheck), "", look::kAccent);
        toggle.SetGroup(&group);
        texts.*c.label = &Text(o, "Label", place::kQualityToggleLabel, c.name);
        quality.*c.toggle = &toggle;
    }
}

// The picture of the gun in hand beside its magazine count, and the aim point
// in the middle of the view: follow the weapon manager's gun in hand (a
// switch, a pick-up), hidden with no gun in hand; the aim point also while
// the player's controls are off (paused, dead, the closing screen, an
// advertisement), where it showed through the panels between their title
// and buttons.
class GunInHandPicture : public engine::Component {
public:
    engine::Ref<engine::UiImage> image;
    engine::Ref<engine::UiImage> aimPoint;
    engine::Ref<Kestrum::Player> player;

protected:
    void OnUpdate() override {
        engine::UiImage* picture = image.Get();
        WeaponManager* weapons = WeaponManager::_instance.Get();
        WeaponBase* gun = weapons ? weapons->currentWeapon.Get() : nullptr;
        const Kestrum::Player* p = player.Get();
        const bool aiming = gun && p && p->Controls().ControlsEnabled();
        if (engine::UiImage* aim = aimPoint.Get(); aim && aim->Enabled() != aiming) aim->SetEnabled(aiming);
        if (!picture || (gun == shown_.Get() && picture->Enabled() == (gun != nullptr))) return;
        shown_ = gun;
        const char* name = gun ? PictureOf(*gun) : nullptr;
        if (name) picture->sprite = name;  // only on a change: a long name allocates
        picture->SetEnabled(name != nullptr);
    }

private:
    // The gun's picture by its object's name, which is its class's.
    static const char* PictureOf(const WeaponBase& gun) {
        const weapon_models::GunKind* kind = weapon_models::FindGun(gun.Object().Name());
        return kind ? kind->picture : nullptr;
    }

    engine::Ref<WeaponBase> shown_;
};

// On a panel: while the panel is up, its shade is up too (a full-screen
// dark layer just under the panel), dimming the view and the HUD and taking
// every press that misses the panel, so that nothing under it (the
// power-ups, the inventory) can be used behind it.
class ShadeWhileShown : public engine::Component {
public:
    engine::Ref<engine::SceneObject> shade;

protected:
    void OnEnable() override { Show(true); }
    void OnDisable() override { Show(false); }

private:
    void Show(bool on) {
        if (engine::SceneObject* o = shade.Get()) o->SetActive(on);
    }
};

// ---- the steps of BuildPlayer ----------------------------------------------------
// Each adds its part and keeps what later steps wire to. The order is the
// drawing order of the interface's children and the order in which the
// components start and update: keep it.
struct Build {
    engine::SceneBuilder& b;
    PlayerRig rig;
    engine::SceneObject* flashlight = nullptr;
    Kestrum::Modules::StaminaModule* stamina = nullptr;
    SensitivityController* sensitivity = nullptr;
    engine::SceneObject* ui = nullptr;
    engine::Slider* lifeBar = nullptr;
    engine::UiImage* blood = nullptr;
    engine::SceneObject* touch = nullptr;
    engine::TouchControls* touchControls = nullptr;
    LocalizationGamePlay* texts = nullptr;
    engine::SceneObject* settings = nullptr;
    engine::SceneObject* settingsShade = nullptr;
    engine::Button* settingsClose = nullptr;
    engine::SceneObject* message = nullptr;  // the message line
    engine::Slider* sensitivitySlider = nullptr;
    engine::SceneObject* gameOver = nullptr;
    engine::SceneObject* loading = nullptr;
    engine::Slider* loadingBar = nullptr;
    GameplayControls* controls = nullptr;
};

// The body, the camera with its listener and the flashlight (off: a power-up
// switches it on), the first-person controller.
void AddBody(Build& s, const Vector3& feet, float yawDegrees) {
    const PlayerBody body = BuildPlayerBody(s.b, feet + Vector3(0, 0.05f, 0), engine::Euler(0, yawDegrees, 0));
    s.rig.player = body.object;
    s.rig.camera = body.camera;
    s.rig.camera->AddComponent<engine::Camera>().fieldOfView = 70;
    s.rig.camera->AddComponent<engine::AudioListener>();
    s.flashlight = &s.rig.camera->CreateChild("Flashlight");
    auto& flashlight = s.flashlight->AddComponent<engine::Light>();
    flashlight.type = engine::LightType::Spot;
    flashlight.range = 18;
    flashlight.spotAngle = 50;
    flashlight.intensity = 1.6f;
    flashlight.colour = Vector4(1.0f, 0.95f, 0.85f, 1);
    s.flashlight->SetActive(false);

    s.rig.controller = &AddFirstPersonController(body);
    // The controls offer both a crouch to hold and one to toggle: both work
    // (the comfort option may narrow it to one).
    s.rig.controller->Movement().Crouch().SetCrouchToggle(
        Kestrum::Player::MovementSettings::CrouchSettings::CrouchToggleOption::Both);
    s.stamina = s.rig.player->GetComponent<Kestrum::Modules::StaminaModule>();
    s.sensitivity = &s.rig.player->AddComponent<SensitivityController>();
}

void AddInterfaceRoot(Build& s) {
    s.ui = &s.b.CreateObject("Gameplay Interface");
    s.ui->AddComponent<engine::Canvas>();
    s.ui->AddComponent<engine::RectLayout>();
}

// The player's life (with its number) and stamina, and the creature's life,
// whose maximum and value are the creature's own, set when it starts.
void AddBars(Build& s) {
    engine::SceneObject& ui = *s.ui;
    s.lifeBar = &Bar(ui, "Life Bar", place::kLifeBar, Vector4(0, 1, 0, 1));
    auto& lifeNumber = ui.AddComponent<comfort::SliderNumber>();
    lifeNumber.slider = s.lifeBar;
    lifeNumber.text = &Text(ui, "Life Number", place::kLifeNumber);
    lifeNumber.text.Get()->align = engine::TextAlign::Left;
    s.stamina->sliderStamina = &Bar(ui, "Stamina Bar", place::kStaminaBar, Vector4(0.9f, 0.8f, 0.3f, 1));
    s.rig.creatureLife = &Bar(ui, "Creature Life Bar", place::kCreatureLifeBar, Vector4(0.8f, 0.15f, 0.1f, 1));
}

// Over the whole screen, below the panels: thick at the edges, clear in the
// middle.
void AddBloodOverlay(Build& s) {
    s.blood = &Mark(Element(*s.ui, "Blood Overlay", kWhole), pictures::kBloodOverlay, Vector4(0.55f, 0.0f, 0.0f, 0.6f));
}

void AddMessageLine(Build& s) {
    engine::UiText& message = Text(*s.ui, "Message", place::kMessage);
    s.message = &message.Object();
    s.ui->AddComponent<FeedBackPlayerController>().feedBackText = &message;
}

// Six slots placed along the row in their display order (an emptied slot
// moves to the end). Faces carry their own backdrop: shown untinted.
void AddInventory(Build& s) {
    auto& inventory = s.ui->AddComponent<InventorySystem>();
    engine::SceneObject& row = Element(*s.ui, "Inventory", place::kInventory);
    auto& rowLayout = row.AddComponent<SlotRow>();
    for (int i = 0; i < 6; ++i) {
        engine::SceneObject& slotObject = Element(row, "Slot", place::kSlot);
        auto& slotImage = slotObject.AddComponent<engine::UiImage>();
        slotImage.sprite = pictures::kSlotEmpty;
        slotImage.colour = Vector4(1, 1, 1, 1);
        slotObject.AddComponent<engine::Button>();
        engine::UiText& count = Text(slotObject, "Count", place::kSlotCount);
        auto& slot = slotObject.AddComponent<UISlotItem>();
        slot.amount_UI = &count;
        slot.defaultSprite = pictures::kSlotEmpty;
        inventory.slot.emplace_back(&slotObject);
    }
    rowLayout.Arrange();
}

// The on-screen controls (the game controller shows and hides them with the
// player's input; they draw only while touch is in use): their own jump,
// crouch and sprint with the pictures that exist (sprint keeps its symbol),
// and the gameplay buttons.
void AddTouchControls(Build& s) {
    s.touch = &Element(*s.ui, "Touch Controls", kWhole);
    s.touchControls = &s.touch->AddComponent<engine::TouchControls>();
    for (engine::TouchControls::TouchButton& button : s.touchControls->buttons) {
        if (button.name == "Jump") button.sprite = pictures::kTouchJump;
        if (button.name == "Crouch Toggle") button.sprite = pictures::kTouchCrouch;
    }
    s.touchControls->buttons.insert(s.touchControls->buttons.end(), std::begin(place::kTouchButtons),
                                    std::end(place::kTouchButtons));
}

// The scene's game controller, and the texts of the settings, game-over and
// end panels, set at start in the current language.
void AddGameController(Build& s) {
    auto& game = s.ui->AddComponent<GameController>();
    game.mobileInput = s.touch;
    game.player_Kestrum = s.rig.controller;
    game.versonCode = &Text(*s.ui, "Version", place::kVersion);
    s.rig.game = &game;
    s.texts = &s.ui->AddComponent<LocalizationGamePlay>();
}

// Hidden until the pause button opens it: sensitivity, graphics quality, the
// on-screen controls' note, comfort, restart, main menu.
void AddSettingsPanel(Build& s) {
    LocalizationGamePlay& texts = *s.texts;
    GameController& game = *s.rig.game;
    engine::SceneObject& settings = Element(*s.ui, "Settings Panel", place::kSettingsPanel);
    s.settings = &settings;
    settings.AddComponent<engine::UiImage>().colour = look::kPanel;
    texts.Sensitivity = &Text(settings, "Sensitivity Label", place::kSensitivityLabel);
    engine::Slider& slider = Bar(settings, "Sensitivity", place::kSensitivitySlider, Vector4(0.8f, 0.8f, 0.8f, 1));
    s.sensitivitySlider = &slider;
    slider.interactable = true;
    slider.minValue = 0.1f;
    slider.maxValue = 5;
    s.sensitivity->sliderSensitivity = &slider;
    // Dragging the slider sets the sensitivity (stored, and on the player).
    slider.OnValueChanged.Subscribe([controller = engine::Ref<SensitivityController>(s.sensitivity)](float) {
        if (SensitivityController* c = controller.Get()) c->SetSensitivity();
    });
    s.sensitivity->textValue = &Text(settings, "Sensitivity Value", place::kSensitivityValue);
    texts.graphicQuality = &Text(settings, "Quality Label", place::kQualityLabel);
    QualityRow(settings, texts);
    texts.JoystickConfiguration = &Text(settings, "Joystick Title", place::kJoystickTitle);
    texts.JoystickConfigurationDiscription = &Text(settings, "Joystick Description", place::kJoystickDescription);
    engine::UiText* label = nullptr;
    PanelButton(settings, "Restart", place::kRestart, game, &GameController::Restart, label);
    texts.Restart = label;
    PanelButton(settings, "Main Menu", place::kSettingsMainMenu, game, &GameController::GoMainMenu, label);
    texts.MainMenu = label;
    // Comfort and accessibility: its screen over the panel, and the gamepad's
    // focus through the panel's controls (d-pad or stick, A to use).
    engine::Button& comfortButton =
        comfort::ComfortButton(settings, "Comfort", place::kComfortButton, place::kComfortButtonSize, &label);
    comfort::ComfortScreen& comfortScreen = comfort::AddComfortScreen(settings);  // last: drawn over the panel
    comfortButton.onClick.Add(engine::Bind(&comfortScreen, &comfort::ComfortScreen::Show));
    SetLocalizedText(label, {"Comfort", "Screen", "Open"});
    // Back to play: for a finger (the pause key has no touch of its own once
    // the on-screen controls are hidden) and the pad's B, which goes back.
    engine::SceneObject& close = Element(settings, "Close", place::kSettingsClose);
    close.AddComponent<engine::UiImage>().colour = look::kControl;
    s.settingsClose = &close.AddComponent<engine::Button>();
    Text(close, "Label", {At(kCentre, {0, 0}, place::kSettingsClose.size), place::kPanelButtonFont}, "✕");
    settings.AddComponent<engine::FocusNavigator>().backButton = s.settingsClose;
    s.settingsShade = &Element(*s.ui, "Settings Shade", kWhole);
    s.settingsShade->AddComponent<engine::UiImage>().colour = look::kShade;
    s.settingsShade->SetActive(false);
    settings.AddComponent<ShadeWhileShown>().shade = s.settingsShade;
    settings.SetActive(false);
}

// Game over: what happened, then play again or leave.
void AddGameOverPanel(Build& s) {
    LocalizationGamePlay& texts = *s.texts;
    GameController& game = *s.rig.game;
    s.gameOver = &Element(*s.ui, "Game Over Panel", kWhole);
    s.gameOver->AddComponent<engine::UiImage>().colour = Vector4(0, 0, 0, 0.75f);
    SetLocalizedText(&Text(*s.gameOver, "Title", place::kEndTitle), {"GamePlayScenes", "FeedBackPlayer", "GameOver"});
    engine::UiText* label = nullptr;
    PanelButton(*s.gameOver, "Play Again", place::kLeftButton, game, &GameController::Restart, label);
    texts.PlayAgain_GameOver = label;
    PanelButton(*s.gameOver, "Main Menu", place::kRightButton, game, &GameController::GoMainMenu, label);
    texts.MainMenu_GameOver = label;
    // The pad's and the keys' way to its buttons, as on the settings panel:
    // without it a player with no pointer stayed on the panel.
    s.gameOver->AddComponent<engine::FocusNavigator>();
    s.gameOver->SetActive(false);
}

// The loading panel with its bar and caption.
void AddLoadingPanel(Build& s) {
    s.loading = &Element(*s.ui, "Loading Panel", kWhole);
    s.loading->AddComponent<engine::UiImage>().colour = Vector4(0, 0, 0, 1);
    s.loadingBar = &Bar(*s.loading, "Bar", place::kLoadingBar, Vector4(0.9f, 0.9f, 0.9f, 1));
    // (The caption's setter sits on the active interface: a component on an
    // inactive object is created only when the object is first shown.)
    s.ui->AddComponent<LoadingBarLocalization>().UI_Text = &Text(*s.loading, "Caption", place::kLoadingCaption);
    s.loading->SetActive(false);
    s.rig.game->loadingPanel = s.loading;
    s.rig.game->loading_Progress_Slider = s.loadingBar;
}

// The end of the last level: the way back to the menu and the store page,
// shown by the level's exit instead of a next level.
void AddEndPanel(Build& s) {
    engine::SceneObject& end = Element(*s.ui, "End Panel", kWhole);
    s.rig.endPanel = &end;
    end.AddComponent<engine::UiImage>().colour = Vector4(0, 0, 0, 0.85f);
    SetLocalizedText(&Text(end, "Title", place::kEndTitle), {"GamePlayScenes", "FeedBackPlayer", "GameCompleted"});
    auto& ending = end.AddComponent<EndGameController>();
    ending.loadingPanel = s.loading;
    ending.loading_Progress_Slider = s.loadingBar;
    engine::UiText* label = nullptr;
    PanelButton(end, "Main Menu", place::kLeftButton, ending, &EndGameController::MainMenu, label);
    SetLocalizedText(label, {"GamePlayScene", "Settings", "MainMenu"});
    PanelButton(end, "Rate Us", place::kRightButton, ending, &EndGameController::RateUs, label);
    SetLocalizedText(label, {"MainMenuScene", "Main_Panel", "RateUs_Button"});  // as the main menu's button
    end.AddComponent<engine::FocusNavigator>();  // as on the game-over panel
    end.SetActive(false);
}

void AddLifeController(Build& s) {
    auto& life = s.ui->AddComponent<PlayerLifeController>();
    life.maxLife = 100;
    life.lifeSlider = s.lifeBar;
    life.bloodScreen = s.blood;
    life.gameOverPanel = s.gameOver;
    s.rig.life = &life;
}

// The weapon manager on the camera (the guns are its children), the magazine
// count with the gun's picture beside it.
void AddGuns(Build& s) {
    s.rig.camera->AddComponent<engine::AudioSource>().playOnAwake = false;
    auto& weapons = s.rig.camera->AddComponent<WeaponManager>();
    s.rig.weapons = &weapons;
    weapons.currentWeaponAmmo = &Text(*s.ui, "Ammunition", place::kAmmunition);
    weapons.currentWeaponAmmo.Get()->align = engine::TextAlign::Left;  // right beside the gun
    // A mark: tinted like the text beside it.
    engine::UiImage& gunImage =
        Mark(Element(*s.ui, "Gun In Hand", place::kGunInHand), "", Vector4(0.91f, 0.89f, 0.85f, 0.9f));
    gunImage.SetEnabled(false);  // no gun in hand yet
    // Where the shot ray goes (the view's middle); under the panels.
    engine::UiImage& aim = Mark(Element(*s.ui, "Aim Point", place::kAimPoint), pictures::kAimPoint,
                                Vector4(1, 1, 1, 0.95f));
    aim.SetEnabled(false);
    auto& follow = s.ui->AddComponent<GunInHandPicture>();
    follow.image = &gunImage;
    follow.aimPoint = &aim;
    follow.player = s.rig.controller;
}

// Use: the look ray and its indicator, a shape as well as a colour (a hand
// pointing at the thing to use). Only what Interact can use lights the hand:
// the "Interactive" layer. A finger on the hand still looks round.
void AddUseIndicator(Build& s) {
    engine::SceneObject& icon = Element(*s.ui, "Use Indicator", place::kUseIndicator);
    Mark(icon, pictures::kInteract, Vector4(1, 1, 1, 0.9f));
    icon.SetActive(false);
    auto& interact = s.ui->AddComponent<InteractController>();
    interact.layerMask = engine::LayerBit(engine::LayerFromName("Interactive"));
    interact.cameraPlayer = s.rig.camera;
    interact.interactIcon = &icon;
}

void AddGameplayControls(Build& s) {
    auto& controls = s.ui->AddComponent<GameplayControls>();
    s.controls = &controls;
    controls.player = s.rig.controller;
    controls.settingsPanel = s.settings;
    s.settingsClose->onClick.Add(engine::Bind(&controls, &GameplayControls::Resume));
}

// Advertising: the service (one for the whole run; a later copy removes
// itself), the power-ups with their message line and the tracker's
// marker, and practice mode.
void AddPowerUps(Build& s) {
    engine::SceneObject& ui = *s.ui;
    s.b.CreateObject("Advertising").AddComponent<ADS_System>();
    engine::UiText& powerUpLine = Text(ui, "Power-up Message", place::kPowerUpMessage);
    auto& rewards = ui.AddComponent<RewardedController>();
    s.rig.rewards = &rewards;
    rewards.staminaModule = s.stamina;
    rewards.feedBackText = &powerUpLine;
    rewards.flashLight = s.flashlight;
    // One button per power-up of the catalogue, the row ending at kLastPowerUp.
    const std::span<const PowerUpKind> powerUps = RewardedController::PowerUps();
    for (std::size_t i = 0; i < powerUps.size(); ++i) {
        const PowerUpKind& kind = powerUps[i];
        Place at = place::kLastPowerUp;
        at.position.x -= place::kPowerUpStep * float(powerUps.size() - 1 - i);
        engine::SceneObject& o = Element(ui, std::string(kind.name).c_str(), at);
        auto& face = o.AddComponent<engine::UiImage>();
        face.sprite = std::string(kind.picture);
        face.colour = Vector4(1, 1, 1, 1);
        auto& button = o.AddComponent<engine::Button>();
        button.onClick.Add([self = engine::Ref<RewardedController>(&rewards), name = std::string(kind.name)] {
            if (RewardedController* r = self.Get()) r->CallPowerUp(name);
        });
        if (kind.button) rewards.*kind.button = &button;
        // Its key and pad button press it as a tap does, and show under it.
        s.controls->powerUps.push_back(&button);
        engine::UiText& key = Text(o, "Key", place::kPowerUpKey);
        key.colour = Vector4(0.91f, 0.89f, 0.85f, 0.95f);
        s.controls->powerUpKeys.push_back(&key);
    }
    // It moves over the look area.
    engine::SceneObject& markerObject = Element(ui, "Tracker Marker", place::kTrackerMarker);
    Mark(markerObject, pictures::kWaypoint, Vector4(0.85f, 0.25f, 0.2f, 0.9f));
    auto& marker = markerObject.AddComponent<engine::WaypointMarker>();
    marker.SetEnabled(false);  // the tracker reward enables it
    rewards.wayPointIndicator = &marker;
    s.rig.tracker = &marker;
    ui.AddComponent<PracticeModeADS>().feedBackText = &powerUpLine;
}

// The comfort settings in play, and the captions above the bars.
void AddComfort(Build& s) {
    auto& comfortRig = s.ui->AddComponent<comfort::ComfortRig>();
    comfortRig.player = s.rig.controller;
    comfortRig.settingsPanel = s.settings;
    comfortRig.touchControls = s.touchControls;
    comfortRig.sensitivitySlider = s.sensitivitySlider;
    Element(*s.ui, "Captions", place::kCaptions).AddComponent<comfort::Captions>();
}

// The panels cover everything built after them (power-ups, marker, use
// indicator, captions): last in drawing order, so also the first to take a
// pointer; the settings panel's shade right under it; the loading panel over
// all.
// The message line goes over the pause and game-over panels and the closing
// screen (a failed Restart or Main menu says so while its panel is still up,
// and a "Rate us" with no browser on the closing screen: under their shades
// it could hardly be read), and under the loading panel.
void RaisePanels(Build& s) {
    for (engine::SceneObject* panel :
         {s.settingsShade, s.settings, s.gameOver, s.rig.endPanel, s.message, s.loading})
        panel->SetAsLastSibling();
}

}  // namespace

PlayerRig BuildPlayer(engine::SceneBuilder& b, const Vector3& feet, float yawDegrees) {
    Build s{b, {}};
    AddBody(s, feet, yawDegrees);
    AddInterfaceRoot(s);
    AddBars(s);
    AddBloodOverlay(s);
    AddMessageLine(s);
    AddInventory(s);
    AddTouchControls(s);
    AddGameController(s);
    AddSettingsPanel(s);
    AddGameOverPanel(s);
    AddLoadingPanel(s);
    AddEndPanel(s);
    AddLifeController(s);
    AddGuns(s);
    AddUseIndicator(s);
    AddGameplayControls(s);
    AddPowerUps(s);
    AddComfort(s);
    RaisePanels(s);
    return s.rig;
}

engine::NavMeshSettings PlayerNavigationSettings() {
    engine::NavMeshSettings settings;
    settings.agentRadius = 0.4f;
    settings.agentHeight = 1.9f;
    settings.agentClimb = 0.35f;
    settings.agentSlope = 40.0f;
    return settings;
}
