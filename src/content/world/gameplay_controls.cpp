#include "content/world/gameplay_controls.h"

#include "ads/ads_system.h"
#include "comfort/comfort_screen.h"
#include "game/game_controller.h"
#include "items/interact_controller.h"
#include "life/player_life_controller.h"
#include "platform/input/virtual_input.h"
#include "platform/render/input_devices.h"
#include "platform/ui/ui_text.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "player/player.h"
#include "weapons/weapon_manager.h"

void GameplayControls::OnUpdate() {
    // The virtual layer: the devices' named input plus what on-screen
    // controls (and the autoplay bot) press.
    const engine::VirtualInput& input = engine::VirtualInput::Get();
    Kestrum::Player* p = player.Get();
    engine::SceneObject* panel = settingsPanel.Get();
    // The settings panel opens only over play: when something else has
    // stopped the player (death, the closing screen) the key does nothing,
    // or closing the panel again would give the player back their input.
    const bool playing = p && p->Controls().ControlsEnabled();
    // While the panel's comfort screen is open a press is that screen's
    // alone (it goes back to the panel, or gives up a key rebinding).
    const auto screenTakes = [panel] {
        const auto* screen = panel ? panel->GetComponentInChildren<comfort::ComfortScreen>() : nullptr;
        return screen && screen->TakesPresses();
    };
    // A full-screen advertisement has the screen: the key neither opens nor
    // closes the panel under it (closing it would resume play beneath).
    const ADS_System* ads = ADS_System::_instance.Get();
    const bool adCovers = ads && ads->FullScreenShowing();
    const bool resumedNow = resumedFrame_ == engine::Engine::Get().Time().frameCount;
    if (input.GetButtonDown("Pause") && (playing || (panel && panel->ActiveSelf())) && !screenTakes() && !adCovers &&
        !resumedNow)
        ShowPanel(panel && !panel->ActiveSelf());
    ShowPowerUpKeys();
    WeaponManager* weapons = WeaponManager::_instance.Get();
    // A trigger let go while the controls are off (behind the pause's panel)
    // is let go all the same, or a pistol would take the first press after
    // resuming for the same pull.
    if (weapons && input.GetButtonUp("Fire")) weapons->OnReleaseTrigger();
    if (!p || !p->Controls().ControlsEnabled()) return;  // as it stands after the key
    if (weapons) {
        if (input.GetButton("Fire")) weapons->ShootCurrentWeapon();
        if (input.GetButtonDown("Reload")) weapons->ReloadCurrentWeapon();
        if (input.GetButtonDown("Switch Weapon")) weapons->SwitchWeapon();
    }
    if (input.GetButtonDown("Interact"))
        if (InteractController* interact = InteractController::_instance.Get()) interact->Interact();
    if (input.GetButtonDown("Medkit"))
        if (PlayerLifeController* life = PlayerLifeController::_instance.Get()) life->Medkit_RestoreLife();
    for (const engine::Ref<engine::Button>& ref : powerUps)
        if (engine::Button* button = ref.Get(); button && input.GetButtonDown(button->Object().Name())) button->Click();
}

void GameplayControls::ShowPanel(bool open) {
    if (engine::SceneObject* panel = settingsPanel.Get()) panel->SetActive(open);
    if (GameController* game = GameController::_instance.Get()) {
        if (open)
            game->PauseGame();
        else
            game->UnPauseGame();
    }
}

void GameplayControls::Resume() {
    engine::SceneObject* panel = settingsPanel.Get();
    if (!panel || !panel->ActiveSelf()) return;
    resumedFrame_ = engine::Engine::Get().Time().frameCount;
    ShowPanel(false);
}

void GameplayControls::ShowPowerUpKeys() {
    if (hints_.size() != powerUpKeys.size()) {
        hints_.clear();
        for (std::size_t i = 0; i < powerUpKeys.size(); ++i) {
            const engine::Button* b = i < powerUps.size() ? powerUps[i].Get() : nullptr;
            const std::string name = b ? b->Object().Name() : std::string();
            hints_.push_back({{name, 0, engine::BindingDevice::Keyboard}, {name, 0, engine::BindingDevice::Gamepad}});
        }
    }
    const engine::InputManager& input = engine::InputManager::Get();
    const auto* devices = engine::Engine::Get().GetService<engine::InputDevices>();
    const engine::InputDeviceKind last = devices ? devices->LastDevice() : engine::InputDeviceKind::None;
    const Hint::Shown shown = last == engine::InputDeviceKind::Touch     ? Hint::Shown::Nothing
                              : last == engine::InputDeviceKind::Gamepad ? Hint::Shown::Pad
                                                                         : Hint::Shown::Key;
    for (std::size_t i = 0; i < hints_.size(); ++i) {
        engine::UiText* text = powerUpKeys[i].Get();
        Hint& h = hints_[i];
        if (!text) continue;
        const engine::BindingSlot& slot = shown == Hint::Shown::Pad ? h.pad : h.key;
        const int code = shown == Hint::Shown::Nothing ? -1 : input.BoundTo(slot);
        if (code == h.code && shown == h.shown) continue;
        h.code = code;
        h.shown = shown;
        std::string label = shown == Hint::Shown::Nothing ? std::string() : comfort::BindingLabel(input, slot);
        if (label == "—") label.clear();  // bound to nothing there
        text->SetText(std::move(label));
    }
}
