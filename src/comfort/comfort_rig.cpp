#include "comfort/comfort_rig.h"

#include "comfort/comfort_options.h"
#include "creature/gorvane_ai.h"
#include "game/game_controller.h"
#include "platform/app/application.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/input/virtual_input.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/slider.h"
#include "platform/ui/touch_controls.h"
#include "player/modules/bob_module.h"
#include "player/player.h"

namespace comfort {

void ComfortRig::OnStart() {
    ComfortOptions& options = ComfortOptions::Of(engine::Engine::Get());
    changed_ = options.Changed.Subscribe(engine::Bind(this, &ComfortRig::Apply));
    focus_ = engine::Application::FocusChanged().Subscribe(engine::Bind(this, &ComfortRig::FocusChanged));
    Apply();
}

void ComfortRig::OnDestroy() {
    if (auto* options = engine::Engine::Get().GetService<ComfortOptions>()) options->Changed.Unsubscribe(changed_);
    engine::Application::FocusChanged().Unsubscribe(focus_);
}

void ComfortRig::Apply() {
    const ComfortSettings& s = ComfortOptions::Of(engine::Engine::Get()).Settings();
    if (Kestrum::Player* p = player.Get()) {
        if (engine::SceneObject* eye = p->Main().Camera())
            if (auto* camera = eye->GetComponent<engine::Camera>()) camera->fieldOfView = s.fieldOfView;
        if (auto* bob = p->Object().GetComponent<Kestrum::Modules::BobModule>()) bob->SetEnabled(s.headBob);
        using Option = Kestrum::Player::MovementSettings::CrouchSettings::CrouchToggleOption;
        p->Movement().Crouch().SetCrouchToggle(Option(s.crouchMode));
    }
    if (engine::TouchControls* touch = touchControls.Get())
        touch->lookGain = {s.touchLook, s.invertY ? -s.touchLook : s.touchLook};
    // The settings panel's own slider stays the one that writes the player's sensitivity.
    if (engine::Slider* slider = sensitivitySlider.Get()) slider->SetValue(ComfortOptions::MouseSensitivity());
    if (!s.sprintToggle) SetSprint(false);
    // The creature's two music loops play through "Music".
    if (GorvaneAI* creature = GorvaneAI::_instance.Get()) {
        engine::AudioMixerGroup* music = engine::AudioSystem::Of(engine::Engine::Get()).FindGroup("Music");
        for (auto* source : {creature->idleClimateMusic.Get(), creature->attackClimateMusic.Get()})
            if (source && !source->outputAudioMixerGroup) source->outputAudioMixerGroup = music;
    }
}

void ComfortRig::SetSprint(bool latched) {
    if (latched == sprintLatched_) return;
    sprintLatched_ = latched;
    const std::string button = player.Get() ? player.Get()->Controls().SprintButton() : std::string("Sprint");
    engine::VirtualInput::Get().SetVirtualButton(button, latched);
}

void ComfortRig::OnUpdate() {
    Kestrum::Player* p = player.Get();
    if (!p || !ComfortOptions::Of(engine::Engine::Get()).Settings().sprintToggle) return;
    if (!p->Controls().ControlsEnabled()) return SetSprint(false);
    // The devices' own press, not the virtual layer's: the latch itself
    // holds the virtual button and must not read back its own edge.
    if (engine::InputManager::Get().GetButtonDown(p->Controls().SprintButton())) SetSprint(!sprintLatched_);
}

void ComfortRig::FocusChanged(bool focused) {
    if (focused) return;  // the player comes back to the open settings panel
    Kestrum::Player* p = player.Get();
    engine::SceneObject* panel = settingsPanel.Get();
    // Only over play, as the pause key: not behind game over or the end.
    if (!p || !p->Controls().ControlsEnabled() || !panel || panel->ActiveSelf()) return;
    panel->SetActive(true);
    if (GameController* game = GameController::_instance.Get()) game->PauseGame();
}

}  // namespace comfort
