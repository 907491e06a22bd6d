// Kestrum::Modules::StaminaModule: limits sprinting. While the player sprints
// and moves, stamina (0..1) drains; otherwise it recovers. At 0 sprinting is
// switched off until the value climbs back above 0.9 (a hysteresis); the
// bar shows the value. Runs in the Player's before-update, ahead of its
// movement, so a change takes effect in the same frame.
#pragma once

#include "platform/scene/handle.h"
#include "player/player_module.h"

namespace engine {
class Slider;
}

namespace Kestrum::Modules {

class StaminaModule : public PlayerModule {
public:
    float DecayRate = 0.1f;     // stamina per second while sprinting and moving
    float RecoveryRate = 0.1f;  // stamina per second otherwise
    engine::Ref<engine::Slider> sliderStamina;  // required

    float Stamina() const { return stamina_; }
    void SetStamina(float v) { stamina_ = v; }

    void Initialize() override;
    void BeforeUpdate() override;

    template <class V> void describe(V& v) {
        PlayerModule::describe(v);
        v.field("DecayRate", DecayRate);
        v.field("RecoveryRate", RecoveryRate);
        v.ref("sliderStamina", sliderStamina);
    }

private:
    engine::Slider& Bar();
    float stamina_ = 0;
    float speedMultiplier = 0;  // the sprint multiplier remembered at initialisation
};

}  // namespace Kestrum::Modules
