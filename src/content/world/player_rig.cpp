#include "content/world/player_rig.h"

#include "ads/ads_system.h"
#include "ads/practice_mode_ads.h"
#include "ads/rewarded_controller.h"
#include "audio/footstep_asset.h"
#include "content/world/gameplay_controls.h"
#include "game/feed_back_player_controller.h"
#include "game/game_controller.h"
#include "game/sensitivity_controller.h"
#include "items/interact_controller.h"
#include "items/inventory_system.h"
#include "items/ui_slot_item.h"
#include "life/player_life_controller.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/capsule_controller.h"
#include "platform/physics/layer_mask.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/waypoint_marker.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "player/modules/bob_module.h"
#include "player/modules/ladder_module.h"
#include "player/modules/pick_up_module.h"
#include "player/modules/rigidbody_push_module.h"
#include "player/modules/stamina_module.h"
#include "player/player.h"
#include "weapons/weapon_manager.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

const Vector4 kPanel(0.05f, 0.05f, 0.06f, 0.7f);
const Vector4 kBarBack(0.1f, 0.1f, 0.1f, 0.8f);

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
    o.AddComponent<engine::UiImage>().colour = kBarBack;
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

}  // namespace

PlayerRig BuildPlayer(engine::SceneBuilder& b, const Vector3& feet, float yawDegrees) {
    // ---- the player ----
    engine::SceneObject& player = b.CreateObject("Player");
    player.SetTag("Player");
    if (int layer = engine::LayerFromName("Player"); layer >= 0) player.SetLayer(layer);
    player.GetTransform().SetPositionAndRotation(feet + Vector3(0, 0.05f, 0), engine::Euler(0, yawDegrees, 0));
    // Capsule: 0.35 m radius fits a 1 m door with room to spare; 0.3 m steps
    // climb stairs but not crates; 45° is the steepest walkable ramp.
    auto& capsule = player.AddComponent<engine::CapsuleController>();
    capsule.radius = 0.35f;
    capsule.height = 1.7f;
    capsule.center = Vector3(0, 0.85f, 0);
    capsule.skinWidth = 0.02f;
    capsule.stepOffset = 0.3f;
    capsule.slopeLimit = 45;
    capsule.minMoveDistance = 0.0001f;

    engine::SceneObject& camera = player.CreateChild("Camera");
    camera.SetTag("MainCamera");
    camera.GetTransform().SetLocalPosition({0, 1.5f, 0});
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

    auto& controller = player.AddComponent<Kestrum::Player>();
    controller.Main().SetCamera(&camera);
    if (auto asset = Kestrum::FootstepAsset::Find("Default")) controller.Footstep().SetAsset(asset);
    auto& stamina = player.AddComponent<Kestrum::Modules::StaminaModule>();
    player.AddComponent<Kestrum::Modules::BobModule>();
    auto& ladder = player.AddComponent<Kestrum::Modules::LadderModule>();
    ladder.LadderLayerMask = engine::LayerBit(engine::LayerFromName("Ladder"));
    player.AddComponent<Kestrum::Modules::PickUpModule>();
    player.AddComponent<Kestrum::Modules::RigidbodyPushModule>();
    auto& sensitivity = player.AddComponent<SensitivityController>();

    // ---- the gameplay interface ----
    engine::SceneObject& ui = b.CreateObject("Gameplay Interface");
    ui.AddComponent<engine::Canvas>();
    ui.AddComponent<engine::RectLayout>();

    // Bars, bottom left: life above stamina.
    engine::Slider& life = Bar(ui, "Life Bar", {0, 0}, {190, 70}, {320, 14}, Vector4(0, 1, 0, 1));
    engine::Slider& staminaBar = Bar(ui, "Stamina Bar", {0, 0}, {190, 48}, {320, 8}, Vector4(0.9f, 0.8f, 0.3f, 1));
    stamina.sliderStamina = &staminaBar;

    // Blood overlay over the whole screen, below the panels.
    engine::SceneObject& blood = Element(ui, "Blood Overlay", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto& bloodImage = blood.AddComponent<engine::UiImage>();
    bloodImage.colour = Vector4(0.55f, 0.0f, 0.0f, 0.6f);
    bloodImage.raycastTarget = false;

    // The message line, upper middle.
    engine::UiText& message = Text(ui, "Message", {0.5f, 1}, {0, -90}, {900, 48}, 30);
    auto& messages = ui.AddComponent<FeedBackPlayerController>();
    messages.feedBackText = &message;

    // Six inventory slots, bottom right.
    auto& inventory = ui.AddComponent<InventorySystem>();
    engine::SceneObject& row = Element(ui, "Inventory", {1, 0}, {1, 0}, {-230, 60}, {420, 70});
    for (int i = 0; i < 6; ++i) {
        engine::SceneObject& slotObject = Element(row, "Slot", {0, 0.5f}, {0, 0.5f}, {35 + 70 * float(i), 0}, {64, 64});
        slotObject.AddComponent<engine::UiImage>().colour = kPanel;
        slotObject.AddComponent<engine::Button>();
        engine::UiText& count = Text(slotObject, "Count", {1, 0}, {-14, 12}, {40, 24}, 20);
        auto& slot = slotObject.AddComponent<UISlotItem>();
        slot.amount_UI = &count;
        inventory.slot.emplace_back(&slotObject);
    }

    // Settings panel (sensitivity), hidden until the pause button opens it.
    engine::SceneObject& settings = Element(ui, "Settings Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {640, 420});
    settings.AddComponent<engine::UiImage>().colour = kPanel;
    engine::Slider& sensitivitySlider = Bar(settings, "Sensitivity", {0.5f, 0.5f}, {0, 80}, {400, 24}, Vector4(0.8f, 0.8f, 0.8f, 1));
    sensitivitySlider.interactable = true;
    sensitivitySlider.minValue = 0.1f;
    sensitivitySlider.maxValue = 5;
    sensitivity.sliderSensitivity = &sensitivitySlider;
    sensitivity.textValue = &Text(settings, "Sensitivity Value", {0.5f, 0.5f}, {240, 80}, {80, 30}, 24);
    settings.SetActive(false);

    // Game over.
    engine::SceneObject& gameOver = Element(ui, "Game Over Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    gameOver.AddComponent<engine::UiImage>().colour = Vector4(0, 0, 0, 0.75f);
    gameOver.SetActive(false);

    // Loading panel with its bar.
    engine::SceneObject& loading = Element(ui, "Loading Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    loading.AddComponent<engine::UiImage>().colour = Vector4(0, 0, 0, 1);
    engine::Slider& loadingBar = Bar(loading, "Bar", {0.5f, 0.5f}, {0, -120}, {600, 10}, Vector4(0.9f, 0.9f, 0.9f, 1));
    loading.SetActive(false);

    auto& lifeController = ui.AddComponent<PlayerLifeController>();
    lifeController.maxLife = 100;
    lifeController.lifeSlider = &life;
    lifeController.bloodScreen = &bloodImage;
    lifeController.gameOverPanel = &gameOver;

    // The on-screen controls (the game controller shows and hides them with
    // the player's input; they draw only while touch is in use).
    engine::SceneObject& touch = Element(ui, "Touch Controls", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    touch.AddComponent<engine::TouchControls>();

    auto& game = ui.AddComponent<GameController>();
    game.mobileInput = &touch;
    game.player_Kestrum = &controller;
    game.loadingPanel = &loading;
    game.loading_Progress_Slider = &loadingBar;
    game.versonCode = &Text(ui, "Version", {1, 1}, {-60, -20}, {120, 24}, 16);

    // Guns: the manager on the camera (the guns are its children), the
    // magazine count above the inventory.
    camera.AddComponent<engine::AudioSource>().playOnAwake = false;
    auto& weapons = camera.AddComponent<WeaponManager>();
    weapons.currentWeaponAmmo = &Text(ui, "Ammunition", {1, 0}, {-120, 130}, {200, 40}, 30);

    // Use: the look ray and its indicator in the middle of the view.
    engine::SceneObject& icon = Element(ui, "Use Indicator", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {36, 36});
    icon.AddComponent<engine::UiImage>().colour = Vector4(1, 1, 1, 0.8f);
    icon.SetActive(false);
    auto& interact = ui.AddComponent<InteractController>();
    interact.layerMask = engine::AllLayersBut({"Ignore Raycast", "Player", "NoRaycastTrigger"});
    interact.cameraPlayer = &camera;
    interact.interactIcon = &icon;

    auto& controls = ui.AddComponent<GameplayControls>();
    controls.player = &controller;
    controls.settingsPanel = &settings;

    // Advertising: the service (one for the whole run; a later copy removes
    // itself), the five power-ups down the right edge, and practice mode.
    b.CreateObject("Advertising").AddComponent<ADS_System>();
    engine::UiText& powerUpLine = Text(ui, "Power-up Message", {0.5f, 1}, {0, -140}, {900, 40}, 26);
    auto& rewards = ui.AddComponent<RewardedController>();
    rewards.staminaModule = &stamina;
    rewards.feedBackText = &powerUpLine;
    rewards.flashLight = &flashlightObject;
    struct PowerUp {
        const char* name;
        const char* label;
        void (RewardedController::*call)();
    };
    const PowerUp powerUps[] = {
        {"Tracker", "◎", &RewardedController::CallRadarADS},
        {"Double Stamina", "»", &RewardedController::CallDoubleStamina},
        {"Flashlight", "☀", &RewardedController::CallFlashLight},
        {"Full Heal", "✚", &RewardedController::CallMedkitADS},
        {"Full Magazine", "⁞", &RewardedController::CallBulletADS},
    };
    engine::Button* powerButtons[5] = {};
    for (int i = 0; i < 5; ++i) {
        engine::SceneObject& o = Element(ui, powerUps[i].name, {1, 0.5f}, {1, 0.5f}, {-50, 150 - 70 * float(i)}, {60, 60});
        o.AddComponent<engine::UiImage>().colour = kPanel;
        auto& button = o.AddComponent<engine::Button>();
        button.onClick.Add(engine::Bind(&rewards, powerUps[i].call));
        Text(o, "Label", {0.5f, 0.5f}, {0, 0}, {60, 60}, 30, powerUps[i].label);
        powerButtons[i] = &button;
    }
    rewards.radarButton = powerButtons[0];
    rewards.stamina_Reward_Button = powerButtons[1];
    rewards.flashLightButton = powerButtons[2];
    engine::SceneObject& markerObject = Element(ui, "Tracker Marker", {0, 0}, {0, 0}, {0, 0}, {40, 40});
    markerObject.AddComponent<engine::UiImage>().colour = Vector4(0.85f, 0.25f, 0.2f, 0.9f);
    auto& marker = markerObject.AddComponent<engine::WaypointMarker>();
    marker.SetEnabled(false);  // the tracker reward enables it
    rewards.wayPointIndicator = &marker;
    ui.AddComponent<PracticeModeADS>().feedBackText = &powerUpLine;

    PlayerRig rig;
    rig.rewards = &rewards;
    rig.tracker = &marker;
    rig.player = &player;
    rig.camera = &camera;
    rig.controller = &controller;
    rig.game = &game;
    rig.life = &lifeController;
    rig.weapons = &weapons;
    return rig;
}
