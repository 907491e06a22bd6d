/*
 * Lets a module reach the Player beside it and read input through that Player's control switch, so
 * a missing Player and switched-off controls both come out as zero or false.
 */
#include "player/player_module.h"

#include "platform/input/virtual_input.h"
#include "player/player.h"

namespace Kestrum::Modules {

Kestrum::Player* PlayerModule::Player() {
    // A failed lookup is not remembered, so a Player added later is still found.
    if (!player) player = Object().GetComponent<Kestrum::Player>();
    return player.Get();
}

engine::SceneObject* PlayerModule::Camera() {
    Kestrum::Player* p = Player();
    return p ? p->Main().Camera() : nullptr;
}

bool PlayerModule::ControlsEnabled() {
    Kestrum::Player* p = Player();
    return p && p->Controls().ControlsEnabled();
}

float PlayerModule::GetAxis(std::string_view axisName) {
    return ControlsEnabled() ? engine::VirtualInput::Get().GetAxis(axisName) : 0.0f;
}

float PlayerModule::GetAxisRaw(std::string_view axisName) {
    return ControlsEnabled() ? engine::VirtualInput::Get().GetAxisRaw(axisName) : 0.0f;
}

float PlayerModule::GetCurrentAxis(std::string_view axisName) {
    Kestrum::Player* p = Player();
    if (!p) return 0.0f;
    // Both branches check ControlsEnabled again, so a live Player with its controls off still
    // yields 0.
    return p->Controls().RawInput() ? GetAxisRaw(axisName) : GetAxis(axisName);
}

bool PlayerModule::GetButton(std::string_view buttonName) {
    return ControlsEnabled() && engine::VirtualInput::Get().GetButton(buttonName);
}

bool PlayerModule::GetButtonDown(std::string_view buttonName) {
    return ControlsEnabled() && engine::VirtualInput::Get().GetButtonDown(buttonName);
}

}  // namespace Kestrum::Modules
