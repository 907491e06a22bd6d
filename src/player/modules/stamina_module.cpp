/*
 * Drains stamina while the player moves and sprints, refills it otherwise, shows it on the slider
 * and switches sprinting off at zero.
 */
#include "player/modules/stamina_module.h"

#include <stdexcept>

#include "platform/scene/engine.h"
#include "platform/ui/slider.h"
#include "player/player.h"

namespace Kestrum::Modules {

engine::Slider& StaminaModule::Bar() {
    engine::Slider* s = sliderStamina.Get();
    if (!s) throw std::runtime_error("StaminaModule needs its stamina slider (sliderStamina)");
    return *s;
}

void StaminaModule::Initialize() {
    stamina_ = 1;
    // Kept because exhaustion overwrites the player's multiplier with 1; this copy restores it.
    speedMultiplier = Player()->Movement().Sprint().SpeedMultiplier();
    Bar().maxValue = stamina_;
}

void StaminaModule::BeforeUpdate() {
    Kestrum::Player& p = *Player();
    const float dt = engine::Time().deltaTime;
    const float next = (p.IsMoving() && p.IsSprinting()) ? stamina_ - DecayRate * dt : stamina_ + RecoveryRate * dt;
    stamina_ = engine::Clamp(next, 0.0f, 1.0f);
    Bar().SetValue(stamina_);
    auto& sprint = p.Movement().Sprint();
    if (stamina_ > 0) {
        sprint.SetSpeedMultiplier(speedMultiplier);
        // Between 0 and 0.9 the permission stays as it was, so an exhausted player must recover
        // past 0.9 before sprinting again.
        if (stamina_ > 0.9f) sprint.SetAllowSprint(true);
    } else {
        sprint.SetSpeedMultiplier(1);
        sprint.SetAllowSprint(false);
    }
}

}  // namespace Kestrum::Modules
